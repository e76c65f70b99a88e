// Character-set conversion between the platform's UTF-8 and the program's GBK.
#pragma once

#include <string_view>

#include "client/text.h"

namespace pinlan {

// Converts `bytes` from character set `from` to `to` (iconv names such as "UTF-8", "GBK"; on
// Windows only those two and their aliases are known). Both systems give the same bytes for the
// same input (platform/charset.h says how).
// Empty input gives empty output. A character the target lacks, a byte sequence that is not
// valid in the source, and an incomplete sequence at the end each become one "?" and the rest is
// kept, so one odd character in a platform answer never costs the whole answer. An unknown
// character-set name gives an empty result.
// GBK is always the program's GBK (the pair rule of text.h): GBK output holds only ASCII bytes
// and valid pairs (the euro sign, which iconv and code page 936 write as the lone byte 0x80,
// becomes "?"), and a byte of GBK input that is not part of a valid pair converts as "?", as does
// a pair in GBK's user-defined areas. A UTF-8 byte-order mark
// at the start of UTF-8 input is dropped.
Bytes ConvertEncoding(std::string_view bytes, const char* from, const char* to);

}  // namespace pinlan

namespace pinlan {

// The program's own captions and messages are written in the sources as UTF-8; this gives their
// GBK form, the only form the rest of the program handles.
Text gbkFromUtf8(std::string_view utf8);
// And back, for the toolkit's captions and for logs in tests.
Text utf8FromGbk(std::string_view gbk);

}  // namespace pinlan
