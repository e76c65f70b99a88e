/*
 * Turns GBK values into the UTF-8 text and percent escapes that requests carry.
 * appendPercentEncoded does the escaping that PercentEncode wraps, EncodeWholeValue trims and
 * converts a whole value, and encodeForCategoryUrl escapes its own punctuation set and converts
 * each GBK character separately.
 */
#include "client/url_encode.h"

#include <string_view>

#include "client/encoding.h"

namespace pinlan {

namespace {

bool isUnreserved(char c) {
  return isAsciiDigit(c) || isAsciiLetter(c) || c == '.' || c == '-' || c == '_';
}

Text gbkToUtf8(std::string_view gbk) { return asText(ConvertEncoding(gbk, "GBK", "UTF-8")); }

}  // namespace

Text PercentEncode(std::string_view s) {
  Text out;
  appendPercentEncoded(out, s);
  return out;
}

void appendPercentEncoded(Text& out, std::string_view s) {
  // Written through a pointer into room made beforehand: a page encodes a nick per cell, and a
  // capacity check per byte cost more than the encoding.
  const std::size_t start = out.size();
  // Room for the worst case of three output bytes per input byte; the resize at the end cuts it
  // back to what was written.
  out.resize(start + s.size() * 3);
  char* w = out.data() + start;
  const auto escape = [&w](unsigned char b) {
    w[0] = '%';
    w[1] = kUpperHexDigits[b >> 4];
    w[2] = kUpperHexDigits[b & 0x0F];
    w += 3;
  };
  for (std::size_t i = 0; i < s.size(); ++i) {
    const auto b = static_cast<unsigned char>(s[i]);
    // A high byte and the byte after it are escaped together, whatever that second byte is:
    // "\xB0A" gives "%B0%41", not "%B0A".
    if (b >= 0x7F) {
      escape(b);
      if (i + 1 < s.size()) escape(static_cast<unsigned char>(s[++i]));
    } else if (isUnreserved(s[i])) {
      *w++ = static_cast<char>(b);
    } else {
      escape(b);
    }
  }
  out.resize(static_cast<std::size_t>(w - out.data()));
}

Text EncodeWholeValue(Text& value, bool forUrl) {
  value = trimBlanks(value);
  Text utf8 = gbkToUtf8(value);
  return forUrl ? PercentEncode(utf8) : utf8;
}

Text encodeForCategoryUrl(std::string_view value) {
  static constexpr std::string_view kEscapeSet =
      "`~!@#$%^&*()-_=+[{]};:'\\|,<.>/?\"\r\n\t";
  Text out;
  out.reserve(value.size() * 3);
  for (std::size_t i = 0; i < value.size(); ++i) {
    const auto b = static_cast<unsigned char>(value[i]);
    if (b < 0x80) {
      if (kEscapeSet.find(static_cast<char>(b)) != std::string_view::npos)
        appendPercentEscape(out, b);
      else
        out.push_back(static_cast<char>(b));
      continue;
    }
    // A stray high byte has length 1 and is converted alone; after a pair, i += len - 1 plus the
    // loop's ++i lands on the next character.
    const std::size_t len = charLength(value, i);
    for (unsigned char u : gbkToUtf8(value.substr(i, len))) appendPercentEscape(out, u);
    i += len - 1;
  }
  return out;
}

}  // namespace pinlan
