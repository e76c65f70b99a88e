// The cookies a response sets, read from its raw header block, and their form for the shared
// cookie store.
#pragma once

#include <ctime>
#include <string_view>
#include <vector>

#include "client/text.h"

namespace pinlan {

// One cookie as a response line sets it: `data` is everything after the first "=" up to the end
// of the line, attributes such as the path included.
struct CookieLine {
  Text name;
  Text data;
};

// Every line that starts with "Set-Cookie: " in exactly that case (after a line feed), in order.
// The name runs from after the space to the first "=", the data from after that "=" up to the
// next "\r". A line that lacks its "\r" ends the search; a line without "=" before its "\r" is
// skipped.
std::vector<CookieLine> cookiePass(std::string_view rawHeaders);

// The cookie as one Netscape cookie-file line for `host` (tab-separated: host, "FALSE", path,
// secure flag, expiry, name, value). The value is the data up to its first ";". The path comes
// from a "path=" attribute starting with "/", else "/"; the secure flag is "TRUE" when a
// "secure" attribute is present. Expiry: a "max-age=" attribute counts from `now`, else an
// "expires=" date, else 0 (ends with the session); a cookie already expired gets 1, so that the
// store drops it as the server meant. Empty when the line cannot be stored: no host, no name,
// or a tab or line break in name or value.
Text cookieStoreLine(const CookieLine& cookie, std::string_view host, std::time_t now);

}  // namespace pinlan
