#include "app/window_resources.h"

namespace pinlan {

void applyCompactLook() {
  // The layouts' dialog-unit sizes were made for these very controls: Windows draws them at the
  // size the layouts expect.
}

}  // namespace pinlan
