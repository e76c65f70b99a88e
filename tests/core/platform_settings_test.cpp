// "platform.ini": the user's own open-platform credentials, as the platform dialog saves and
// clears them and the next start reads them.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/settings_files.h"
#include "client/encoding.h"
#include "support/fake_controls.h"
#include "support/platform/file_mode.h"
#include "support/temp_dir.h"

namespace pinlan {
namespace {

namespace fs = std::filesystem;
using test::FakeControls;

// Credentials every check below accepts. The rows show that a PID needs the "mm_" prefix and three
// number groups.
const PlatformCredentials kGood{"34120587", "9d613fd73926a5a710fd7c7f63bd64ef",
                                "mm_123456_789012_345678901"};

struct PlatformFile : ::testing::Test {
  test::ScopedTempDir tmp{"platform-settings"};
  fs::path dir = tmp.path();
  FakeControls controls;
  Session session{controls, Endpoints::onServer("http://127.0.0.1:9")};

  // Read in binary so the CRLF line ends are compared as written.
  std::string content() {
    std::ifstream in(platformFilePath(dir), std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
};

// Saving with umask 0 still yields mode 0600, so the save sets the file's mode itself. The file
// holds one section, with the three keys in dialog order.
TEST_F(PlatformFile, SavedCredentialsComeBackAtTheNextStartFromAFileOnlyTheUserCanRead) {
  {
    const test::ScopedUmask openUmask(0);
    // Scoped so the umask is restored before anything else runs.
    ASSERT_TRUE(savePlatformCredentials(session, dir, kGood, std::nullopt));
  }
  EXPECT_TRUE(controls.messages().empty());
  if (test::kHasModeBits) {
    EXPECT_EQ(test::modeBits(platformFilePath(dir)), 0600u);
  }
  EXPECT_EQ(content(),
            "[OpenPlatform]\r\nAppKey=34120587\r\nAppSecret=9d613fd73926a5a710fd7c7f63bd64ef\r\n"
            "Pid=mm_123456_789012_345678901\r\n");
  EXPECT_EQ(readStoredCredentials(dir), kGood);

  // Saved again over it, as a second save does.
  PlatformCredentials other = kGood;
  other.pid = "mm_1_2_3";
  // A second save replaces the stored values, so the new PID is the one read back.
  ASSERT_TRUE(savePlatformCredentials(session, dir, other, std::nullopt));
  EXPECT_EQ(readStoredCredentials(dir), other);
}

// Each field the dialog cannot take is named in the message, and nothing is written.
TEST_F(PlatformFile, BadInputIsNamedAndNothingIsSaved) {
  // Each row breaks one field and names the field the message must begin with. Control bytes,
  // newlines, DEL and non-ASCII text are refused in keys and secrets.
  const struct {
    PlatformCredentials c;
    const char* named;
  } rows[] = {
      {{"", kGood.appSecret, kGood.pid}, "AppKey"},
      {{"3412\x01" "0587", kGood.appSecret, kGood.pid}, "AppKey"},
      {{"3412\n", kGood.appSecret, kGood.pid}, "AppKey"},
      {{kGood.appKey, "", kGood.pid}, "AppSecret"},
      {{kGood.appKey, "\xC3\xDC\xC2\xEB", kGood.pid}, "AppSecret"},  // Chinese, GBK
      {{kGood.appKey, "abc\x7F", kGood.pid}, "AppSecret"},
      {{kGood.appKey, kGood.appSecret, ""}, "推广位PID"},
      {{kGood.appKey, kGood.appSecret, "mm_1_2"}, "推广位PID"},
      {{kGood.appKey, kGood.appSecret, "mm_1_2_x"}, "推广位PID"},
      {{kGood.appKey, kGood.appSecret, "345678901"}, "推广位PID"},
      {{kGood.appKey, kGood.appSecret, "mm_1_2_3 "}, "推广位PID"},
      // The first bad one in dialog order.
      {{"", "", ""}, "AppKey"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.named);
    controls.forgetRecorded();
    EXPECT_FALSE(savePlatformCredentials(session, dir, row.c, std::nullopt));
    const auto shown = controls.messages();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].message.find(gbkFromUtf8(row.named)), 0u) << shown[0].message;
    EXPECT_EQ(shown[0].title, gbkFromUtf8("信息"));
    // Checked every row: a refusal never creates the file.
    EXPECT_FALSE(fs::exists(platformFilePath(dir)));
  }
  // Bad input leaves credentials saved before as they were.
  ASSERT_TRUE(savePlatformCredentials(session, dir, kGood, std::nullopt));
  const std::string before = content();
  EXPECT_FALSE(savePlatformCredentials(session, dir, {kGood.appKey, kGood.appSecret, "x"},
                                       std::nullopt));
  EXPECT_EQ(content(), before);
}

// A value the reader would read back otherwise is refused rather than changed on the way.
TEST_F(PlatformFile, AValueThatWouldNotReadBackAsTypedIsNotStoredAndTheUserHearsOfIt) {
  // A leading space would not survive reading back. The store refuses it and writes no file. The
  // save still succeeds for this run, with one message naming the file.
  PlatformCredentials padded = kGood;
  padded.appSecret = " " + kGood.appSecret;
  EXPECT_FALSE(storeCredentials(dir, padded));
  EXPECT_FALSE(fs::exists(platformFilePath(dir)));
  EXPECT_TRUE(savePlatformCredentials(session, dir, padded, std::nullopt));  // holds this run
  const auto shown = controls.messages();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_NE(shown[0].message.find("platform.ini"), Text::npos);
}

// Clearing twice succeeds without a message. A directory standing at the file's path cannot be
// removed, so the clear fails and names the file.
TEST_F(PlatformFile, ClearRemovesTheFileAndAFileThatStaysIsSaid) {
  ASSERT_TRUE(savePlatformCredentials(session, dir, kGood, std::nullopt));
  EXPECT_TRUE(clearPlatformCredentials(session, dir, std::nullopt));
  EXPECT_FALSE(fs::exists(platformFilePath(dir)));
  EXPECT_EQ(readStoredCredentials(dir), std::nullopt);
  EXPECT_TRUE(clearPlatformCredentials(session, dir, std::nullopt));  // nothing to clear
  EXPECT_TRUE(controls.messages().empty());

  // A directory with an entry inside, so it cannot be removed as a file is.
  fs::create_directories(platformFilePath(dir) / "inside");  // cannot be removed as a file
  EXPECT_FALSE(clearPlatformCredentials(session, dir, std::nullopt));
  const auto shown = controls.messages();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_NE(shown[0].message.find("platform.ini"), Text::npos);
}

// A missing PID, a bad PID or another section each give no credentials. A lower-case section and
// keys, spaces around "=" and LF line ends are still read.
TEST_F(PlatformFile, AStoredFileWithAnUnusableOrMissingValueSelectsNothing) {
  const char* files[] = {
      "[OpenPlatform]\r\nAppKey=1\r\nAppSecret=s\r\n",                     // no PID
      "[OpenPlatform]\r\nAppKey=1\r\nAppSecret=s\r\nPid=mm_1_2\r\n",       // bad PID
      "[Other]\r\nAppKey=1\r\nAppSecret=s\r\nPid=mm_1_2_3\r\n",            // another section
  };
  for (const char* file : files) {
    // The stream is a temporary, so it closes and writes its content at the end of the statement,
    // before the read.
    std::ofstream(platformFilePath(dir), std::ios::binary) << file;
    EXPECT_EQ(readStoredCredentials(dir), std::nullopt) << file;
  }
  std::ofstream(platformFilePath(dir), std::ios::binary)
      << "[openplatform]\nappkey = 1\nAPPSECRET=s\npid=mm_1_2_3\n";
  EXPECT_EQ(readStoredCredentials(dir), (PlatformCredentials{"1", "s", "mm_1_2_3"}));
}

}  // namespace
}  // namespace pinlan
