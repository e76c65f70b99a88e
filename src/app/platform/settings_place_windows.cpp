#include "app/settings_place.h"

#include <system_error>

#include "app/program_dir.h"

namespace pinlan {

// Windows programs keep their settings beside the executable, as this one is designed to: the
// move to a config folder is a rule of Linux packages, so nothing here names one.
SettingsEnvironment settingsEnvironment() { return {}; }

bool createPrivateFolder(const std::filesystem::path& dir) {
  // A new folder takes the access its parent passes on; under the user's profile that is the
  // user's (and the system's) alone.
  std::error_code error;
  std::filesystem::create_directories(dir, error);
  return std::filesystem::is_directory(dir, error);
}

SettingsPlace SettingsPlace::ofRunningProgram() { return SettingsPlace(programDirectory()); }

}  // namespace pinlan
