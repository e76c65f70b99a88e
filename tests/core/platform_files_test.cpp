// What each system's file calls must give the same way: names outside ASCII (wide on Windows,
// never through its narrow code page), the resume steps of a download, the running program's
// path, and on Windows the result page's folder in the user's temporary folder.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <string>
#include <system_error>

#include "app/program_dir.h"
#include "client/file_name.h"
#include "client/file_replace.h"
#include "client/platform/files.h"
#include "present/result_page.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace fs = std::filesystem;

namespace pinlan {
namespace {

// A fresh folder under the system's temporary one, gone with the object.
class FreshFolder {
 public:
  FreshFolder() {
    static std::atomic<int> counter{0};
    const auto now = std::chrono::steady_clock::now().time_since_epoch().count();
    path_ = fs::temp_directory_path() /
            ("pinlan-files-" + std::to_string(now) + "-" + std::to_string(++counter));
    fs::create_directories(path_);
  }
  ~FreshFolder() {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  FreshFolder(const FreshFolder&) = delete;
  FreshFolder& operator=(const FreshFolder&) = delete;
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

std::size_t entriesIn(const fs::path& dir) {
  std::size_t n = 0;
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator(dir)) ++n;
  return n;
}

TEST(PlatformFiles, NamesOutsideAsciiAreWrittenReplacedAndReadBack) {
  const FreshFolder tmp;
  const fs::path dir = tmp.path() / pathFromUtf8("\xE8\xAE\xBE\xE7\xBD\xAE \xE6\x96\x87");  // 设置 文
  fs::create_directory(dir);
  const std::string name = "\xE6\xB7\x98\xE5\xAE\xA2.ini";  // 淘客.ini
  const fs::path file = dir / pathFromUtf8(name);
  ASSERT_TRUE(replaceWholeFile(file, "first"));
  ASSERT_TRUE(replaceWholeFile(file, std::string("second\0with a zero", 18), false));
  EXPECT_EQ(readWholeFile(file), std::string("second\0with a zero", 18));
  EXPECT_EQ(utf8FromPath(file.filename()), name);
  EXPECT_EQ(entriesIn(dir), 1u) << "no temporary file is left beside it";
}

TEST(PlatformFiles, WhatCannotBeReplacedOrReadGivesNothingAndLeavesNothing) {
  const FreshFolder tmp;
  const fs::path folder = tmp.path() / "in the way";
  fs::create_directory(folder);
  EXPECT_FALSE(replaceWholeFile(folder, "x"));
  EXPECT_TRUE(fs::is_directory(folder));
  EXPECT_EQ(entriesIn(tmp.path()), 1u) << "the temporary file went again";
  EXPECT_FALSE(replaceWholeFile(tmp.path() / "missing" / "file", "x"));
  EXPECT_EQ(readWholeFile(folder), std::nullopt);
  EXPECT_EQ(readWholeFile(tmp.path() / "missing"), std::nullopt);
}

// The steps a resumed download takes on its partial file: opened without emptying it, cut back to
// the bytes held, appended to.
TEST(PlatformFiles, AResumeCutsThePartialFileAndAppends) {
  const FreshFolder tmp;
  const fs::path part = tmp.path() / "Pinlanv.1.7.exe.part";
  EXPECT_EQ(platform::openForWriting(part, false, false), -1) << "a missing file is not made";
  int fd = platform::openForWriting(part, true, true);
  ASSERT_GE(fd, 0);
  ASSERT_TRUE(writeAll(fd, "abcdef"));
  ASSERT_TRUE(platform::closeFile(fd));

  fd = platform::openForWriting(part, false, false);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(platform::fileSize(fd), 6);
  EXPECT_TRUE(platform::truncateFile(fd, 3));
  EXPECT_TRUE(platform::seekToEnd(fd));
  EXPECT_TRUE(writeAll(fd, "XY"));
  EXPECT_TRUE(platform::flushToDisk(fd));
  EXPECT_TRUE(platform::closeFile(fd));
  EXPECT_EQ(readWholeFile(part), "abcXY");

  fd = platform::openForWriting(part, true, true);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(platform::fileSize(fd), 0) << "a fresh download starts empty";
  platform::closeFile(fd);
}

TEST(PlatformFiles, TheRunningProgramIsFound) {
  const fs::path exe = executablePath();
  EXPECT_TRUE(exe.is_absolute()) << exe;
  EXPECT_TRUE(fs::is_regular_file(exe)) << exe;
  EXPECT_EQ(programDirectory(), exe.parent_path());
}

#ifdef _WIN32
// The page's folder is "Pinlan" in the user's temporary folder, which GetTempPathW takes from TMP.
class WindowsResultFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    DWORD n = GetEnvironmentVariableW(L"TMP", nullptr, 0);
    if (n > 0) {
      previous_.resize(n);
      GetEnvironmentVariableW(L"TMP", previous_.data(), n);
      previous_.resize(n - 1);
      hadPrevious_ = true;
    }
    SetEnvironmentVariableW(L"TMP", tmp_.path().c_str());
  }
  void TearDown() override {
    SetEnvironmentVariableW(L"TMP", hadPrevious_ ? previous_.c_str() : nullptr);
  }
  FreshFolder tmp_;
  std::wstring previous_;
  bool hadPrevious_ = false;
};

TEST_F(WindowsResultFolder, MadeOnceInTheUsersTemporaryFolderAndFoundAgain) {
  const fs::path own = tmp_.path() / "Pinlan";
  EXPECT_EQ(resultFolder(), own);
  EXPECT_TRUE(fs::is_directory(own));
  ASSERT_TRUE(replaceWholeFile(own / "taobao.html", "page"));
  EXPECT_EQ(resultFolder(), own);
  EXPECT_EQ(resultPagePath(), own / "taobao.html");
  EXPECT_EQ(readWholeFile(own / "taobao.html"), "page") << "finding it again keeps what it holds";
}

TEST_F(WindowsResultFolder, AFileUnderTheNameIsNeitherUsedNorChanged) {
  const fs::path own = tmp_.path() / "Pinlan";
  ASSERT_TRUE(replaceWholeFile(own, "planted"));
  EXPECT_EQ(resultFolder(), std::nullopt);
  EXPECT_EQ(resultPagePath(), std::nullopt);
  EXPECT_EQ(readWholeFile(own), "planted");
}
#endif

}  // namespace
}  // namespace pinlan
