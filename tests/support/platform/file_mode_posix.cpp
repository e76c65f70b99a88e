/*
 * POSIX versions of the mode helpers. lstat reads the link itself rather than its target, a change
 * of owner is tried only with an effective uid of 0, and ScopedUmask restores the mask that umask
 * returned.
 */
#include "support/platform/file_mode.h"

#include <sys/stat.h>
#include <unistd.h>

namespace pinlan::test {

unsigned modeBits(const std::filesystem::path& p) {
  struct stat info {};
  if (::lstat(p.c_str(), &info) != 0) return 0;
  return info.st_mode & 07777;
}

void setModeBits(const std::filesystem::path& p, unsigned mode) { ::chmod(p.c_str(), mode); }

bool handToAnotherUser(const std::filesystem::path& p) {
  return ::geteuid() == 0 && ::chown(p.c_str(), 65534, 65534) == 0;
}

bool makeSymlink(const std::filesystem::path& target, const std::filesystem::path& link) {
  return ::symlink(target.c_str(), link.c_str()) == 0;
}

bool isSymlink(const std::filesystem::path& p) { return std::filesystem::is_symlink(p); }

// umask returns the mask it replaces, so that mask is stored directly for the destructor.
ScopedUmask::ScopedUmask(unsigned mask) : previous_(::umask(mask)) {}
ScopedUmask::~ScopedUmask() { ::umask(previous_); }

}  // namespace pinlan::test
