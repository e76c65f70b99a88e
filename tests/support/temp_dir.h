// A fresh folder for one test, set as TMPDIR (where the program writes its result page) while it
// lives; the previous TMPDIR comes back and the folder goes when it ends.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

namespace pinlan::test {

class ScopedTempDir {
 public:
  explicit ScopedTempDir(const std::string& label) {
    if (const char* old = std::getenv("TMPDIR")) previous_ = old;
    static std::size_t counter = 0;
    path_ = base() / ("pinlan-" + label + "-" + std::to_string(::getpid()) + "-" +
                      std::to_string(++counter));
    std::filesystem::create_directories(path_);
    setenv("TMPDIR", path_.c_str(), 1);
  }
  ~ScopedTempDir() {
    if (previous_) setenv("TMPDIR", previous_->c_str(), 1); else unsetenv("TMPDIR");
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
  std::filesystem::path path_;
  std::optional<std::string> previous_;
};

}  // namespace pinlan::test
