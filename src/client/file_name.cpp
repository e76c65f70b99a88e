#include "client/file_name.h"

#include <system_error>

namespace pinlan {

bool isPlainFileName(std::string_view name) {
  // The longest name the usual Linux file systems take in one directory entry.
  constexpr std::size_t kMaxNameBytes = 255;
  if (name.empty() || name == "." || name.size() > kMaxNameBytes) return false;
  if (name.find("..") != std::string_view::npos) return false;
  for (const char c : name) {
    const auto b = static_cast<unsigned char>(c);
    if (b < 0x20 || b == 0x7F) return false;
    // The Windows version refuses these too; a name that is fine there is fine everywhere.
    if (std::string_view("/\\:<>\"|?*").find(c) != std::string_view::npos) return false;
  }
  return true;
}

std::filesystem::path pathFromUtf8(std::string_view utf8) {
  const std::u8string_view chars(reinterpret_cast<const char8_t*>(utf8.data()), utf8.size());
  try {
    return std::filesystem::path(chars);
  } catch (const std::system_error&) {  // Windows only: a conversion to wide characters failed
    return std::filesystem::path(u8"?");
  }
}

std::string utf8FromPath(const std::filesystem::path& path) {
  try {
    const std::u8string chars = path.u8string();
    return std::string(reinterpret_cast<const char*>(chars.data()), chars.size());
  } catch (const std::system_error&) {  // Windows only: a lone surrogate among the characters
    return "?";
  }
}

}  // namespace pinlan
