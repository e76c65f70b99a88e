#include "app/settings_place.h"

#include <system_error>

namespace pinlan {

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
