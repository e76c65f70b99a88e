// Encoders for request parameters: GBK text in, UTF-8 (raw or percent-encoded) out.
#pragma once

#include "client/text.h"

namespace pinlan {

// Percent-encodes every byte except 0-9 a-z A-Z . - _ as "%XX" (upper-case hex). A byte of 0x7F
// or more takes the byte after it along, encoded too, so an ASCII byte following an odd run of
// high bytes is also escaped; the result still decodes to the same bytes.
Text PercentEncode(std::string_view s);
// The same, appended to `out`.
void appendPercentEncoded(Text& out, std::string_view s);

// Encoder for the values a request carries: trims `value` in place (ASCII and full-width spaces)
// and converts all of it from GBK to UTF-8, percent-encoded when `forUrl`. A keyword or nick
// holding "=" is sent and signed as typed.
Text EncodeWholeValue(Text& value, bool forUrl);

// The category request's own escaping of the time text: the 35 ASCII punctuation and control
// bytes of its escape set become "%XX", other ASCII stays, and each GBK character becomes the
// percent escapes of its UTF-8 bytes.
Text encodeForCategoryUrl(std::string_view value);

}  // namespace pinlan
