// Which addresses a click in the result page may hand to the desktop.
#pragma once

#include <string_view>

namespace pinlan {

// True for an address the user's browser may be given: an absolute http or https address with a
// host, nothing else (no ssh:, smb:, file:, javascript:, mailto: or a scheme some program has
// registered for itself), and no blank or control character anywhere in it. The page is built
// from the platform's answers; what it links to must not reach a program other than a browser.
bool mayLeaveThePage(std::string_view address);

}  // namespace pinlan
