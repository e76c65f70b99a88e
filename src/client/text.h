// GBK text: the one string type inside the program.
//
// Everything the program holds (captions, URLs under construction, files, converted platform
// answers) is GBK bytes. Two bytes are one character exactly when they form a valid GBK pair
// (isGbkPair below); every walk over GBK text in the program goes through that one rule, so a
// search here steps over such a pair as one unit and a match never starts on a character's
// second byte. A pair's second byte is never below 0x40, so '<', '>', '"', '&', '/', '=' and
// the blanks are always characters of their own, whatever byte stands before them: a stray
// byte such as 0x80 or 0xFF can never hide the markup or separator after it.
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

// The pair rule. A GBK character of two bytes has a first byte of 0x81..0xFE and a second byte
// of 0x40..0xFE other than 0x7F. Anything else stands alone: 0x80 and 0xFF, a first byte
// followed by a byte outside the second-byte range, and a first byte at the end of the text.
constexpr bool isGbkLead(unsigned char b) { return b >= 0x81 && b <= 0xFE; }
constexpr bool isGbkTrail(unsigned char b) { return b >= 0x40 && b <= 0xFE && b != 0x7F; }
constexpr bool isGbkPair(char first, char second) {
  return isGbkLead(static_cast<unsigned char>(first)) &&
         isGbkTrail(static_cast<unsigned char>(second));
}

// Length in bytes of the character that starts at `i`: 2 when s[i] and s[i + 1] form a valid
// pair, else 1.
inline std::size_t charLength(std::string_view s, std::size_t i) {
  return i + 1 < s.size() && isGbkPair(s[i], s[i + 1]) ? 2 : 1;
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
// The same, as a view into `s`.
std::string_view blankTrimmed(std::string_view s);

// Byte classes and case folding of ASCII. They look at one byte and know nothing of pairs: a
// byte of 0x80 or more is never a letter or a digit, but a pair's second byte may be one, so a
// caller walking GBK text asks them only of single-byte characters.
constexpr bool isAsciiDigit(char c) { return c >= '0' && c <= '9'; }
constexpr bool isAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
constexpr bool isHexDigit(char c) {
  return isAsciiDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}
// 'A'..'Z' to 'a'..'z'; every other byte unchanged.
constexpr char lowerAscii(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Byte-wise comparisons with ASCII letters folded, for names that are ASCII by nature (header
// names, settings keys, URL schemes).
bool equalsNoCase(std::string_view a, std::string_view b);
bool startsWithNoCase(std::string_view s, std::string_view prefix);

// The digits of upper-case hexadecimal, as percent-escapes and signatures write them.
inline constexpr char kUpperHexDigits[] = "0123456789ABCDEF";
// Appends the two upper-case hex digits of `b`.
inline void appendUpperHex(Text& out, unsigned char b) {
  out.push_back(kUpperHexDigits[b >> 4]);
  out.push_back(kUpperHexDigits[b & 0x0F]);
}
// Appends `b` as a percent-escape, "%" and two upper-case hex digits.
inline void appendPercentEscape(Text& out, unsigned char b) {
  out.push_back('%');
  appendUpperHex(out, b);
}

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
