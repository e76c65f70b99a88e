// Handing an address to the user's desktop.
#pragma once

#include <wx/string.h>

namespace pinlan {

// Opens `address` with the program the user has chosen for it: a web address in the default
// browser, a "mailto:" address in the default mail program. Returns at once; a failure shows
// nothing, as a click on a dead link would. Callers decide which addresses may leave the program.
void openAddress(const wxString& address);

}  // namespace pinlan
