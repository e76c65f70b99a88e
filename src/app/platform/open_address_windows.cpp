#include "app/open_address.h"

#include <windows.h>
#include <shellapi.h>

namespace pinlan {

void openAddress(const wxString& address) {
  // The shell's "open" of an address is the one every Windows program uses: it starts whatever
  // the user registered for the scheme. The shell may call COM; the window thread, the only
  // caller, has it set up already.
  ShellExecuteW(nullptr, L"open", address.wc_str(), nullptr, nullptr, SW_SHOWNORMAL);
}

}  // namespace pinlan
