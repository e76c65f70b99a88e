/*
 * Linux versions of the environment helpers. Variables are set with setenv, which copies the value
 * and overwrites an existing one, and read back with getenv. useTemporaryFolder points TMPDIR at
 * the folder and unsets XDG_RUNTIME_DIR, so the program has no runtime folder to prefer over it.
 */
#include "support/platform/environment.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

namespace pinlan::test {

void setVariable(const char* name, const std::string& value) { ::setenv(name, value.c_str(), 1); }
void unsetVariable(const char* name) { ::unsetenv(name); }

std::optional<std::filesystem::path> pathVariable(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr) return std::nullopt;
  return std::filesystem::path(value);
}

void setPathVariable(const char* name, const std::filesystem::path& value) {
  ::setenv(name, value.c_str(), 1);
}

std::vector<const char*> temporaryFolderVariables() { return {"XDG_RUNTIME_DIR", "TMPDIR"}; }

void useTemporaryFolder(const std::filesystem::path& dir) {
  setPathVariable("TMPDIR", dir);
  unsetVariable("XDG_RUNTIME_DIR");
}

bool hasXdgFolders() { return true; }

// Per user: /tmp is shared by all of them.
std::string ownResultFolderName() { return "pinlan-" + std::to_string(::geteuid()); }

long processId() { return static_cast<long>(::getpid()); }

// Mode 0700 leaves the owner read, write and search rights and takes every right from group and
// others.
void makeOwnerOnly(const std::filesystem::path& dir) { ::chmod(dir.c_str(), 0700); }

}  // namespace pinlan::test
