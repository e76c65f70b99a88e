// Which addresses a click in the result page may hand to the desktop.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace pinlan {

// True for an address the user's browser may be given: an absolute http or https address with a
// host, nothing else (no ssh:, smb:, file:, javascript:, mailto: or a scheme some program has
// registered for itself), and no blank or control character anywhere in it. The page is built
// from the platform's answers; what it links to must not reach a program other than a browser.
bool mayLeaveThePage(std::string_view address);

// Whether something the web view is asked to show is an address ("about:blank", "http://...")
// rather than the path of a local page: it begins with a scheme of two characters or more,
// before any slash or backslash. A Windows path's drive letter ("C:\\...") is no scheme.
bool isViewAddress(std::string_view target);

// The address of the "复制淘口令" link of cell `index` ("pinlan-tpwd:<index>"): one only this
// program knows, which the view hands to the program instead of following it.
std::string taoPasswordLink(std::size_t index);

// The cell number of such an address: decimal digits only, no sign, blank or leading zero, no
// larger than the page could hold. Nothing for any other address.
std::optional<std::size_t> taoPasswordLinkIndex(std::string_view address);

}  // namespace pinlan
