#include "client/encoding.h"

#include "client/platform/charset.h"

namespace pinlan {

namespace platform {

Charset charsetOf(const char* name) {
  const std::string_view n(name);
  if (equalsNoCase(n, "UTF-8") || equalsNoCase(n, "UTF8")) return Charset::utf8;
  if (equalsNoCase(n, "GBK") || equalsNoCase(n, "CP936") || equalsNoCase(n, "WINDOWS-936") ||
      equalsNoCase(n, "MS936"))
    return Charset::gbk;
  return Charset::other;
}

std::size_t refusedLength(std::string_view rest, Charset source) {
  if (rest.empty()) return 1;
  if (source == Charset::gbk) return charLength(rest, 0);
  if (source != Charset::utf8) return 1;
  const auto lead = static_cast<unsigned char>(rest[0]);
  const std::size_t len = lead >= 0xF5 ? 1
                          : lead >= 0xF0 ? 4
                          : lead >= 0xE0 ? 3
                          : lead >= 0xC2 ? 2
                                         : 1;
  const std::size_t present = len < rest.size() ? len : rest.size();
  for (std::size_t k = 1; k < present; ++k)
    if ((static_cast<unsigned char>(rest[k]) & 0xC0) != 0x80) return 1;
  // A sequence the input ends in before it is complete is one character cut off, not several.
  return present;
}

}  // namespace platform

namespace {

// GBK text with every byte that is not part of a valid pair (a lone 0x80 or 0xFF, a first byte
// without a proper second one) as "?". Both converters write "\u20AC" as the single byte 0x80,
// which every reader of GBK text in this program, and the browser, would otherwise take
// differently.
Bytes mendGbk(std::string_view gbk) {
  Bytes out;
  out.reserve(gbk.size());
  for (std::size_t i = 0; i < gbk.size();) {
    const std::size_t len = charLength(gbk, i);
    if (len == 1 && static_cast<unsigned char>(gbk[i]) >= 0x80) {
      out.push_back('?');
    } else {
      out.append(gbk.substr(i, len));
    }
    i += len;
  }
  return out;
}

bool holdsInvalidGbk(std::string_view gbk) {
  for (std::size_t i = 0; i < gbk.size(); i += charLength(gbk, i))
    if (charLength(gbk, i) == 1 && static_cast<unsigned char>(gbk[i]) >= 0x80) return true;
  return false;
}

}  // namespace

Bytes ConvertEncoding(std::string_view bytes, const char* from, const char* to) {
  const platform::Charset source = platform::charsetOf(from);
  if (source == platform::Charset::utf8 && bytes.starts_with("\xEF\xBB\xBF")) bytes.remove_prefix(3);
  // GBK input is read by the program's pair rule, not by the converter's idea of GBK (which takes
  // 0x80 for the euro sign): what the program holds as a stray byte converts as "?".
  Bytes mendedInput;
  if (source == platform::Charset::gbk && holdsInvalidGbk(bytes)) {
    mendedInput = mendGbk(bytes);
    bytes = mendedInput;
  }
  if (bytes.empty()) return {};
  std::optional<Bytes> out = platform::convertCharset(bytes, from, to);
  if (!out) return {};
  if (platform::charsetOf(to) == platform::Charset::gbk && holdsInvalidGbk(*out))
    return mendGbk(*out);
  return std::move(*out);
}

}  // namespace pinlan

namespace pinlan {

Text gbkFromUtf8(std::string_view utf8) { return ConvertEncoding(utf8, "UTF-8", "GBK"); }
Text utf8FromGbk(std::string_view gbk) { return ConvertEncoding(gbk, "GBK", "UTF-8"); }

}  // namespace pinlan
