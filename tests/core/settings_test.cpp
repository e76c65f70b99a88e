// The settings files next to the executable: the nick scrambling, the INI access, storing and
// loading the nick, and removing an old executable.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>

#include "client/encoding.h"
#include "client/file_replace.h"
#include "app/ini_file.h"
#include "app/nick_cipher.h"
#include "app/program_dir.h"
#include "app/settings_files.h"
#include "support/fake_controls.h"
#include "support/platform/file_mode.h"
#include "support/temp_dir.h"

namespace pinlan {
namespace {

namespace fs = std::filesystem;
using test::FakeControls;

NickCipher::DrawR always(int r) {
  return [r] { return r; };
}

TEST(NickCipher, WorkedExamples) {
  EXPECT_EQ(NickCipher::encode("abc", always(0)), "9IaIbI");
  EXPECT_EQ(NickCipher::encode("abc", always(3)), "aL9L8L");
  EXPECT_EQ(NickCipher::decode("9IaIbI"), "abc");
  EXPECT_EQ(NickCipher::decode("aL9L8L"), "abc");
}

TEST(NickCipher, EveryByteDecodesWhateverRWasDrawn) {
  for (int r = 0; r < 6; ++r) {
    for (int b = 0; b < 256; ++b) {
      const std::string byte(1, static_cast<char>(b));
      const Text text = NickCipher::encode(byte, always(r));
      ASSERT_EQ(text.size(), 2u);
      // The second character carries r and the high part: never past index 37.
      EXPECT_LE(NickCipher::kAlphabet.find(text[1]), 37u) << "r=" << r << " b=" << b;
      EXPECT_EQ(NickCipher::decode(text), byte) << "r=" << r << " b=" << b;
    }
  }
}

TEST(NickCipher, ChineseNickGivesFourCharactersPerCharacter) {
  const Text nick = gbkFromUtf8("淘宝小店");
  int draws = 0;
  const Text text = NickCipher::encode(nick, [&] { return draws++; });  // r varies per byte
  EXPECT_EQ(text.size(), 4u * 4u);
  EXPECT_EQ(text.find_first_not_of(NickCipher::kAlphabet), Text::npos);
  EXPECT_EQ(NickCipher::decode(text), nick);
  // The tick-seeded draw of the program round-trips as well.
  EXPECT_EQ(NickCipher::decode(NickCipher::encode(nick)), nick);
}

TEST(NickCipher, DamagedTextGivesNoByteForABadPairOrALoneCharacter) {
  struct Case {
    const char* text;
    const char* bytes;
  } cases[] = {
      {"9I#IaI", "ab"},  // a character outside the alphabet spoils its pair only
      {"9Ia\nbI", "ac"}, // a line break, as an editor might add, spoils its pair only
      {"9IaIb", "ab"},   // a trailing single character
      {"-", ""},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(NickCipher::decode(c.text), c.bytes) << c.text;
}

TEST(IniFile, ReadsValuesAsTheProfileFunctionsDo) {
  const std::string content =
      "; written by hand\r\n"
      "[Other]\r\n"
      "gxq=wrong\r\n"
      "[ lumora ]\r\n"
      "  GXQ =  Pinlan v1.5.exe  \r\n"
      "quoted=\"a b\"\r\n"
      "empty=\r\n"
      "[Last]\n"
      "k=v";
  struct Case {
    const char* section;
    const char* key;
    const char* expected;
  } cases[] = {
      {"Lumora", "gxq", "Pinlan v1.5.exe"},  // names ignore case and blanks; inner spaces stay
      {"Lumora", "quoted", "a b"},
      {"Lumora", "empty", ""},
      {"Lumora", "k", "fallback"},         // a key of a later section is not this section's
      {"Missing", "gxq", "fallback"},
      {"Last", "k", "v"},                  // LF-only lines and no final line break
  };
  for (const Case& c : cases)
    EXPECT_EQ(iniValueIn(content, c.section, c.key, "fallback"), c.expected)
        << c.section << "/" << c.key;
}

TEST(IniFile, GbkNamesAndValuesAreReadWhole) {
  // C5 5D is a GBK character whose second byte is ']': it must not end the section name.
  const Text section = gbkFromUtf8("设置") + "\xC5\x5D";
  const Text content = "[" + section + "]\r\nname=" + gbkFromUtf8("淘宝 店") + "\r\n";
  EXPECT_EQ(iniValueIn(content, section, "name"), gbkFromUtf8("淘宝 店"));
}

TEST(IniFile, WritesLikeTheProfileFunctions) {
  struct Case {
    const char* name;
    const char* before;
    const char* after;
  } cases[] = {
      {"new file", "", "[Lumora]\r\ngxq=old.exe\r\n"},
      {"key replaced in place", "[Lumora]\r\ngxq=a\r\nother=1\r\n",
       "[Lumora]\r\ngxq=old.exe\r\nother=1\r\n"},
      {"key added after the section's last entry", "[Lumora]\r\nother=1\r\n\r\n[Next]\r\nx=2\r\n",
       "[Lumora]\r\nother=1\r\ngxq=old.exe\r\n\r\n[Next]\r\nx=2\r\n"},
      {"section added at the end", "[Next]\r\nx=2", "[Next]\r\nx=2\r\n[Lumora]\r\ngxq=old.exe\r\n"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(withIniValue(c.before, "Lumora", "gxq", "old.exe"), c.after) << c.name;
}

struct TempFolder : ::testing::Test {
  std::unique_ptr<test::ScopedTempDir> tmp;
  fs::path dir;
  void SetUp() override {
    tmp = std::make_unique<test::ScopedTempDir>("settings");
    dir = tmp->path();
  }
  void TearDown() override { tmp.reset(); }
  void writeFile(const fs::path& p, std::string_view content) {
    std::ofstream(p, std::ios::binary) << content;
  }
  std::string readFile(const fs::path& p) { return readWholeFile(p).value_or("<missing>"); }
};

using IniOnDisk = TempFolder;

TEST_F(IniOnDisk, WriteThenReadBackAndMissingFileGivesTheFallback) {
  const fs::path ini = dir / "config.ini";
  EXPECT_EQ(readIniValue(ini, "Lumora", "gxq", "none"), "none");
  ASSERT_TRUE(writeIniValue(ini, "Lumora", "gxq", "Pinlan v1.5.exe"));
  ASSERT_TRUE(writeIniValue(ini, "Lumora", "other", "x"));
  EXPECT_EQ(readIniValue(ini, "Lumora", "gxq"), "Pinlan v1.5.exe");
  EXPECT_EQ(readFile(ini), "[Lumora]\r\ngxq=Pinlan v1.5.exe\r\nother=x\r\n");
  // Nothing of the temporary file is left behind.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
}

TEST_F(IniOnDisk, AFailedWriteKeepsTheOldFile) {
  EXPECT_FALSE(writeIniValue(dir / "no-such-folder" / "config.ini", "Lumora", "gxq", "x"));
  // A directory where the file should be: the rename fails, nothing is lost or left over.
  fs::create_directory(dir / "config.ini");
  EXPECT_FALSE(writeIniValue(dir / "config.ini", "Lumora", "gxq", "x"));
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
}

struct NickFiles : TempFolder {
  FakeControls controls;
  Session session{controls, Endpoints::onServer("http://127.0.0.1:9")};
  Text nick() {
    return session.state.with([](SearchState& s) { return s.affiliateNick; });
  }
};

TEST_F(NickFiles, SavedNickComesBackAtTheNextStart) {
  ASSERT_TRUE(saveAffiliateNick(session, dir, "abc"));
  const std::string stored = readFile(dir / "configtao.ini");
  EXPECT_EQ(stored.size(), 6u);
  EXPECT_EQ(NickCipher::decode(stored), "abc");
  EXPECT_EQ(nick(), "abc");
  EXPECT_EQ(controls.text(Control::StatusLabel), gbkFromUtf8("淘客佣金返还帐号[abc]"));
  EXPECT_TRUE(controls.isShown(Control::StatusLabel));

  // Saved again over the first file, as a second change does.
  const Text chinese = gbkFromUtf8("小店");
  ASSERT_TRUE(saveAffiliateNick(session, dir, chinese));
  EXPECT_EQ(readFile(dir / "configtao.ini").size(), 8u);

  FakeControls nextControls;
  Session next(nextControls, Endpoints::onServer("http://127.0.0.1:9"));
  loadAffiliateNick(next, dir);
  EXPECT_EQ(next.state.with([](SearchState& s) { return s.affiliateNick; }), chinese);
  EXPECT_EQ(nextControls.text(Control::StatusLabel),
            gbkFromUtf8("淘客佣金返还帐号[") + chinese + "]");
  EXPECT_TRUE(nextControls.isShown(Control::StatusLabel));
  EXPECT_TRUE(nextControls.messages().empty());
}

TEST_F(NickFiles, EmptyNickUsesTheBuiltInOneAndLeavesTheFile) {
  ASSERT_TRUE(saveAffiliateNick(session, dir, "abc"));
  const std::string stored = readFile(dir / "configtao.ini");
  EXPECT_TRUE(saveAffiliateNick(session, dir, ""));
  EXPECT_EQ(nick(), "hollowfern");
  EXPECT_EQ(readFile(dir / "configtao.ini"), stored);
}

TEST_F(NickFiles, MissingOrUndecodableFileGivesTheBuiltInNickSilently) {
  loadAffiliateNick(session, dir);
  EXPECT_EQ(nick(), "hollowfern");
  EXPECT_FALSE(controls.isShown(Control::StatusLabel));

  writeFile(dir / "configtao.ini", "#!");
  loadAffiliateNick(session, dir);
  EXPECT_EQ(nick(), "hollowfern");
  EXPECT_FALSE(controls.isShown(Control::StatusLabel));
  EXPECT_TRUE(controls.messages().empty());
}

TEST_F(NickFiles, FailedWriteSaysSoAndKeepsTheNickForThisRun) {
  fs::create_directory(dir / "configtao.ini");  // cannot be replaced by a file
  EXPECT_FALSE(saveAffiliateNick(session, dir, "abc"));
  EXPECT_EQ(nick(), "abc");
  const auto shown = controls.messages();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].title, gbkFromUtf8("信息"));
  EXPECT_NE(shown[0].message.find("configtao.ini"), Text::npos);
}

using OldExecutable = TempFolder;

fs::path utf8Path(std::string_view utf8) { return fs::path(std::u8string(utf8.begin(), utf8.end())); }

TEST_F(OldExecutable, DeletesOnlyARegularFileNamedInTheProgramDirectoryThenForgetsIt) {
  const fs::path inner = dir / "program";
  fs::create_directory(inner);
  writeFile(dir / "outside.exe", "x");
  fs::create_directory(inner / "folder.exe");
  writeFile(inner / "folder.exe" / "kept", "x");
  fs::create_directory(inner / "sub");
  writeFile(inner / "sub" / "nested.exe", "x");
  // Where "sub\x81/nested.exe" lands if the GBK walk's verdict is trusted: the lead byte with no
  // character to make becomes "?" in the conversion, and the "/" it hid is a separator again.
  // (Windows names cannot hold "?": there the bait cannot be laid.)
  if (test::kAnyCharacterInNames) {
    fs::create_directory(inner / "sub?");
    writeFile(inner / "sub?" / "nested.exe", "x");
  }
  const fs::path running = inner / "Pinlan";

  struct Case {
    const char* value;   // the "gxq" value (GBK), or null for no key at all
    const char* file;    // made in the program directory first (UTF-8), or null
    bool deleted;
    bool forgotten;      // the key is empty afterwards
  } cases[] = {
      {"Pinlan v1.5.exe", "Pinlan v1.5.exe", true, true},
      {"\xC6\xB7\xC0\xC0.exe", "\xE5\x93\x81\xE8\xA7\x88.exe", true, true},  // 品览.exe
      {nullptr, "Pinlan v1.5.exe", false, false},
      {"gone.exe", nullptr, false, true},
      // The running program started again under the recorded name: kept, and the record goes.
      {"Pinlan", "Pinlan", false, true},
      {"folder.exe", nullptr, false, false},
      {"../outside.exe", nullptr, false, false},
      {"sub/nested.exe", nullptr, false, false},
      {"sub\\nested.exe", nullptr, false, false},
      {"sub\x81/nested.exe", nullptr, false, false},
      {"..\x81/outside.exe", nullptr, false, false},
      {"Pinlan\x81", nullptr, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value ? c.value : "(no key)");
    fs::remove(inner / "config.ini");
    if (c.value) {
      ASSERT_TRUE(writeIniValue(inner / "config.ini", "Lumora", "gxq", c.value));
    }
    const fs::path file = c.file ? inner / utf8Path(c.file) : fs::path();
    if (c.file) writeFile(file, "old");
    removeOldExecutable(inner, running);
    if (c.file) {
      EXPECT_EQ(!fs::exists(file), c.deleted);
    }
    if (c.value) {
      EXPECT_EQ(readIniValue(inner / "config.ini", "Lumora", "gxq", "(missing)"),
                c.forgotten ? "" : c.value);
    } else {
      EXPECT_FALSE(fs::exists(inner / "config.ini"));
    }
    if (c.file) fs::remove(file);
  }
  EXPECT_TRUE(fs::exists(dir / "outside.exe"));
  EXPECT_TRUE(fs::exists(inner / "folder.exe" / "kept"));
  EXPECT_TRUE(fs::exists(inner / "sub" / "nested.exe"));
  if (test::kAnyCharacterInNames) {
    EXPECT_TRUE(fs::exists(inner / "sub?" / "nested.exe"));
  }
}

TEST_F(OldExecutable, AFileThatGetsTheRecordedNameLaterSurvives) {
  ASSERT_TRUE(writeIniValue(dir / "config.ini", "Lumora", "gxq", "Pinlan"));
  writeFile(dir / "Pinlan", "old");
  removeOldExecutable(dir, dir / "Pinlanv.1.7.exe");
  ASSERT_FALSE(fs::exists(dir / "Pinlan"));
  // The user puts a program of that name back, and starts the new version again.
  writeFile(dir / "Pinlan", "reinstalled");
  removeOldExecutable(dir, dir / "Pinlanv.1.7.exe");
  EXPECT_EQ(readFile(dir / "Pinlan"), "reinstalled");
}

TEST_F(OldExecutable, TheRunningProgramIsKnownUnderAnyPath) {
  // By default the running program is this test binary; the record reaches it through a link in
  // the program directory. The link must survive, and with it the binary it stands for.
  const fs::path self = executablePath();
  ASSERT_FALSE(self.empty());
  if (!test::makeSymlink(self, dir / "Pinlan")) GTEST_SKIP() << "no symbolic link can be made here";
  ASSERT_TRUE(writeIniValue(dir / "config.ini", "Lumora", "gxq", "Pinlan"));
  removeOldExecutable(dir);
  EXPECT_TRUE(test::isSymlink(dir / "Pinlan"));
  EXPECT_TRUE(fs::exists(self));
  EXPECT_EQ(readIniValue(dir / "config.ini", "Lumora", "gxq", "(missing)"), "");
}

TEST(ProgramDirectory, IsTheFolderOfTheRunningExecutable) {
  const fs::path dir = programDirectory();
  ASSERT_FALSE(dir.empty());
  EXPECT_TRUE(fs::exists(dir / PINLAN_TEST_PROGRAM_NAME));
}

// Both settings files are the owner's alone, however they came to be written.
TEST_F(TempFolder, SettingsFilesAreWritten0600WhateverTheUmaskAndTheOldMode) {
  writeFile(dir / "config.ini", "[Lumora]\r\n");
  test::setModeBits(dir / "config.ini", 0644);
  {
    const test::ScopedUmask openUmask(0);
    ASSERT_TRUE(storeNick(dir, "abc"));
    ASSERT_TRUE(writeIniValue(dir / "config.ini", "Lumora", "gxq", "old.exe"));
  }
  if (test::kHasModeBits) {
    EXPECT_EQ(test::modeBits(dir / "configtao.ini"), 0600u);
    EXPECT_EQ(test::modeBits(dir / "config.ini"), 0600u);
  }
}

TEST_F(TempFolder, ALinkInTheSettingsFilesPlaceIsReplacedNotFollowed) {
  writeFile(dir / "victim", "keep");
  if (!test::makeSymlink(dir / "victim", dir / "configtao.ini")) GTEST_SKIP() << "no symbolic link can be made here";
  ASSERT_TRUE(storeNick(dir, "abc"));
  EXPECT_EQ(readFile(dir / "victim"), "keep");
  EXPECT_FALSE(test::isSymlink(dir / "configtao.ini"));
  EXPECT_EQ(readStoredNick(dir), "abc");
}

// A settings file far beyond anything the program writes is not read, and the user hears of it.
TEST_F(NickFiles, AnOversizedSettingsFileCountsAsMissingAndIsReported) {
  ASSERT_TRUE(storeNick(dir, "abc"));
  ASSERT_TRUE(writeIniValue(dir / "config.ini", "Lumora", "gxq", "old.exe"));
  reportOversizedSettingsFiles(controls, dir);
  EXPECT_TRUE(controls.messages().empty());  // files of the usual size say nothing

  // Just past the limit, made of what a real file holds so that only its size can reject it.
  const std::string stored = readFile(dir / "configtao.ini");
  std::string big;
  while (big.size() <= kSettingsFileLimit) big += stored;
  writeFile(dir / "configtao.ini", big);
  writeFile(dir / "config.ini", "[Lumora]\r\ngxq=old.exe\r\n" + std::string(kSettingsFileLimit, ';'));
  EXPECT_EQ(readStoredNick(dir), "");
  EXPECT_EQ(readIniValue(dir / "config.ini", "Lumora", "gxq", "none"), "none");
  loadAffiliateNick(session, dir);
  EXPECT_EQ(nick(), "hollowfern");

  reportOversizedSettingsFiles(controls, dir);
  const auto shown = controls.messages();
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_NE(shown[0].message.find("configtao.ini"), Text::npos);
  EXPECT_NE(shown[1].message.find("config.ini"), Text::npos);
  EXPECT_EQ(shown[0].title, gbkFromUtf8("信息"));
  // At the limit itself the file is still read.
  writeFile(dir / "big", std::string(kSettingsFileLimit, 'x'));
  EXPECT_EQ(readWholeFile(dir / "big").value_or("").size(), kSettingsFileLimit);
}

}  // namespace
}  // namespace pinlan
