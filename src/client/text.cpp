#include "client/text.h"

namespace pinlan {

namespace {

template <typename Equal>
long findOnBoundaries(std::string_view hay, std::string_view needle, long from, Equal eq) {
  if (needle.empty() || from < 1) return -1;
  const std::size_t start = static_cast<std::size_t>(from - 1);
  std::size_t i = 0;
  while (i < hay.size()) {
    if (i >= start && hay.size() - i >= needle.size()) {
      std::size_t k = 0;
      while (k < needle.size() && eq(hay[i + k], needle[k])) ++k;
      if (k == needle.size()) return static_cast<long>(i) + 1;
    }
    if (hay.size() - i < needle.size()) break;
    i += charLength(hay, i);
  }
  return -1;
}

}  // namespace

Text asText(std::string_view bytes) {
  const auto zero = bytes.find('\0');
  return Text(zero == std::string_view::npos ? bytes : bytes.substr(0, zero));
}

long findText(std::string_view haystack, std::string_view needle, long from) {
  return findOnBoundaries(haystack, needle, from, [](char a, char b) { return a == b; });
}

long findTextNoCase(std::string_view haystack, std::string_view needle, long from) {
  return findOnBoundaries(haystack, needle, from,
                          [](char a, char b) { return lowerAscii(a) == lowerAscii(b); });
}

Text replaceAll(std::string_view s, std::string_view from, std::string_view to) {
  if (from.empty()) return Text(s);
  // One walk over the character starts of the whole text. A search restarted after each
  // replacement would have to walk from the beginning again to know where characters start,
  // which made a long nick list quadratic. Matches are looked for only at starts at or past the
  // end of the previous match, exactly as findText from that position would find them.
  Text out;
  out.reserve(s.size());
  std::size_t done = 0;
  for (std::size_t i = 0; i < s.size() && s.size() - i >= from.size(); i += charLength(s, i)) {
    if (i < done || s.compare(i, from.size(), from) != 0) continue;
    out.append(s.substr(done, i - done));
    out.append(to);
    done = i + from.size();
  }
  out.append(s.substr(done));
  return out;
}

Text trimBlanks(std::string_view s) { return Text(blankTrimmed(s)); }

std::string_view blankTrimmed(std::string_view s) {
  // One walk over the characters: a trailing A1 A1 only counts as a full-width space if it is a
  // character of its own, not the tail of another pair, and only the walk from the start knows.
  std::size_t begin = 0;
  std::size_t end = 0;
  bool seen = false;
  for (std::size_t i = 0; i < s.size();) {
    const std::size_t len = charLength(s, i);
    const bool blank = (len == 1 && s[i] == ' ') || (len == 2 && s[i] == '\xA1' && s[i + 1] == '\xA1');
    if (!blank) {
      if (!seen) begin = i;
      seen = true;
      end = i + len;
    }
    i += len;
  }
  return seen ? s.substr(begin, end - begin) : std::string_view();
}

Text decimal(long long n) { return std::to_string(n); }

}  // namespace pinlan

namespace pinlan {

int integerValue(std::string_view s) {
  // Map full-width forms (A3 B0..A3 B9 digits, A3 AB plus, A3 AD minus, A1 A1 space) first.
  Text ascii;
  ascii.reserve(s.size());
  for (std::size_t i = 0; i < s.size(); i += charLength(s, i)) {
    if (charLength(s, i) == 2) {
      const auto a = static_cast<unsigned char>(s[i]);
      const auto b = static_cast<unsigned char>(s[i + 1]);
      if (a == 0xA3 && b >= 0xB0 && b <= 0xB9) {
        ascii.push_back(static_cast<char>('0' + (b - 0xB0)));
      } else if (a == 0xA3 && b == 0xAB) {
        ascii.push_back('+');
      } else if (a == 0xA3 && b == 0xAD) {
        ascii.push_back('-');
      } else if (a == 0xA1 && b == 0xA1) {
        ascii.push_back(' ');
      } else {
        break;  // any other character ends the number anyway
      }
    } else {
      ascii.push_back(s[i]);
    }
  }
  std::size_t i = 0;
  while (i < ascii.size() && (ascii[i] == ' ' || ascii[i] == '\t' || ascii[i] == '\r' ||
                              ascii[i] == '\n'))
    ++i;
  bool negative = false;
  if (i < ascii.size() && (ascii[i] == '+' || ascii[i] == '-')) negative = ascii[i++] == '-';
  long long v = 0;
  constexpr long long kLimit = 2147483648LL;  // |INT_MIN|
  while (i < ascii.size() && isAsciiDigit(ascii[i])) {
    v = v * 10 + (ascii[i++] - '0');
    if (v > kLimit) v = kLimit;
  }
  if (negative) return static_cast<int>(-v);
  return static_cast<int>(v > kLimit - 1 ? kLimit - 1 : v);
}

bool equalsNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (lowerAscii(a[i]) != lowerAscii(b[i])) return false;
  return true;
}

bool startsWithNoCase(std::string_view s, std::string_view prefix) {
  return s.size() >= prefix.size() && equalsNoCase(s.substr(0, prefix.size()), prefix);
}

}  // namespace pinlan
