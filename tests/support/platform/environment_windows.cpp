#include "support/platform/environment.h"

#include <process.h>

#include <cstdlib>
#include <string>

namespace pinlan::test {

// _putenv_s changes the C runtime's copy and the process environment that GetTempPathW and
// child processes read.
void setVariable(const char* name, const std::string& value) { ::_putenv_s(name, value.c_str()); }
void unsetVariable(const char* name) { ::_putenv_s(name, ""); }

namespace {

std::wstring wide(const char* name) { return std::wstring(name, name + std::char_traits<char>::length(name)); }

}  // namespace

std::optional<std::filesystem::path> pathVariable(const char* name) {
  const wchar_t* value = ::_wgetenv(wide(name).c_str());
  if (value == nullptr) return std::nullopt;
  return std::filesystem::path(value);
}

void setPathVariable(const char* name, const std::filesystem::path& value) {
  ::_wputenv_s(wide(name).c_str(), value.c_str());
}

std::vector<const char*> temporaryFolderVariables() { return {"TMP", "TEMP"}; }

void useTemporaryFolder(const std::filesystem::path& dir) {
  setPathVariable("TMP", dir);
  setPathVariable("TEMP", dir);
}

bool hasXdgFolders() { return false; }

// %TEMP% is the user's own already.
std::string ownResultFolderName() { return "Pinlan"; }

long processId() { return static_cast<long>(::_getpid()); }

void makeOwnerOnly(const std::filesystem::path&) {}

}  // namespace pinlan::test
