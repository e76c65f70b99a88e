#include "app/settings_place.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <system_error>
#include <vector>

#include "app/program_dir.h"

namespace pinlan {

SettingsEnvironment settingsEnvironment() {
  SettingsEnvironment e;
  if (const char* v = std::getenv("XDG_CONFIG_HOME")) e.xdgConfigHome = v;
  if (const char* v = std::getenv("HOME"); v != nullptr && *v != '\0') {
    e.home = v;
  } else if (const passwd* account = ::getpwuid(::getuid());
             account != nullptr && account->pw_dir != nullptr) {
    // A session started without HOME (a service, su without -l) still has an account.
    e.home = account->pw_dir;
  }
  return e;
}

bool createPrivateFolder(const std::filesystem::path& dir) {
  std::error_code error;
  if (std::filesystem::is_directory(dir, error)) return true;
  std::vector<std::filesystem::path> missing;
  for (std::filesystem::path p = dir; !p.empty() && !std::filesystem::exists(p, error);
       p = p.parent_path()) {
    missing.push_back(p);
    if (p == p.parent_path()) break;
  }
  for (auto p = missing.rbegin(); p != missing.rend(); ++p) {
    if (::mkdir(p->c_str(), 0700) == 0) {
      // mkdir's mode passes through the umask; the folder is the user's alone whatever that is.
      ::chmod(p->c_str(), 0700);
    } else if (errno != EEXIST) {  // made by another process in between: theirs to have set
      return false;
    }
  }
  return std::filesystem::is_directory(dir, error);
}

SettingsPlace SettingsPlace::ofRunningProgram() {
  const std::filesystem::path dir = programDirectory();
  // access() asks with the real user's rights, which are the ones the settings are written with.
  const bool writable = !dir.empty() && ::access(dir.c_str(), W_OK) == 0;
  return forProgram(dir, writable, settingsEnvironment());
}

}  // namespace pinlan
