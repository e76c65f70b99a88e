// Where the settings files live. A copy run from a folder the user can write keeps them beside
// itself. An installed copy cannot: its folder is a system one (under /usr or /opt, which counts
// even for root, who could write there) or is not the user's to write. It keeps them in the
// user's config folder, $XDG_CONFIG_HOME/pinlan or ~/.config/pinlan, and still reads a file
// found beside itself when the config folder has none of that name, so settings kept there by
// an earlier copy are not lost. That is a rule of Linux packages: on Windows the settings are
// always beside the executable, where the program is designed to keep them.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace pinlan {

// The environment values the rule looks at, passed in so the rule reads no variable itself.
struct SettingsEnvironment {
  std::string xdgConfigHome;  // $XDG_CONFIG_HOME; taken only when it is an absolute path
  std::string home;           // $HOME, else the home folder of the user's account entry
};

// The running process's values; on Windows none (no config folder is ever named there).
SettingsEnvironment settingsEnvironment();

// True when `dir` is /usr, /opt or a folder below either (by whole path components: /usrlocal
// is not one).
bool isSystemLocation(const std::filesystem::path& dir);

// The folder an installed copy keeps its settings in: $XDG_CONFIG_HOME/pinlan when that is
// absolute, else $HOME/.config/pinlan when HOME is absolute; empty when neither is.
std::filesystem::path userConfigFolder(const SettingsEnvironment& environment);

// Creates `dir` and any missing parent, each new folder 0700 whatever the umask (on Windows with
// the access its parent passes on). Folders that exist already keep their mode. True when `dir`
// is a folder afterwards.
bool createPrivateFolder(const std::filesystem::path& dir);

class SettingsPlace {
 public:
  // Settings beside a copy run from `programDir`: read and written there, as designed.
  // Implicit, as every settings operation of such a copy is given its program folder.
  SettingsPlace(std::filesystem::path programDir);  // NOLINT(google-explicit-constructor)

  // The place for a copy run from `programDir`, which the user can write or not.
  static SettingsPlace forProgram(const std::filesystem::path& programDir,
                                  bool programDirWritable,
                                  const SettingsEnvironment& environment);
  // The running program's place: on Linux its own folder, the user's right to write it and the
  // environment decide (forProgram); on Windows the settings are beside it, always.
  static SettingsPlace ofRunningProgram();

  // An installed copy: settings in the user's config folder, nothing deleted beside itself,
  // no self-replacing update.
  bool installed() const { return installed_; }
  const std::filesystem::path& programDir() const { return programDir_; }
  // Where the files are written; the program folder for a copy that is not installed, empty for
  // an installed copy that found no config folder to name (its writes then fail).
  const std::filesystem::path& writeFolder() const { return writeFolder_; }

  // The file `name` to read: in the write folder when it is there; for an installed copy
  // otherwise the one beside the program, when that one exists.
  std::filesystem::path readPath(std::string_view name) const;
  // The file `name` to write (or delete).
  std::filesystem::path writePath(std::string_view name) const;
  // Makes the write folder exist (createPrivateFolder) before a write. False when it cannot.
  bool prepareWrite() const;

 private:
  std::filesystem::path programDir_;
  std::filesystem::path writeFolder_;
  bool installed_ = false;
};

}  // namespace pinlan
