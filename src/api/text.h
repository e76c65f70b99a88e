// GBK text: the one string type inside the program.
//
// Everything the program holds (captions, URLs under construction, files, converted platform
// answers) is GBK bytes. A byte of 0x80 or more starts a two-byte character, so every search
// here steps over such a pair as one unit: a match never starts on a character's second byte,
// which is what keeps a Chinese character whose second byte happens to be '=' or '/' or '&'
// from being mistaken for markup or a separator.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace pinlan {

// GBK text. Empty and absent are the same value.
using Text = std::string;
// Length-counted bytes that may hold zero bytes (HTTP bodies, conversion input and output).
using Bytes = std::string;

// A byte string taken as text: everything up to its first zero byte.
Text asText(std::string_view bytes);

// Length in bytes of the character that starts at `i` (1 or 2; 1 for a lead byte at the end).
inline std::size_t charLength(std::string_view s, std::size_t i) {
  return (static_cast<unsigned char>(s[i]) >= 0x80 && i + 1 < s.size()) ? 2 : 1;
}

// 1-based byte position of the first match of `needle` at or after position `from`, or -1.
// Matches start only on character boundaries. An empty needle is never found.
long findText(std::string_view haystack, std::string_view needle, long from = 1);

// As findText, but ASCII letters compare without regard to case (header names and the like).
long findTextNoCase(std::string_view haystack, std::string_view needle, long from = 1);

// Every match of `from` replaced by `to`, matches found as findText finds them, left to right,
// never re-examining replaced text.
Text replaceAll(std::string_view s, std::string_view from, std::string_view to);

// Removes leading and trailing ASCII spaces and GBK full-width spaces (A1 A1).
Text trimBlanks(std::string_view s);

// Decimal text of n without leading zeros (the page number, parent ids, sizes).
Text decimal(long long n);

}  // namespace pinlan

namespace pinlan {

// The integer value of a text as the platform's numbers are read: full-width digits and signs
// count as their ASCII forms, leading blanks are skipped, an optional sign and then decimal
// digits are read up to the first other character. No digits give 0; values beyond the 32-bit
// range are held at its ends.
int integerValue(std::string_view s);

}  // namespace pinlan
