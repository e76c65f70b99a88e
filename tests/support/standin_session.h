// A test fixture with the whole program logic wired to a stand-in: the test program's shared
// stand-in (reset before each test, so no fault or log entry of one test reaches the next),
// in-memory controls, a fresh TMPDIR for the result page, and a session with the real steps
// installed.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "core/search.h"
#include "present/steps.h"
#include "support/fake_controls.h"
#include "support/page_file.h"
#include "support/standin_process.h"
#include "support/temp_dir.h"

namespace pinlan::test {

class StandinSessionTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { standin = &StandinProcess::shared(); }
  static void TearDownTestSuite() { standin = nullptr; }

  void SetUp() override {
    ASSERT_TRUE(standin->running());
    ASSERT_TRUE(standin->reset());
    tmpDir = std::make_unique<ScopedTempDir>("session");
    tmp = tmpDir->path();
    pagePath = pageFile();
    session = std::make_unique<Session>(controls, Endpoints::onServer(standin->baseUrl()));
    installDefaultSteps(*session);
  }
  void TearDown() override {
    if (session) session->jobs.waitIdle();
    session.reset();
    tmpDir.reset();
  }

  // Types `keyword`, presses Enter and waits for everything it set off.
  void search(const Text& keyword) {
    controls.setText(Control::keywordBox, keyword);
    startSearch(*session);
    session->jobs.waitIdle();
  }
  void settle() { session->jobs.waitIdle(); }

  static inline StandinProcess* standin = nullptr;
  FakeControls controls;
  std::unique_ptr<ScopedTempDir> tmpDir;
  std::filesystem::path tmp;
  std::filesystem::path pagePath;  // where the result page is written
  std::unique_ptr<Session> session;
};

// How often `needle` occurs in `haystack` (the stand-in's JSON log, mostly).
inline int countOf(const std::string& haystack, const std::string& needle) {
  int n = 0;
  for (auto p = haystack.find(needle); p != std::string::npos; p = haystack.find(needle, p + 1)) ++n;
  return n;
}

}  // namespace pinlan::test
