// A fresh folder for one test, only this user's, set as XDG_RUNTIME_DIR and TMPDIR (where the
// program keeps its result page) while it lives; the previous values come back and the folder
// goes when it ends.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

namespace pinlan::test {

class ScopedTempDir {
 public:
  explicit ScopedTempDir(const std::string& label) {
    static std::size_t counter = 0;
    path_ = base() / ("pinlan-" + label + "-" + std::to_string(::getpid()) + "-" +
                      std::to_string(++counter));
    std::filesystem::create_directories(path_);
    // The program takes a runtime folder only when no one else can write it.
    ::chmod(path_.c_str(), 0700);
    for (Variable& v : variables_) {
      if (const char* old = std::getenv(v.name)) v.previous = old;
      setenv(v.name, path_.c_str(), 1);
    }
  }
  ~ScopedTempDir() {
    for (Variable& v : variables_) {
      if (v.previous) setenv(v.name, v.previous->c_str(), 1); else unsetenv(v.name);
    }
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  ScopedTempDir(const ScopedTempDir&) = delete;
  ScopedTempDir& operator=(const ScopedTempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }

 private:
  // The temporary directory as it was before any test changed TMPDIR.
  static const std::filesystem::path& base() {
    static const std::filesystem::path b = std::filesystem::temp_directory_path();
    return b;
  }
  struct Variable {
    const char* name;
    std::optional<std::string> previous;
  };
  std::filesystem::path path_;
  Variable variables_[2] = {{"XDG_RUNTIME_DIR", {}}, {"TMPDIR", {}}};
};

}  // namespace pinlan::test
