#include "update/notice.h"

#include "api/encoding.h"

namespace pinlan {

namespace {

const Text& versionMarker() {
  static const Text marker = gbkFromUtf8("<p>版本号更新");
  return marker;
}

const Text& linkMarker() {
  static const Text marker = gbkFromUtf8("下载链接");
  return marker;
}

constexpr std::size_t kMaxVersionBytes = 32;

}  // namespace

std::optional<Text> latestVersionIn(std::string_view page) {
  const Text text = asText(page);
  const long a = findText(text, versionMarker());
  if (a < 0) return std::nullopt;
  const long start = a + static_cast<long>(versionMarker().size());
  const long e = findText(text, linkMarker(), start);
  if (e < 0) return std::nullopt;
  return text.substr(static_cast<std::size_t>(start - 1), static_cast<std::size_t>(e - start));
}

bool isSafeVersion(std::string_view version) {
  if (version.empty() || version.size() > kMaxVersionBytes) return false;
  for (const char c : version) {
    const auto b = static_cast<unsigned char>(c);
    // Neither can be the second byte of a GBK character, so a plain byte test is exact here.
    if (b < 0x20 || b == 0x7F) return false;
  }
  // Windows refuses these in a file name; "/", "\" and ".." would leave the program directory.
  for (const std::string_view bad : {"/", "\\", "..", ":", "<", ">", "\"", "|", "?", "*"})
    if (findText(version, bad) > 0) return false;
  return true;
}

std::optional<Text> offeredVersion(std::string_view page, std::string_view own) {
  std::optional<Text> latest = latestVersionIn(page);
  if (!latest || !isSafeVersion(*latest) || *latest == own) return std::nullopt;
  return latest;
}

}  // namespace pinlan
