#include "app/open_address.h"

#include <wx/utils.h>

namespace pinlan {

void openAddress(const wxString& address) {
  // The toolkit hands the address to the desktop's opener (xdg-open), which knows both the
  // default browser and the default mail program.
  wxLaunchDefaultBrowser(address);
}

}  // namespace pinlan
