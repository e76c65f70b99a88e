#include "app/update_check.h"

namespace pinlan {

void startUpdateCheck(Session&) {}

}  // namespace pinlan
