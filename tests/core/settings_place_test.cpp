// Where the settings files live: beside a copy run from a folder of the user's, in the user's
// config folder for an installed copy, which still reads what an earlier copy kept beside it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "app/ini_file.h"
#include "app/nick_cipher.h"
#include "app/program_dir.h"
#include "app/settings_files.h"
#include "app/settings_place.h"
#include "client/file_replace.h"
#include "support/fake_controls.h"
#include "support/platform/environment.h"
#include "support/platform/file_mode.h"
#include "support/temp_dir.h"

namespace pinlan {
namespace {

namespace fs = std::filesystem;
using test::FakeControls;

using test::kHasModeBits;
using test::modeBits;

// Wherever the test program runs from (its build folder), it is a copy of the user's own.
TEST(SettingsPlaceRule, TheRunningCopyKeepsItsSettingsBesideItself) {
  const SettingsPlace place = SettingsPlace::ofRunningProgram();
  ASSERT_FALSE(programDirectory().empty());
  EXPECT_FALSE(place.installed());
  EXPECT_EQ(place.writeFolder(), programDirectory());
  EXPECT_EQ(place.writePath("configtao.ini"), programDirectory() / "configtao.ini");
}

TEST(SettingsPlaceRule, InstalledCopiesWriteToTheUsersConfigFolder) {
  if (!test::hasXdgFolders()) {
    GTEST_SKIP() << "a rule of Linux packages: on Windows the settings are always beside the executable";
  }
  const SettingsEnvironment both{"/xdg", "/home/u"};
  struct Case {
    const char* what;
    const char* programDir;
    bool writable;
    SettingsEnvironment environment;
    bool installed;
    const char* writeFolder;
  };
  const Case cases[] = {
      // A copy of the user's own runs as designed.
      {"a writable build folder", "/home/u/pinlan/build", true, both, false,
       "/home/u/pinlan/build"},
      {"a folder named like a system one", "/usrlocal/bin", true, both, false, "/usrlocal/bin"},
      {"a path that only passes through /usr", "/usr/../home/u/bin", true, both, false,
       "/usr/../home/u/bin"},
      // Installed: a system location even when root can write it, or a folder not the user's.
      {"/usr/bin as root", "/usr/bin", true, both, true, "/xdg/pinlan"},
      {"/usr itself", "/usr", true, both, true, "/xdg/pinlan"},
      {"below /opt", "/opt/pinlan/bin", true, both, true, "/xdg/pinlan"},
      {"a shared folder the user cannot write", "/srv/tools", false, both, true, "/xdg/pinlan"},
      // The config folder by the base directory rules.
      {"no XDG_CONFIG_HOME", "/usr/bin", false, {"", "/home/u"}, true, "/home/u/.config/pinlan"},
      {"a relative XDG_CONFIG_HOME is ignored", "/usr/bin", false, {"cfg", "/home/u"}, true,
       "/home/u/.config/pinlan"},
      {"no usable folder at all", "/usr/bin", false, {"cfg", "home"}, true, ""},
  };
  for (const Case& c : cases) {
    const SettingsPlace place = SettingsPlace::forProgram(c.programDir, c.writable, c.environment);
    EXPECT_EQ(place.installed(), c.installed) << c.what;
    EXPECT_EQ(place.writeFolder(), fs::path(c.writeFolder)) << c.what;
    EXPECT_EQ(place.programDir(), fs::path(c.programDir)) << c.what;
  }
}

// An installed copy with no config folder to name writes nowhere, rather than into the folder
// it happened to be started from.
TEST(SettingsPlaceRule, AnInstalledCopyWithNoConfigFolderRefusesToWrite) {
  const SettingsPlace place = SettingsPlace::forProgram("/usr/bin", true, {"", ""});
  EXPECT_FALSE(place.prepareWrite());
  EXPECT_TRUE(place.writePath("configtao.ini").empty());
  EXPECT_FALSE(storeNick(place, "abc"));
}

struct InstalledCopy : ::testing::Test {
  test::ScopedTempDir tmp{"settings-place"};
  fs::path programDir = tmp.path() / "program";
  fs::path configHome = tmp.path() / "home" / "config";  // parents missing until the first write
  SettingsPlace place = SettingsPlace::forProgram(programDir, false, {configHome.string(), ""});
  fs::path configFolder = configHome / "pinlan";
  FakeControls controls;
  Session session{controls, Endpoints::onServer("http://127.0.0.1:9")};

  void SetUp() override { fs::create_directories(programDir); }
  Text nick() {
    return session.state.with([](SearchState& s) { return s.affiliateNick; });
  }
  static void writeFile(const fs::path& p, std::string_view content) {
    std::ofstream(p, std::ios::binary) << content;
  }
};

TEST_F(InstalledCopy, ReadsTheNickKeptBesideItAndSavesIntoAPrivateConfigFolder) {
  const std::string beside = NickCipher::encode("old");
  writeFile(programDir / "configtao.ini", beside);
  loadAffiliateNick(session, place);
  EXPECT_EQ(nick(), "old");
  EXPECT_FALSE(fs::exists(configHome)) << "reading creates nothing";

  {
    const test::ScopedUmask openUmask(0);
    ASSERT_TRUE(saveAffiliateNick(session, place, "new"));
  }
  EXPECT_TRUE(controls.messages().empty());
  if (kHasModeBits) {
    EXPECT_EQ(modeBits(configHome), 0700u);
    EXPECT_EQ(modeBits(configFolder), 0700u);
    EXPECT_EQ(modeBits(configFolder / "configtao.ini"), 0600u);
  }
  EXPECT_EQ(readWholeFile(programDir / "configtao.ini"), beside) << "the old file is left alone";

  // From now on the config folder's file is the one read.
  FakeControls nextControls;
  Session next(nextControls, Endpoints::onServer("http://127.0.0.1:9"));
  loadAffiliateNick(next, place);
  EXPECT_EQ(next.state.with([](SearchState& s) { return s.affiliateNick; }), "new");
}

TEST_F(InstalledCopy, DeletesNothingBesideItself) {
  writeFile(programDir / "Pinlan-old", "x");
  ASSERT_TRUE(writeIniValue(programDir / "config.ini", "Lumora", "gxq", "Pinlan-old"));
  removeOldExecutable(place, programDir / "pinlan");
  EXPECT_TRUE(fs::exists(programDir / "Pinlan-old"));
  EXPECT_EQ(readIniValue(programDir / "config.ini", "Lumora", "gxq"), "Pinlan-old");
}

// The credentials beside an installed copy cannot be deleted by it; a clear still has them
// gone for the next start, and leaves them where they were.
TEST_F(InstalledCopy, ClearedCredentialsBesideItStayClearedAtTheNextStart) {
  const PlatformCredentials good{"34120587", "9d2e64b1c07a4f5e8b3c1a6d0f7e2b94",
                                 "mm_123456_789012_345678901"};
  ASSERT_TRUE(storeCredentials(SettingsPlace(programDir), good));
  const std::optional<Bytes> beside = readWholeFile(programDir / "platform.ini");
  ASSERT_EQ(readStoredCredentials(place), good);

  EXPECT_TRUE(clearPlatformCredentials(session, place, std::nullopt));
  EXPECT_TRUE(controls.messages().empty());
  EXPECT_EQ(readStoredCredentials(place), std::nullopt);
  EXPECT_EQ(readWholeFile(programDir / "platform.ini"), beside);

  // Saved again, the new ones are read, not the ones beside the program.
  PlatformCredentials other = good;
  other.pid = "mm_1_2_3";
  ASSERT_TRUE(savePlatformCredentials(session, place, other, std::nullopt));
  EXPECT_EQ(readStoredCredentials(place), other);
  if (kHasModeBits) {
    EXPECT_EQ(modeBits(configFolder / "platform.ini"), 0600u);
  }
}

TEST(PrivateFolder, NewFoldersAre0700WhateverTheUmaskExistingOnesKeepTheirMode) {
  test::ScopedTempDir tmp{"private-folder"};
  const fs::path shared = tmp.path() / "shared";
  fs::create_directory(shared);
  test::setModeBits(shared, 0755);
  {
    // A umask that takes the owner's own rights: the folders are still 0700, not 0500.
    const test::ScopedUmask ownerLess(0277);
    ASSERT_TRUE(createPrivateFolder(shared / "a" / "b"));
  }
  EXPECT_TRUE(fs::is_directory(shared / "a" / "b"));
  if (kHasModeBits) {
    EXPECT_EQ(modeBits(shared), 0755u);
    EXPECT_EQ(modeBits(shared / "a"), 0700u);
    EXPECT_EQ(modeBits(shared / "a" / "b"), 0700u);
  }

  std::ofstream(tmp.path() / "file") << "x";
  EXPECT_FALSE(createPrivateFolder(tmp.path() / "file" / "pinlan"));
}

}  // namespace
}  // namespace pinlan
