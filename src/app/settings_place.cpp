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

bool isSystemLocation(const std::filesystem::path& dir) {
  const std::filesystem::path normal = dir.lexically_normal();
  auto part = normal.begin();
  if (part == normal.end() || *part != "/") return false;
  if (++part == normal.end()) return false;
  return *part == "usr" || *part == "opt";
}

std::filesystem::path userConfigFolder(const SettingsEnvironment& environment) {
  // A relative XDG_CONFIG_HOME would put the settings wherever the program happened to start:
  // such a value is taken as unset, as the freedesktop.org rules for these variables say.
  const std::filesystem::path xdg(environment.xdgConfigHome);
  if (xdg.is_absolute()) return xdg / "pinlan";
  const std::filesystem::path home(environment.home);
  if (home.is_absolute()) return home / ".config" / "pinlan";
  return {};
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

SettingsPlace::SettingsPlace(std::filesystem::path programDir)
    : programDir_(std::move(programDir)), writeFolder_(programDir_) {}

SettingsPlace SettingsPlace::forProgram(const std::filesystem::path& programDir,
                                        bool programDirWritable,
                                        const SettingsEnvironment& environment) {
  SettingsPlace place(programDir);
  if (programDirWritable && !isSystemLocation(programDir)) return place;
  place.installed_ = true;
  place.writeFolder_ = userConfigFolder(environment);
  return place;
}

SettingsPlace SettingsPlace::ofRunningProgram() {
  const std::filesystem::path dir = programDirectory();
  // access() asks with the real user's rights, which are the ones the settings are written with.
  const bool writable = !dir.empty() && ::access(dir.c_str(), W_OK) == 0;
  return forProgram(dir, writable, settingsEnvironment());
}

std::filesystem::path SettingsPlace::readPath(std::string_view name) const {
  if (!installed_) return writePath(name);
  std::error_code error;
  if (!writeFolder_.empty()) {
    const std::filesystem::path own = writeFolder_ / name;
    if (std::filesystem::exists(std::filesystem::symlink_status(own, error))) return own;
  }
  const std::filesystem::path beside = programDir_ / name;
  if (std::filesystem::exists(beside, error) || writeFolder_.empty()) return beside;
  return writeFolder_ / name;
}

std::filesystem::path SettingsPlace::writePath(std::string_view name) const {
  // An installed copy with no config folder to name gets a path no write can reach, rather than
  // one relative to wherever it was started.
  if (writeFolder_.empty() && installed_) return {};
  return writeFolder_ / name;
}

bool SettingsPlace::prepareWrite() const {
  if (writeFolder_.empty()) return !installed_;
  if (!installed_) return true;  // the program folder is there, and not ours to change
  return createPrivateFolder(writeFolder_);
}

}  // namespace pinlan
