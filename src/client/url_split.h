// Splitting of request URLs into host, port and path, and the byte escaping a URL needs before
// it goes on the wire.
//
// The authority begins after the first "http://" or "https://" (exact case) in the URL, or at
// its first character when it has neither, and ends before the next "/" (or at the end).
#pragma once

#include <string_view>

#include "client/text.h"

namespace pinlan {

// The authority, lower-cased (ASCII letters only); unless `keepPort`, cut before its first ":".
Text UrlHost(std::string_view url, bool keepPort);

// Everything from the first "/" after the host on, query string included; "/" when none.
Text UrlPath(std::string_view url);

// The decimal number at the start of the text after the authority's first ":" (0 when it starts
// with no digit, capped at the largest int); without a ":", 443 for "https://" and 80 otherwise.
int UrlPort(std::string_view url);

// The URL with every byte of 0x20 or less and of 0x7F or more written as "%" and two upper-case
// hex digits; all other bytes, "%" included, unchanged.
Text escapeUrlBytes(std::string_view url);

}  // namespace pinlan
