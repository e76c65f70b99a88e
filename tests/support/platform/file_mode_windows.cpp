#include "support/platform/file_mode.h"

#include <windows.h>

namespace pinlan::test {

unsigned modeBits(const std::filesystem::path&) { return 0; }
void setModeBits(const std::filesystem::path&, unsigned) {}

bool handToAnotherUser(const std::filesystem::path&) { return false; }

bool makeSymlink(const std::filesystem::path& target, const std::filesystem::path& link) {
  std::error_code ignored;
  DWORD flags = SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE;
  if (std::filesystem::is_directory(target, ignored)) flags |= SYMBOLIC_LINK_FLAG_DIRECTORY;
  // Wine answers success and makes nothing.
  return CreateSymbolicLinkW(link.c_str(), target.c_str(), flags) != 0 && isSymlink(link);
}

// libstdc++ does not see links on Windows: ask for the attribute itself.
bool isSymlink(const std::filesystem::path& p) {
  const DWORD attributes = GetFileAttributesW(p.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

ScopedUmask::ScopedUmask(unsigned) {}
ScopedUmask::~ScopedUmask() = default;

}  // namespace pinlan::test
