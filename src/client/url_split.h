// The host of a request URL, and the byte escaping a URL needs before it goes on the wire.
//
// The authority begins after the first "http://" or "https://" (exact case) in the URL, or at
// its first character when it has neither, and ends before the next "/" (or at the end).
#pragma once

#include <string_view>

#include "client/text.h"

namespace pinlan {

// The authority, lower-cased (ASCII letters only); unless `keepPort`, cut before its first ":".
Text UrlHost(std::string_view url, bool keepPort);

// The URL with every byte of 0x20 or less and of 0x7F or more written as "%" and two upper-case
// hex digits; all other bytes, "%" included, unchanged.
Text escapeUrlBytes(std::string_view url);

}  // namespace pinlan
