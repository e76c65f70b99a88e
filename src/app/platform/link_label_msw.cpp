#include "app/link_label.h"

namespace pinlan {

void LabelControl::describeToAccessibility(const wxString&) {
  // Nothing to add: the toolkit sets the caption as the window's text, which is the name the
  // system's accessibility layer gives a window of its own.
}

}  // namespace pinlan
