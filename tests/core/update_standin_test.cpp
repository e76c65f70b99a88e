// The whole self-update against the platform stand-in: the notice check, the question, the
// download into a fresh program directory, the record of the old executable, the start of the
// new one and the close.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "client/encoding.h"
#include "client/http_client.h"
#include "support/fake_controls.h"
#include "support/loopback_server.h"
#include "support/platform/file_mode.h"
#include "support/standin_process.h"
#include "support/standin_session.h"
#include "update/download_progress.h"
#include "update/downloader.h"
#include "update/start_program.h"
#include "update/notice.h"
#include "update/update_flow.h"

namespace pinlan {
namespace {

using namespace std::chrono_literals;
using test::FakeControls;
using test::StandinProcess;
namespace fs = std::filesystem;

// FakeHost reports this as the running executable, and the success test expects exactly this text
// to be recorded as the old one.
constexpr const char* kRunningName = "Pinlan";

std::string readFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  // Reads the whole file as raw bytes; a file that cannot be opened gives an empty string.
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

int countOf(const std::string& haystack, const std::string& needle) {
  int n = 0;
  // Each search starts one byte past the last hit, so overlapping occurrences are counted too.
  for (auto p = haystack.find(needle); p != std::string::npos; p = haystack.find(needle, p + 1)) ++n;
  return n;
}

// The running program as the update sees it, recording every call.
class FakeHost : public UpdateHost {
 public:
  explicit FakeHost(fs::path dir) : dir_(std::move(dir)) {}

  bool answerYes = true;
  bool startWorks = true;
  bool replaces = true;  // false: an installed copy
  Text runningName = kRunningName;  // GBK, as the program gives it

  fs::path programDirectory() override { return dir_; }
  bool replacesItself() override { return replaces; }
  Text runningExecutableName() override { return runningName; }
  // Returns true every time and keeps every name, including the empty one that takes a record back
  // after a failed start.
  bool recordOldExecutable(const Text& name) override {
    std::lock_guard lock(mutex_);
    records_.push_back(name);
    return true;
  }
  bool startProgram(const fs::path& file) override {
    {
      std::lock_guard lock(mutex_);
      starts_.push_back(file);
    }
    // The stand-in's new version is a shell script: it is started only where that is a program
    // (the start itself is tested on every system with a real program, StartProgram.*).
    return startWorks && (!test::kRunsShellScripts || pinlan::startProgram(file));
  }
  void closeMainWindow() override {
    std::lock_guard lock(mutex_);
    ++closes_;
  }
  // The update runs on a job thread while the test reads from its own, so each hook takes the lock
  // before it stores anything.
  bool askYesNo(const Text& message, const Text& title) override {
    std::lock_guard lock(mutex_);
    questions_.push_back({message, title});
    return answerYes;
  }

  std::vector<test::ShownMessage> questions() {
    std::lock_guard lock(mutex_);
    return questions_;
  }
  std::vector<Text> records() {
    std::lock_guard lock(mutex_);
    return records_;
  }
  std::vector<fs::path> starts() {
    std::lock_guard lock(mutex_);
    return starts_;
  }
  int closes() {
    std::lock_guard lock(mutex_);
    return closes_;
  }

 private:
  fs::path dir_;
  // Guards all four records and the close count; the getters return copies under the lock, so the
  // test never reads a list while the job thread is adding to it.
  std::mutex mutex_;
  std::vector<test::ShownMessage> questions_;
  std::vector<Text> records_;
  std::vector<fs::path> starts_;
  int closes_ = 0;
};

class UpdateStandin : public test::StandinSessionTest {
 protected:
  void SetUp() override {
    StandinSessionTest::SetUp();
    // A fresh, empty directory for each test, so entries() sees only what the update wrote into
    // it.
    programDir = tmp / "program";
    fs::create_directories(programDir);
    host = std::make_unique<FakeHost>(programDir);
  }

  // The check as the program runs it: on a job thread of its own.
  UpdateOutcome check() {
    UpdateOutcome outcome = UpdateOutcome::noUpdate;
    session->jobs.start([this, &outcome] {
      outcome = UpdateChecker(session->endpoints, session->controls, *host);
    });
    // outcome is captured by reference, so it may be read only after waitIdle, once the job has
    // finished writing it.
    session->jobs.waitIdle();
    return outcome;
  }

  std::vector<std::string> entries() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(programDir))
      names.push_back(e.path().filename().string());
    return names;
  }
  // One log entry with this path stands for one request for the new program.
  int downloads() { return countOf(standin->log(), "\"path\": \"/pinlan.exe\""); }

  fs::path programDir;
  std::unique_ptr<FakeHost> host;
};

// Polls every 20 ms until done() is true, and returns false once the limit has passed; a limit of
// 10s allows about 500 polls.
bool waitFor(const std::function<bool()>& done, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(20ms);
  }
  return true;
}

TEST_F(UpdateStandin, YesDownloadsRecordsStartsTheNewVersionAndCloses) {
  const fs::path marker = programDir / "new-version-ran";
  ASSERT_TRUE(standin->fault("notice_version", "1.7"));
  if (test::kRunsShellScripts) {
    ASSERT_TRUE(standin->fault("marker", marker.string()));
  }
  const std::string published = standin->get("/pinlan.exe").body;
  ASSERT_GT(published.size(), 20480u) << "too short to show progress more than once";

  EXPECT_EQ(check(), UpdateOutcome::started);

  const auto questions = host->questions();
  ASSERT_EQ(questions.size(), 1u);
  EXPECT_EQ(utf8FromGbk(questions[0].message), "发现新版本是否更新");
  EXPECT_EQ(utf8FromGbk(questions[0].title), "更新提示：");
  // The name is built from the announced version, 1.7, between Pinlanv. and .exe.
  const fs::path target = programDir / "Pinlanv.1.7.exe";
  EXPECT_EQ(readFile(target), published);
  EXPECT_EQ(host->records(), std::vector<Text>{kRunningName});
  EXPECT_EQ(host->starts(), std::vector<fs::path>{target});
  EXPECT_EQ(host->closes(), 1);
  EXPECT_TRUE(controls.messages().empty());

  // The label ends on the last progress text: the whole size, all of it done.
  EXPECT_TRUE(controls.isShown(Control::StatusLabel));
  const auto n = static_cast<std::int64_t>(published.size());
  // The text a finished download would show, with n of n bytes done.
  const std::string whole = utf8FromGbk(downloadProgressText({n, n, 10, 0}));
  const std::string label = utf8FromGbk(controls.text(Control::StatusLabel));
  // Only the part before the speed field is compared, because the speed depends on timing; the
  // label must still end in its unit.
  EXPECT_EQ(label.substr(0, label.find("速度:")), whole.substr(0, whole.find("速度:")));
  EXPECT_TRUE(label.ends_with("KB/s")) << label;

  if (test::kRunsShellScripts) {
    ASSERT_TRUE(waitFor([&] { return fs::exists(marker) && !readFile(marker).empty(); }, 10s))
        << "the new version was not started";
    EXPECT_EQ(readFile(marker), "pinlan update ran\n");
  }
  if (test::kHasModeBits) {
    // 0100 is the owner's execute bit.
    EXPECT_NE(test::modeBits(target) & 0100u, 0u) << "executable by its owner";
  }
  // The marker counts only where the script ran; no partial file may be left behind.
  EXPECT_EQ(entries().size(), test::kRunsShellScripts ? 2u : 1u) << "only the new version (and its marker)";
}

// The status label as a list of everything it was set to.
class LabelRecorder : public FakeControls {
 public:
  // Keeps every value set on the status label, then passes it on so the base class still tracks
  // the text and the shown state.
  void setText(Control c, const Text& value) override {
    if (c == Control::StatusLabel) {
      std::lock_guard lock(mutex_);
      labels_.push_back(value);
    }
    FakeControls::setText(c, value);
  }
  std::vector<Text> labels() {
    std::lock_guard lock(mutex_);
    return labels_;
  }

 private:
  std::mutex mutex_;
  std::vector<Text> labels_;
};

// An installed copy belongs to the package manager: it says once that a new version is there
// and leaves the rest to it.
TEST_F(UpdateStandin, AnInstalledCopyOnlySaysSoOnTheStatusLabel) {
  ASSERT_TRUE(standin->fault("notice_version", "1.7"));
  host->replaces = false;
  LabelRecorder label;
  UpdateOutcome outcome = UpdateOutcome::noUpdate;
  session->jobs.start([&] { outcome = UpdateChecker(session->endpoints, label, *host); });
  session->jobs.waitIdle();

  // announced means no question was asked and nothing was downloaded, recorded, started or closed,
  // as the checks below confirm.
  EXPECT_EQ(outcome, UpdateOutcome::announced);
  const std::vector<Text> labels = label.labels();
  ASSERT_EQ(labels.size(), 1u);
  const std::string shown = utf8FromGbk(labels[0]);
  EXPECT_NE(shown.find("1.7"), std::string::npos) << shown;
  EXPECT_NE(shown.find("软件包管理器"), std::string::npos) << shown;
  EXPECT_TRUE(label.isShown(Control::StatusLabel));
  EXPECT_TRUE(label.messages().empty());
  EXPECT_TRUE(host->questions().empty());
  EXPECT_EQ(downloads(), 0);
  EXPECT_TRUE(host->records().empty());
  EXPECT_TRUE(host->starts().empty());
  EXPECT_EQ(host->closes(), 0);
  EXPECT_TRUE(entries().empty());

  // Our own version announced: nothing to tell.
  ASSERT_TRUE(standin->fault("notice_version", std::string(ownVersion)));
  session->jobs.start([&] { outcome = UpdateChecker(session->endpoints, label, *host); });
  session->jobs.waitIdle();
  EXPECT_EQ(outcome, UpdateOutcome::noUpdate);
  // The second check added nothing to the label, so its history still holds only the first
  // announcement.
  EXPECT_EQ(label.labels().size(), 1u);
}

TEST_F(UpdateStandin, NoLeavesEverythingAsItWas) {
  ASSERT_TRUE(standin->fault("notice_version", "1.7"));
  host->answerYes = false;
  EXPECT_EQ(check(), UpdateOutcome::declined);
  EXPECT_EQ(host->questions().size(), 1u);
  EXPECT_EQ(downloads(), 0);
  // The label never appeared, so no download progress was shown.
  EXPECT_FALSE(controls.isShown(Control::StatusLabel));
  EXPECT_TRUE(host->records().empty());
  EXPECT_TRUE(host->starts().empty());
  EXPECT_EQ(host->closes(), 0);
  EXPECT_TRUE(entries().empty());
}

TEST_F(UpdateStandin, NothingIsAskedWithoutAUsableNewVersion) {
  struct Case {
    const char* what;
    const char* fault;
    const char* value;
  };
  for (const Case& c : {Case{"our own version", nullptr, nullptr},
                        Case{"no announcement on the page", "notice_missing_markers", ""},
                        Case{"a version leaving the directory", "notice_version", "../1.7"}}) {
    SCOPED_TRACE(c.what);
    // Resetting clears the faults left by the last case and its log, so each case counts exactly
    // one read of the notice page.
    ASSERT_TRUE(standin->reset());
    if (c.fault) {
      ASSERT_TRUE(standin->fault(c.fault, c.value));
    }
    EXPECT_EQ(check(), UpdateOutcome::noUpdate);
    EXPECT_EQ(countOf(standin->log(), "\"path\": \"/notice.html\""), 1) << "the page was read";
  }
  // An unreachable notice page is no announcement either.
  session = std::make_unique<Session>(
      controls, Endpoints::onServer("http://127.0.0.1:" + std::to_string(test::closedLoopbackPort())));
  EXPECT_EQ(check(), UpdateOutcome::noUpdate);

  EXPECT_TRUE(host->questions().empty());
  EXPECT_EQ(downloads(), 0);
  EXPECT_TRUE(controls.messages().empty());
  EXPECT_TRUE(entries().empty());
}

TEST_F(UpdateStandin, ANoticePagePastTheSizeCapAnnouncesNothing) {
  ASSERT_TRUE(standin->fault("notice_version", "1.7"));
  const std::string page = standin->get("/notice.html").body;
  std::string served;
  test::LoopbackServer site;
  site.route("/notice.html", [&served](const test::LoopbackRequest&, test::LoopbackConnection& c) {
    c.send(test::httpResponse(200, served));
  });
  session = std::make_unique<Session>(controls, Endpoints::onServer(site.url("")));
  host->answerYes = false;
  // At the cap the announcement is read and the question asked; one byte past, nothing is.
  served = page + std::string(kMaxAnswerBytes - page.size(), ' ');
  EXPECT_EQ(check(), UpdateOutcome::declined);
  served += ' ';
  EXPECT_EQ(check(), UpdateOutcome::noUpdate);
  // Only the check at the cap got as far as the question.
  EXPECT_EQ(host->questions().size(), 1u);
}

TEST_F(UpdateStandin, AFailedDownloadStartsNothingAndRecordsNothing) {
  struct Case {
    const char* fault;
    const char* message;
  };
  for (const Case& c : {Case{"download_404", "不能打开该URL!"}, Case{"download_cut", "读文件出错!"}}) {
    SCOPED_TRACE(c.fault);
    ASSERT_TRUE(standin->reset());
    ASSERT_TRUE(standin->fault("notice_version", "1.7"));
    ASSERT_TRUE(standin->fault(c.fault));
    FakeControls shown;
    // A new FakeControls for each case, so the message count and the label state belong to that
    // case alone.
    session = std::make_unique<Session>(shown, Endpoints::onServer(standin->baseUrl()));
    EXPECT_EQ(check(), UpdateOutcome::downloadFailed);
    EXPECT_EQ(downloads(), 1);
    const auto messages = shown.messages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(utf8FromGbk(messages[0].message), c.message);
    EXPECT_EQ(utf8FromGbk(messages[0].title), "信息");
    EXPECT_TRUE(shown.isShown(Control::StatusLabel));
    EXPECT_TRUE(entries().empty()) << "neither the target nor a partial file";
    // The session is destroyed while shown, which it was built on, still exists.
    session.reset();
  }
  EXPECT_TRUE(host->records().empty());
  EXPECT_TRUE(host->starts().empty());
  EXPECT_EQ(host->closes(), 0);
}

TEST_F(UpdateStandin, ANewVersionThatWillNotStartKeepsTheOldOneAndItsRecordClear) {
  ASSERT_TRUE(standin->fault("notice_version", "1.7"));
  host->startWorks = false;
  EXPECT_EQ(check(), UpdateOutcome::startFailed);
  // Recorded before the start (the new version reads it at once), then taken back: the old
  // program must not delete itself at its next start.
  EXPECT_EQ(host->records(), (std::vector<Text>{kRunningName, ""}));
  EXPECT_EQ(host->closes(), 0);
  const auto messages = controls.messages();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(utf8FromGbk(messages[0].message), "不能打开本地的文件!");
}

TEST_F(UpdateStandin, TheRunningNameIsComparedWithTheNewFileInOneEncoding) {
  // The new file takes the running program's own (Chinese) name: it is the new program now, and
  // recording it would have the next start delete it.
  const Text version = gbkFromUtf8("1.7正式版");
  // The new file's name now equals the running name, so nothing may be recorded.
  host->runningName = updateFileName(version);
  EXPECT_EQ(runUpdate(session->endpoints, session->controls, *host, version),
            UpdateOutcome::started);
  EXPECT_TRUE(host->records().empty());
  // The version was given in GBK but the path is written in UTF-8, so the name on disk has been
  // converted from GBK.
  const fs::path target = programDir / fs::path(u8"Pinlanv.1.7正式版.exe");
  EXPECT_EQ(host->starts(), std::vector<fs::path>{target});
  EXPECT_TRUE(fs::exists(target));

  // Another Chinese name is the old program, recorded as the program gives it (GBK).
  host->runningName = gbkFromUtf8("品览.exe");
  EXPECT_EQ(runUpdate(session->endpoints, session->controls, *host, version),
            UpdateOutcome::started);
  // The records persist across both runs; the first run added nothing, so this name is the only
  // entry.
  EXPECT_EQ(host->records(), std::vector<Text>{gbkFromUtf8("品览.exe")});
}

TEST_F(UpdateStandin, ResumeAsksFromTheOffsetAndAppends) {
  const std::string published = standin->get("/pinlan.exe").body;
  ASSERT_GT(published.size(), 1000u);
  const Text name = updateFileName("1.7");
  // The first 1000 bytes of the published file, stored under the partial name that Downloader
  // continues from.
  std::ofstream(partialFilePath(programDir, name), std::ios::binary).write(published.data(), 1000);

  std::vector<DownloadCounts> steps;
  const DownloadRequest request{.url = session->endpoints.downloadUrl,
                                .directory = programDir,
                                .fileName = name,
                                .progress = [&](const DownloadCounts& c) { steps.push_back(c); },
                                .resumeOffset = 1000,
                                .resume = true};
  ASSERT_EQ(Downloader(request, controls), DownloadResult::ok);
  EXPECT_EQ(readFile(programDir / name), published);
  // Once the download succeeds, only the final name remains in the directory.
  EXPECT_EQ(entries(), std::vector<std::string>{name});
  EXPECT_EQ(countOf(standin->log(), "\"Range\": \"bytes=1000-\""), 1);
  ASSERT_FALSE(steps.empty());
  // total counts only the bytes still to come, while position counts from the start of the file.
  // For a 5000-byte file: total 4000, last position 5000, received 4000.
  EXPECT_EQ(steps.front().total, static_cast<std::int64_t>(published.size()) - 1000);
  EXPECT_GT(steps.front().position, 1000);
  EXPECT_EQ(steps.back().position, static_cast<std::int64_t>(published.size()));
  EXPECT_EQ(steps.back().received, static_cast<std::int64_t>(published.size()) - 1000);
}

}  // namespace
}  // namespace pinlan
