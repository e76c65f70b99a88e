#include "client/url_encode.h"

#include <string_view>

#include "client/encoding.h"

namespace pinlan {

namespace {

constexpr char kHex[] = "0123456789ABCDEF";

void appendEscape(Text& out, unsigned char b) {
  out.push_back('%');
  out.push_back(kHex[b >> 4]);
  out.push_back(kHex[b & 0x0F]);
}

bool isUnreserved(unsigned char b) {
  return (b >= '0' && b <= '9') || (b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z') || b == '.' ||
         b == '-' || b == '_';
}

Text gbkToUtf8(std::string_view gbk) { return asText(ConvertEncoding(gbk, "GBK", "UTF-8")); }

}  // namespace

Text PercentEncode(std::string_view s) {
  Text out;
  out.reserve(s.size() * 3);
  for (std::size_t i = 0; i < s.size(); ++i) {
    const auto b = static_cast<unsigned char>(s[i]);
    if (b >= 0x7F) {
      appendEscape(out, b);
      if (i + 1 < s.size()) appendEscape(out, static_cast<unsigned char>(s[++i]));
    } else if (isUnreserved(b)) {
      out.push_back(static_cast<char>(b));
    } else {
      appendEscape(out, b);
    }
  }
  return out;
}

Text EncodeParamValue(Text& value, bool forUrl) {
  value = trimBlanks(value);
  const long eq = findText(value, "=");
  const std::size_t headLen = eq > 0 ? static_cast<std::size_t>(eq) : 0;
  Text tail = gbkToUtf8(std::string_view(value).substr(headLen));
  if (forUrl) tail = PercentEncode(tail);
  return value.substr(0, headLen) + tail;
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
        appendEscape(out, b);
      else
        out.push_back(static_cast<char>(b));
      continue;
    }
    const std::size_t len = charLength(value, i);
    for (unsigned char u : gbkToUtf8(value.substr(i, len))) appendEscape(out, u);
    i += len - 1;
  }
  return out;
}

}  // namespace pinlan
