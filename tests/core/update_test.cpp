// The self-update's parts on their own: the notice markers, the progress text, the download's
// header block, and the download against servers on 127.0.0.1.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "client/encoding.h"
#include "client/endpoints.h"
#include "client/file_name.h"
#include "support/fake_controls.h"
#include "support/loopback_server.h"
#include "support/platform/environment.h"
#include "support/temp_dir.h"
#include "update/download_progress.h"
#include "update/downloader.h"
#include "update/notice.h"
#include "update/start_program.h"

namespace pinlan {
namespace {

using namespace std::chrono_literals;
using namespace std::string_literals;
using test::FakeControls;
using test::httpResponse;
using test::LoopbackConnection;
using test::LoopbackRequest;
namespace fs = std::filesystem;

// The download takes its proxy from the environment, as the program must; the servers of these
// tests are on this machine and never behind one. Set before main, while no thread can read it.
const bool loopbackBypassesProxies = [] {
  for (const char* name : {"no_proxy", "NO_PROXY"}) {
    const char* old = std::getenv(name);
    const std::string value = old && *old ? "127.0.0.1," + std::string(old) : "127.0.0.1";
    test::setVariable(name, value.c_str());
  }
  // The value is never read; returning it only lets the lambda run as a namespace-scope
  // initialiser.
  return true;
}();

// ---- The notice page ----------------------------------------------------------------------

Text noticeWith(std::string_view between) {
  // The markers and page text are converted from UTF-8 to GBK, but `between` is appended
  // unconverted. This lets a case put raw GBK bytes, or bytes that are not valid GBK, between the
  // two markers.
  return gbkFromUtf8("<html><body><h2>Pinlan软件更新公告</h2>\r\n<p>版本号更新") + Text(between) +
         gbkFromUtf8("下载链接：<a href=\"/pinlan.exe\">pinlan.exe</a></p></body></html>");
}

// One row of the notice table: a label for failures, the raw page bytes and the expected offer.
struct NoticeCase {
  const char* what;
  Text page;
  std::optional<Text> offered;  // the version the user is asked about; nothing = no question
};

// Every row goes through offeredVersion, which both reads the text between the markers and decides
// whether to ask the user about it.
TEST(Notice, TheAnnouncedVersionIsOfferedOnlyWhenUsableAndNotOurOwn) {
  // The two markers in GBK, for rows that put them in odd places or leave one out.
  const Text marker = gbkFromUtf8("<p>版本号更新");
  const Text link = gbkFromUtf8("下载链接");
  const std::vector<NoticeCase> cases = {
      {"a newer version", noticeWith("1.7"), "1.7"},
      {"our own version", noticeWith("1.6"), std::nullopt},
      {"a blank before our version is another text", noticeWith(" 1.6"), " 1.6"},
      {"an older number is an update too: equality, not order", noticeWith("1.5"), "1.5"},
      {"markup between the markers belongs to the version", noticeWith("<b>1.7</b>"), std::nullopt},
      {"an upper-case P is not the marker", gbkFromUtf8("<P>版本号更新1.7下载链接"), std::nullopt},
      {"no markers at all", gbkFromUtf8("<p>本站暂无更新公告。</p>"), std::nullopt},
      {"an empty page", "", std::nullopt},
      {"only the first marker", marker + "1.7</p>", std::nullopt},
      {"only the second marker", "<p>1.7" + link, std::nullopt},
      {"the second marker only before the first", link + marker + "1.7</p>", std::nullopt},
      {"a second marker before the first is passed over", link + marker + "1.7" + link, "1.7"},
      {"the first announcement counts", noticeWith("1.7") + noticeWith("1.8"), "1.7"},
      {"nothing between the markers", noticeWith(""), std::nullopt},
      {"the page ends at a zero byte", "\0"s + noticeWith("1.7"), std::nullopt},
      // Only a valid GBK pair is one character: a first byte before "<" stands alone, so the
      // marker after it is found.
      {"a stray first byte does not hide the marker", "\xB0" + marker + "1.7" + link, "1.7"},
      {"a GBK character whose second byte is 0x5C is no backslash", noticeWith("1.7\x81\x5C"),
       "1.7\x81\x5C"},
      {"32 bytes is still a version", noticeWith(std::string(32, '7')), std::string(32, '7')},
      {"33 bytes is not", noticeWith(std::string(33, '7')), std::nullopt},
  };
  // The row's label goes into the failure message, so a failing row names itself.
  for (const NoticeCase& c : cases) {
    EXPECT_EQ(offeredVersion(c.page), c.offered) << c.what;
  }
  // The version text is taken exactly: the comparison, not the reading, refuses our own.
  EXPECT_EQ(latestVersionIn(noticeWith("1.6")), std::optional<Text>("1.6"));
  // An empty text between the markers is still read as a present version. The table's refusal of
  // it therefore happens in offeredVersion after the reading.
  EXPECT_EQ(latestVersionIn(noticeWith("")), std::optional<Text>(""));
}

// Each bad text must fail both when checked on its own and when it arrives inside a notice, so the
// page path cannot skip the check.
TEST(Notice, VersionsThatCouldLeaveTheDirectoryOrBreakTheFileNameAreRefused) {
  for (const std::string_view bad :
       {"../1.7", "1.7/..", "..", "a/b", "a\\b", "c:1.7", "<1.7>", "1.7>x", "1\"7", "1|7", "1?7",
        "1*7", "1.7\r\n", "1.7\t", "1.7\x7F"}) {
    // The list covers parent-directory steps, both slashes, a drive colon, the characters <>"|?*,
    // and control bytes including 0x7F.
    EXPECT_FALSE(isSafeVersion(bad)) << bad;
    EXPECT_EQ(offeredVersion(noticeWith(bad)), std::nullopt) << bad;
  }
  // A blank inside the version is allowed, unlike a tab or line break.
  EXPECT_TRUE(isSafeVersion("1.7 beta"));
  // Chinese characters in GBK pass, so high bytes as such are not refused.
  EXPECT_TRUE(isSafeVersion(gbkFromUtf8("1.7正式版")));
}

TEST(Notice, FileNameChecksLookAtTheNameTheFileSystemGets) {
  struct Case {
    const char* what;
    std::string_view version;
    bool safe;
  };
  // A lead byte that makes no character with the byte after it: a GBK walk steps over the pair
  // and sees no "/", the conversion turns the lead byte into "?" and keeps the "/".
  const Case cases[] = {
      {"lead byte before a slash", "\x81/x", false},
      {"lead byte before a slash after the number", "1.7\x81/x", false},
      {"lead byte before a colon", "1.7\x81:x", false},
      {"0xFF before a slash", "\xFF/x", false},
      {"a lead byte at the end", "1.7\x81", false},
      {"a real character whose second byte is 0x5C", "1.7\x81\x5C", true},
      {"a real character whose second byte is 0x7C", "\xB0\x7C", true},
      {"Chinese text", "\xD5\xFD\xCA\xBD\xB0\xE6", true},  // 正式版
  };
  // The direct check and the page path must agree in both directions, for safe and unsafe rows
  // alike.
  for (const Case& c : cases) {
    EXPECT_EQ(isSafeVersion(c.version), c.safe) << c.what;
    EXPECT_EQ(offeredVersion(noticeWith(c.version)).has_value(), c.safe) << c.what;
  }
}

// Unlike isSafeVersion, this check takes UTF-8 and refuses anything beyond one plain directory
// entry, including the empty name and a "..", even inside a name.
TEST(PlainFileName, OneEntryOfADirectoryInUtf8) {
  for (const std::string_view good : {"Pinlanv.1.7.exe", "\xE5\x93\x81\xE8\xA7\x88.exe", "a b"})
    EXPECT_TRUE(isPlainFileName(good)) << good;
  for (const std::string_view bad : {"", ".", "..", "a/b", "/abs", "a\\b", "a..b", "?/x", "c:x",
                                     "a*", "a\x01", "a\x7F", "a\nb"})
    EXPECT_FALSE(isPlainFileName(bad)) << bad;
  // 255 bytes is the longest name accepted and 256 is refused; the count is in bytes, not
  // characters.
  EXPECT_TRUE(isPlainFileName(std::string(255, 'a')));
  EXPECT_FALSE(isPlainFileName(std::string(256, 'a')));
}

TEST(UpdateAddress, TheNewVersionIsFetchedFromPinlanExe) {
  // Only the ending is checked for the built-in address, because its host is not shown here.
  EXPECT_TRUE(Endpoints::defaults().downloadUrl.ends_with("/pinlan.exe"))
      << Endpoints::defaults().downloadUrl;
  // onServer appends "/pinlan.exe" to the base given, port included.
  EXPECT_EQ(Endpoints::onServer("http://127.0.0.1:8").downloadUrl, "http://127.0.0.1:8/pinlan.exe");
}

// ---- Progress text and header block --------------------------------------------------------

// The hand-over: the downloaded program is started by its own path with no arguments (on Windows
// through CreateProcessW), and the call does not wait for it to end.
TEST(StartProgram, TheNewVersionRunsWithoutArguments) {
  // A scratch directory named for this test; the copy and the stub's report both go in it.
  const test::ScopedTempDir tmp("start");
  const fs::path target = tmp.path() / "Pinlanv.1.7.exe";
  // PINLAN_NEW_VERSION_STUB is a macro that names a stub program. The test expects the stub to
  // write its report to new-version-ran in the directory of the copy.
  fs::copy_file(PINLAN_NEW_VERSION_STUB, target);
  const fs::path marker = tmp.path() / "new-version-ran";
  ASSERT_TRUE(startProgram(target));
  // startProgram returns without waiting, so the report is polled: every 20 ms, for up to 20
  // seconds, until a whole line has arrived.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  std::string ran;
  while (ran.find('\n') == std::string::npos && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // The file is reopened and reread on each pass, so a report that is still being written just
    // keeps the loop going.
    std::ifstream in(marker, std::ios::binary);
    ran.assign(std::istreambuf_iterator<char>(in), {});
  }
  EXPECT_EQ(ran, "pinlan update ran with 0 arguments\n");
  // A path with no file behind it makes startProgram report failure instead of throwing.
  EXPECT_FALSE(startProgram(tmp.path() / "missing.exe"));
}

TEST(DownloadProgressText, SizeDoneAndSpeedRoundedHalfUpWithoutTrailingZeros) {
  struct Case {
    DownloadCounts counts;
    const char* utf8;
  };
  // Rows read as total, position, elapsed milliseconds, received. Row one: 1234567/1024 =
  // 1205.63KB, 12800/1024 = 12.5KB, and 3072 bytes in 1000 ms = 3KB/s. Last row: 2047 bytes is
  // 1.999KB, shown as 2; 1 byte shows as 0KB; 1 byte in 10 ms is 0.098KB/s, shown as 0.1.
  const std::vector<Case> cases = {
      {{1234567, 12800, 1000, 3072}, "大小:1205.63KB 下载:12.5KB  速度:3KB/s"},
      {{1234567, 1234567, 4000, 1234567}, "大小:1205.63KB 下载:1205.63KB  速度:301.41KB/s"},
      {{0, 0, 10, 0}, "大小:0KB 下载:0KB  速度:0KB/s"},
      // 5248 bytes are 5.125 KB exactly: half up, not to even.
      {{0, 5248, 1000, 0}, "大小:0KB 下载:5.13KB  速度:0KB/s"},
      // Resumed at 1000 KB: done counts from there, the speed only this download's bytes; a first
      // chunk within the start's millisecond has elapsed 10.
      {{10240, 1024000 + 10240, 10, 10240}, "大小:10KB 下载:1010KB  速度:1000KB/s"},
      {{2047, 1, 10, 1}, "大小:2KB 下载:0KB  速度:0.1KB/s"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(utf8FromGbk(downloadProgressText(c.counts)), c.utf8);
  }

  // DownloadProgress puts the same text, in GBK, into the status label; FakeControls records it
  // for reading back.
  FakeControls controls;
  DownloadProgress(controls, cases[0].counts);
  EXPECT_EQ(controls.text(Control::StatusLabel), gbkFromUtf8(cases[0].utf8));
}

// Below one whole millisecond the result is 10, the value the resume row above uses; from 1 ms up
// it is the whole milliseconds.
TEST(DownloadProgressText, ElapsedIsNeverZero) {
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(elapsedMillis(start, start), 10);
  EXPECT_EQ(elapsedMillis(start, start + 999us), 10);
  EXPECT_EQ(elapsedMillis(start, start + 1ms), 1);
  EXPECT_EQ(elapsedMillis(start, start + 250ms), 250);
}

// Range is added only when resume is true, even at offset 0. It has no space after its colon, and
// the block ends without a final CRLF.
TEST(DownloadHeaders, TheBlockByteForByteWithAndWithoutResume) {
  const std::string base =
      "Accept: */*\r\nAccept-Language: zh-cn\r\nAccept-Encoding: gzip, deflate\r\n"
      "User-Agent: Mozilla/4.0(compatible; MSIE 6.0; Windows NT 5.0; MyIE2; .NET CLR 1.1.4322)";
  EXPECT_EQ(downloadHeaders(false, 0), base);
  EXPECT_EQ(downloadHeaders(false, 1000), base);
  EXPECT_EQ(downloadHeaders(true, 1000), base + "\r\nRange:bytes=1000-");
  EXPECT_EQ(downloadHeaders(true, 0), base + "\r\nRange:bytes=0-");
}

// ---- The download against a loopback server ----------------------------------------------

std::string readFile(const fs::path& p) {
  // The whole file is read in binary, so CRLF pairs and zero bytes come back unchanged.
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeFile(const fs::path& p, std::string_view bytes) {
  // The file is overwritten in binary, so a test can set exact contents, such as a partial file of
  // a chosen length.
  std::ofstream(p, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string patterned(std::size_t size) {
  // Byte i is 'a' + (i*7 mod 26): a, h, o, and so on. It repeats every 26 bytes, so a chunk put in
  // the wrong place or left out changes the file.
  std::string s(size, '\0');
  for (std::size_t i = 0; i < size; ++i) s[i] = static_cast<char>('a' + i * 7 % 26);
  return s;
}

class DownloaderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The path includes the process id and the test name, so parallel runs and separate tests
    // never share a directory. Leftovers from an earlier run are removed first.
    dir = fs::temp_directory_path() /
          ("pinlan-download-" + std::to_string(test::processId()) + "-" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }

  // Each request points at the fixture's server and stores into dir as Pinlanv.1.7.exe. Its
  // callback appends every count to steps under the mutex.
  DownloadRequest request(std::string_view path) {
    return {.url = server.url(path),
            .directory = dir,
            .fileName = "Pinlanv.1.7.exe",
            .progress = [this](const DownloadCounts& c) {
              std::lock_guard lock(mutex);
              steps.push_back(c);
            }};
  }
  fs::path target() const { return dir / "Pinlanv.1.7.exe"; }
  // The success tests find no .part file left at the end, while failures leave it in place; the
  // file name alone always marks a finished download.
  fs::path partial() const { return dir / "Pinlanv.1.7.exe.part"; }
  // Order is unspecified; the callers only compare against one name or none.
  std::vector<std::string> entries() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
    return names;
  }

  // Each test gets its own loopback server, and routes are set per test.
  test::LoopbackServer server;
  FakeControls controls;
  fs::path dir;
  std::mutex mutex;
  std::vector<DownloadCounts> steps;
};

TEST_F(DownloaderTest, SendsTheBlockAndNoCacheLinesWithOneAgent) {
  server.route("/plain", [](const LoopbackRequest&, LoopbackConnection& c) {
    c.send(httpResponse(200, "new"));
  });
  server.route("/ranged", [](const LoopbackRequest&, LoopbackConnection& c) {
    c.send(httpResponse(206, "w"));
  });
  // A first, non-resumed download. Its request must carry no Range line.
  ASSERT_EQ(Downloader(request("/plain"), controls), DownloadResult::ok);
  // A resume at offset 2 on top of "ne". The 206 answer "w" completes the file as "new", which
  // also proves the existing bytes were kept.
  writeFile(partial(), "ne");
  DownloadRequest resumed = request("/ranged");
  resumed.resume = true;
  resumed.resumeOffset = 2;
  ASSERT_EQ(Downloader(resumed, controls), DownloadResult::ok);
  EXPECT_EQ(readFile(target()), "new");

  // The server kept both requests in order, so the second is the resumed one.
  const auto seen = server.requests();
  ASSERT_EQ(seen.size(), 2u);
  for (std::size_t i = 0; i < seen.size(); ++i) {
    std::vector<std::string> lines;
    // Host carries the test server's port and Cookie depends on stored cookies, so both are left
    // out. Sorting makes the comparison ignore line order.
    for (std::string& line : seen[i].headerLines())
      if (!line.starts_with("Host: ") && !line.starts_with("Cookie: ")) lines.push_back(line);
    std::sort(lines.begin(), lines.end());
    std::vector<std::string> expected = {
        "Accept: */*",
        "Accept-Encoding: gzip, deflate",
        "Accept-Language: zh-cn",
        "Cache-Control: no-cache",
        "Pragma: no-cache",
        "User-Agent: Mozilla/4.0(compatible; MSIE 6.0; Windows NT 5.0; MyIE2; .NET CLR 1.1.4322)"};
    // Only the resumed request carries Range, written without a space as downloadHeaders builds
    // it.
    if (i == 1) expected.push_back("Range:bytes=2-");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(lines, expected) << "request " << i;
    EXPECT_EQ(seen[i].method, "GET");
  }
}

TEST_F(DownloaderTest, WritesChunksOfAtMost10240WithProgressAndReplacesAnOldFile) {
  const std::string body = patterned(25000);
  server.route("/new.exe", [&](const LoopbackRequest&, LoopbackConnection& c) {
    c.send(httpResponse(200, body));
  });
  // The old file is longer than the new body. An exact match afterwards shows the target was
  // replaced, not overwritten in place with its tail kept.
  writeFile(target(), std::string(30000, 'x'));
  ASSERT_EQ(Downloader(request("/new.exe"), controls), DownloadResult::ok);
  EXPECT_EQ(readFile(target()), body);
  EXPECT_EQ(entries(), std::vector<std::string>{"Pinlanv.1.7.exe"});
  EXPECT_TRUE(controls.messages().empty());

  // 25000 bytes in chunks of at most 10240 need at least three: 10240, 10240 and 4520.
  ASSERT_GE(steps.size(), 3u);
  std::int64_t before = 0;
  // Without a resume, received equals position. Each step must move forward by at most one chunk,
  // and the last step must reach the full size.
  for (const DownloadCounts& s : steps) {
    EXPECT_EQ(s.total, 25000);
    EXPECT_GT(s.position, before);
    EXPECT_LE(s.position - before, 10240);
    EXPECT_EQ(s.received, s.position);
    EXPECT_GT(s.elapsed, 0);
    before = s.position;
  }
  EXPECT_EQ(before, 25000);
}

// gzip of 40 times "#!/bin/sh\nexit 0\n" (680 bytes).
const std::string gzipped(
    "\x1f\x8b\x08\x00\x00\x00\x00\x00\x02\xff\x53\x56\xd4\x4f\xca\xcc\xd3\x2f\xce\xe0\x4a\xad"
    "\xc8\x2c\x51\x30\xe0\x52\x1e\x15\x18\x15\x18\x7c\x02\x00\xd0\x8e\x73\xdb\xa8\x02\x00\x00",
    44);

// The answer is gzip-encoded; the stored file must be the decoded 680 bytes, not what came over
// the wire.
TEST_F(DownloaderTest, ACompressedAnswerIsStoredDecoded) {
  server.route("/new.exe", [&](const LoopbackRequest&, LoopbackConnection& c) {
    c.send(httpResponse(200, gzipped, "Content-Encoding: gzip\r\n"));
  });
  ASSERT_EQ(Downloader(request("/new.exe"), controls), DownloadResult::ok);
  std::string expected;
  for (int i = 0; i < 40; ++i) expected += "#!/bin/sh\nexit 0\n";
  EXPECT_EQ(readFile(target()), expected);
}

TEST_F(DownloaderTest, ResumeCutsThePartialFileToTheOffsetAndAppends) {
  const std::string body = patterned(12000);
  server.route("/new.exe", [&](const LoopbackRequest& r, LoopbackConnection& c) {
    const std::string range = r.header("Range");
    // stoul stops at the "-", so "bytes=1000-" gives 1000, and the answer is the body from that
    // byte on.
    const std::size_t from = std::stoul(range.substr(range.find('=') + 1));
    c.send(httpResponse(206, body.substr(from)));
  });
  // Bytes past the offset are not the server's: they must not survive.
  writeFile(partial(), body.substr(0, 1000) + "garbage");
  // The partial file holds the first 1000 bytes plus 7 more. The download must cut it back to 1000
  // before appending.
  DownloadRequest r = request("/new.exe");
  r.resume = true;
  r.resumeOffset = 1000;
  ASSERT_EQ(Downloader(r, controls), DownloadResult::ok);
  EXPECT_EQ(readFile(target()), body);
  EXPECT_FALSE(fs::exists(partial()));
  ASSERT_FALSE(steps.empty());
  // total counts only this answer's bytes: 12000 - 1000 = 11000. position is counted from the
  // file's start, so it ends at 12000.
  EXPECT_EQ(steps.front().total, 11000);
  EXPECT_EQ(steps.back().position, 12000);
  for (const DownloadCounts& s : steps) EXPECT_EQ(s.received, s.position - 1000);
}

// One failure row: the server's behaviour, the resume settings, the partial file before and after,
// the result, and the single message expected.
struct FailureCase {
  const char* what;
  std::function<void(const LoopbackRequest&, LoopbackConnection&)> route;
  bool resume;
  std::int64_t offset;
  std::string partialBefore;  // the partial file's content before; empty = none
  DownloadResult result;
  const char* message;        // UTF-8; titled "信息"
  std::string partialAfter;   // empty = no partial file afterwards
  // Rows that leave this out use the real cap; two rows lower it, to 5 and 500 bytes.
  std::int64_t maxBytes = kMaxDownloadBytes;
};

TEST_F(DownloaderTest, FailuresNameThemselvesAndLeaveNothingUnderTheTargetName) {
  // In the row with a cap of 5, the 2 resumed bytes plus the 4-byte answer make 6. The download is
  // refused, and "ne" is kept for a later resume.
  const std::vector<FailureCase> cases = {
      {"404 page",
       [](const LoopbackRequest&, LoopbackConnection& c) {
         c.send(httpResponse(404, "<html>404 Not Found</html>"));
       },
       false, 0, "", DownloadResult::urlNotOpened, "不能打开该URL!", ""},
      {"the whole file where a range was asked",
       [](const LoopbackRequest&, LoopbackConnection& c) { c.send(httpResponse(200, "whole")); },
       true, 2, "wh", DownloadResult::urlNotOpened, "不能打开该URL!", "wh"},
      {"body cut off before its length",
       [](const LoopbackRequest&, LoopbackConnection& c) {
         // The answer announces 1000 bytes, sends 500, then closes. This is a read error, and the
         // 500 bytes stay in the partial file.
         c.send("HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n\r\n" + std::string(500, 'z'));
         c.close();
       },
       false, 0, "", DownloadResult::readError, "读文件出错!", std::string(500, 'z')},
      {"resume without the bytes before the offset",
       [](const LoopbackRequest&, LoopbackConnection& c) { c.send(httpResponse(206, "rest")); },
       true, 100, "only ten b", DownloadResult::fileNotOpened, "不能打开本地的文件!", "only ten b"},
      {"resume with no partial file",
       [](const LoopbackRequest&, LoopbackConnection& c) { c.send(httpResponse(206, "rest")); },
       true, 100, "", DownloadResult::fileNotOpened, "不能打开本地的文件!", ""},
      // No length: a whole program cannot be told from a cut one, and an endless answer would
      // fill the disk. The stream stops once the client leaves (the count only bounds the test).
      {"an endless answer without a length",
       [](const LoopbackRequest&, LoopbackConnection& c) {
         // send reports false once the client has gone. The loop stops there, or after 64 MiB at
         // most.
         bool sending = c.send("HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n");
         for (int i = 0; sending && i < 64 * 1024; ++i) sending = c.send(std::string(1024, 'e'));
         c.close();
       },
       false, 0, "", DownloadResult::urlNotOpened, "不能打开该URL!", ""},
      // Refused as the headers arrive: no body byte ever comes to decide on.
      {"a length past the cap",
       [](const LoopbackRequest&, LoopbackConnection& c) {
         // Only the headers are sent. The hold keeps the connection open, so refusing the download
         // cannot come from the connection ending.
         if (c.send("HTTP/1.1 200 OK\r\nContent-Length: " +
                    std::to_string(kMaxDownloadBytes + 1) + "\r\n\r\n"))
           c.hold(20s);
       },
       false, 0, "", DownloadResult::urlNotOpened, "不能打开该URL!", ""},
      {"a length past the cap with the resumed bytes",
       [](const LoopbackRequest&, LoopbackConnection& c) { c.send(httpResponse(206, "rest")); },
       true, 2, "ne", DownloadResult::urlNotOpened, "不能打开该URL!", "ne", 5},
      {"a body that decodes past the cap",
       [](const LoopbackRequest&, LoopbackConnection& c) {
         // With the cap at 500, the 680 decoded bytes pass it. This is a read error, and no
         // partial file is left.
         c.send(httpResponse(200, gzipped, "Content-Encoding: gzip\r\n"));
       },
       false, 0, "", DownloadResult::readError, "读文件出错!", "", 500},
  };
  for (const FailureCase& c : cases) {
    SCOPED_TRACE(c.what);
    // Each row starts from its own partial file, or from none, whatever the previous row left.
    fs::remove(partial());
    if (!c.partialBefore.empty()) writeFile(partial(), c.partialBefore);
    server.route("/new.exe", c.route);
    // A fresh FakeControls for each row, so exactly one message is counted per case.
    FakeControls shown;
    DownloadRequest r = request("/new.exe");
    r.resume = c.resume;
    r.resumeOffset = c.offset;
    r.maxBytes = c.maxBytes;
    EXPECT_EQ(Downloader(r, shown), c.result);
    const auto messages = shown.messages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(utf8FromGbk(messages[0].message), c.message);
    EXPECT_EQ(utf8FromGbk(messages[0].title), "信息");
    // No failure may leave a file under the target name.
    EXPECT_FALSE(fs::exists(target()));
    if (c.partialAfter.empty()) {
      EXPECT_FALSE(fs::exists(partial()));
    } else {
      EXPECT_EQ(readFile(partial()), c.partialAfter);
    }
  }
}

TEST_F(DownloaderTest, NoServerAndNoDirectoryAreTheirOwnFailures) {
  server.route("/new.exe", [](const LoopbackRequest&, LoopbackConnection& c) {
    c.send(httpResponse(200, "new"));
  });
  DownloadRequest refused = request("/new.exe");
  // A loopback port that nothing listens on, so the connection itself is refused.
  refused.url = "http://127.0.0.1:" + std::to_string(test::closedLoopbackPort()) + "/new.exe";
  EXPECT_EQ(Downloader(refused, controls), DownloadResult::urlNotOpened);

  DownloadRequest nowhere = request("/new.exe");
  // The directory is not created for the download; its absence is a local-file failure.
  nowhere.directory = dir / "missing";
  EXPECT_EQ(Downloader(nowhere, controls), DownloadResult::fileNotOpened);

  const auto messages = controls.messages();
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_EQ(utf8FromGbk(messages[0].message), "不能打开该URL!");
  EXPECT_EQ(utf8FromGbk(messages[1].message), "不能打开本地的文件!");
  // Neither failure wrote anything into dir.
  EXPECT_TRUE(entries().empty());
}

TEST_F(DownloaderTest, ASilentServerTimesOutAndACancelEndsWithoutMessage) {
  // Long enough that a download whose time-out or cancel does not work gets the whole answer.
  server.route("/stall.exe", [](const LoopbackRequest&, LoopbackConnection& c) {
    // Half the announced length is sent, then the server waits up to 20 seconds before the rest.
    c.send("HTTP/1.1 200 OK\r\nContent-Length: 20000\r\n\r\n" + std::string(10000, 's'));
    if (c.hold(20s)) c.send(std::string(10000, 's'));
  });
  DownloadRequest stalled = request("/stall.exe");
  // With a one-second time-out, the silence ends the read. The 10000 bytes already received stay
  // in the partial file.
  stalled.timeoutSeconds = 1;
  EXPECT_EQ(Downloader(stalled, controls), DownloadResult::readError);
  ASSERT_EQ(controls.messages().size(), 1u);
  EXPECT_EQ(utf8FromGbk(controls.messages()[0].message), "读文件出错!");
  EXPECT_EQ(readFile(partial()), std::string(10000, 's'));

  std::atomic<bool> cancel{false};
  DownloadRequest cancelled = request("/stall.exe");
  cancelled.cancel = &cancel;
  // The first progress call sets the flag, so the cancel comes partway through the answer.
  cancelled.progress = [&cancel](const DownloadCounts&) { cancel = true; };
  EXPECT_EQ(Downloader(cancelled, controls), DownloadResult::cancelled);
  // Still only the time-out's message: a cancel adds none.
  EXPECT_EQ(controls.messages().size(), 1u);
  EXPECT_FALSE(fs::exists(target()));
}

}  // namespace
}  // namespace pinlan
