#include "support/platform/environment.h"

#include <process.h>

#include <cstdlib>

namespace pinlan::test {

// _putenv_s changes the C runtime's copy and the process environment that GetTempPathW and
// child processes read.
void setVariable(const char* name, const std::string& value) { ::_putenv_s(name, value.c_str()); }
void unsetVariable(const char* name) { ::_putenv_s(name, ""); }

std::vector<const char*> temporaryFolderVariables() { return {"TMP", "TEMP"}; }

void useTemporaryFolder(const std::filesystem::path& dir) {
  setVariable("TMP", dir.string());
  setVariable("TEMP", dir.string());
}

bool hasRuntimeFolder() { return false; }

// %TEMP% is the user's own already.
std::string ownResultFolderName() { return "Pinlan"; }

long processId() { return static_cast<long>(::_getpid()); }

void makeOwnerOnly(const std::filesystem::path&) {}

}  // namespace pinlan::test
