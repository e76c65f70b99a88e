// A fresh folder for one test, only this user's, set as the program's temporary folder while it
// lives (XDG_RUNTIME_DIR and TMPDIR on Linux, TMP and TEMP on Windows: where the program keeps
// its result page); the previous values come back and the folder goes when it ends.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "support/platform/environment.h"

namespace pinlan::test {

class ScopedTempDir {
 public:
  explicit ScopedTempDir(const std::string& label) {
    static std::size_t counter = 0;
    // The label is UTF-8 (a test may ask for a name outside ASCII).
    const std::string name = "pinlan-" + label + "-" + std::to_string(processId()) + "-" + std::to_string(++counter);
    path_ = base() / std::u8string(name.begin(), name.end());
    std::filesystem::create_directories(path_);
    // The program takes a runtime folder only when no one else can write it.
    makeOwnerOnly(path_);
    for (const char* name : temporaryFolderVariables()) {
      variables_.push_back(Variable{name, pathVariable(name)});
      setPathVariable(name, path_);
    }
  }
  ~ScopedTempDir() {
    for (const Variable& v : variables_) {
      if (v.previous) setPathVariable(v.name, *v.previous); else unsetVariable(v.name);
    }
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  ScopedTempDir(const ScopedTempDir&) = delete;
  ScopedTempDir& operator=(const ScopedTempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }

 private:
  // The temporary directory as it was before any test changed it.
  static const std::filesystem::path& base() {
    static const std::filesystem::path b = std::filesystem::temp_directory_path();
    return b;
  }
  struct Variable {
    const char* name;
    std::optional<std::filesystem::path> previous;
  };
  std::filesystem::path path_;
  std::vector<Variable> variables_;
};

}  // namespace pinlan::test
