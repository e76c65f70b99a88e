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
  out.reserve(out.size() + s.size() * 3);
  for (std::size_t i = 0; i < s.size(); ++i) {
    const auto b = static_cast<unsigned char>(s[i]);
    if (b >= 0x7F) {
      appendPercentEscape(out, b);
      if (i + 1 < s.size()) appendPercentEscape(out, static_cast<unsigned char>(s[++i]));
    } else if (isUnreserved(s[i])) {
      out.push_back(static_cast<char>(b));
    } else {
      appendPercentEscape(out, b);
    }
  }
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
    const std::size_t len = charLength(value, i);
    for (unsigned char u : gbkToUtf8(value.substr(i, len))) appendPercentEscape(out, u);
    i += len - 1;
  }
  return out;
}

}  // namespace pinlan
