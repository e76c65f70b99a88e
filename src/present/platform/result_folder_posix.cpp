#include "present/platform/result_folder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

namespace pinlan::platform {

namespace {

// A folder that only this user can write: a real directory (not a link to one), owned by this
// user, and closed to group and others.
bool isPrivateFolder(const std::filesystem::path& dir) {
  struct stat info {};
  return ::lstat(dir.c_str(), &info) == 0 && S_ISDIR(info.st_mode) &&
         info.st_uid == ::geteuid() && (info.st_mode & 077) == 0;
}

std::filesystem::path environmentPath(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? std::filesystem::path(value) : std::filesystem::path();
}

}  // namespace

std::optional<std::filesystem::path> resultFolder() {
  const std::filesystem::path runtime = environmentPath("XDG_RUNTIME_DIR");
  if (!runtime.empty() && isPrivateFolder(runtime)) return runtime;
  std::filesystem::path base = environmentPath("TMPDIR");
  if (base.empty()) base = "/tmp";
  const std::filesystem::path own = base / ("pinlan-" + std::to_string(::geteuid()));
  // A folder already in the way is used only when it passes the same test as a new one: someone
  // else's, a link, or one open to others would let them put a page of their own in our view.
  if (::mkdir(own.c_str(), 0700) != 0 && errno != EEXIST) return std::nullopt;
  if (!isPrivateFolder(own)) return std::nullopt;
  return own;
}

}  // namespace pinlan::platform
