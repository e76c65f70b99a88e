#include "client/file_name.h"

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

}  // namespace pinlan
