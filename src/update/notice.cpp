#include "update/notice.h"

#include "client/encoding.h"
#include "client/file_name.h"
#include "update/update_flow.h"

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
  // Tested as the file system will see the name: a GBK walk that steps over a lead byte would
  // pass "\x81/", which is no GBK character and comes out of the conversion as "?/".
  return isPlainFileName(utf8FromGbk(updateFileName(version)));
}

std::optional<Text> offeredVersion(std::string_view page, std::string_view own) {
  std::optional<Text> latest = latestVersionIn(page);
  if (!latest || !isSafeVersion(*latest) || *latest == own) return std::nullopt;
  return latest;
}

}  // namespace pinlan
