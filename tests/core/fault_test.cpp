// Bad networks and bad answers, end to end against the stand-in's fault switches: every case
// ends with the message the user is owed (or none), no hang, and nothing already held lost.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "client/categories.h"
#include "client/encoding.h"
#include "client/http_client.h"
#include "core/search.h"
#include "present/steps.h"
#include "support/fake_controls.h"
#include "support/loopback_server.h"
#include "support/standin_session.h"
#include "core/category_load.h"

namespace pinlan {
namespace {

using test::FakeControls;

using test::countOf;

// Builds on StandinSessionTest, which supplies session, controls, standin, pagePath and search;
// the 2-second time-out keeps the "stall" and "delay" faults from holding a test long.
struct Faults : test::StandinSessionTest {
  void SetUp() override {
    StandinSessionTest::SetUp();
    session->requestTimeoutSeconds = 2;
  }

  // Every read of SearchState goes through state.with, as the session's own code does.
  std::size_t itemCount() {
    return session->state.with([](SearchState& s) { return s.items.size(); });
  }
  std::size_t badgeCount() {
    return session->state.with([](SearchState& s) { return s.badges.size(); });
  }
  bool pageWritten() { return std::filesystem::exists(pagePath); }
  // Exactly one message, the nothing-found text, and the category list enabled again, so a failed
  // search leaves the window usable.
  void expectNothingFound() {
    const auto msgs = controls.messages();
    ASSERT_EQ(msgs.size(), 1u);
    EXPECT_EQ(msgs[0].message, gbkFromUtf8("没有找到您需要的宝贝"));
    EXPECT_TRUE(controls.isEnabled(Control::categoryList));
  }
};

TEST_F(Faults, GatewayFaultsEndInNothingFoundAndKeepTheShownPage) {
  search(gbkFromUtf8("话费充值"));  // a good page first: it must survive what follows
  ASSERT_GT(itemCount(), 0u);
  // Items and page-file bytes are taken from the good search, to compare against after each fault.
  const auto items = session->state.with([](SearchState& s) { return s.items; });
  std::ifstream first(pagePath, std::ios::binary);
  const std::string page((std::istreambuf_iterator<char>(first)), {});

  for (const char* fault : {"refuse", "error_signature", "error_timestamp", "malformed",
                            "truncate_body", "http500", "empty", "stall"}) {
    SCOPED_TRACE(fault);
    // Resetting to "none" first switches off the previous round's fault before the next one is set
    // on the item-search method alone.
    ASSERT_TRUE(standin->fault("none"));
    ASSERT_TRUE(standin->fault(fault, "", "taobao.taobaoke.items.get"));
    FakeControls fresh;  // count this fault's messages alone
    // A separate Session over the same endpoints, with the same short time-out and default steps,
    // so this round starts from nothing left behind by earlier ones.
    Session s(fresh, session->endpoints);
    s.requestTimeoutSeconds = 2;
    installDefaultSteps(s);
    // The good items are put into the new session so the check after the search can prove a failed
    // fetch leaves them untouched.
    s.state.with([&](SearchState& st) { st.items = items; });
    fresh.setText(Control::keywordBox, gbkFromUtf8("话费充值"));
    startSearch(s);
    // waitIdle blocks until the search job has ended; checking before it would race the job.
    s.jobs.waitIdle();
    const auto msgs = fresh.messages();
    ASSERT_EQ(msgs.size(), 1u);
    EXPECT_EQ(msgs[0].message, gbkFromUtf8("没有找到您需要的宝贝"));
    EXPECT_TRUE(fresh.isEnabled(Control::categoryList));
    EXPECT_EQ(s.state.with([](SearchState& st) { return st.items; }), items);
    std::ifstream again(pagePath, std::ios::binary);
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(again)), {}), page);
  }
}

TEST_F(Faults, AnswerWithinTheTimeOutIsKeptOneAfterItIsCut) {
  // A 1-second delay under a 3-second time-out must still give items and no message; below, a
  // 5-second delay under a 1-second time-out must give nothing-found.
  ASSERT_TRUE(standin->fault("delay", "1", "taobao.taobaoke.items.get"));
  session->requestTimeoutSeconds = 3;
  search(gbkFromUtf8("话费充值"));
  EXPECT_GT(itemCount(), 0u);
  EXPECT_TRUE(controls.messages().empty());

  ASSERT_TRUE(standin->fault("delay", "5", "taobao.taobaoke.items.get"));
  session->requestTimeoutSeconds = 1;
  search(gbkFromUtf8("话费充值"));
  expectNothingFound();
}

TEST_F(Faults, CharactersGbkLacksBecomeQuestionMarks) {
  ASSERT_TRUE(standin->fault("gbk_lacking"));
  search(gbkFromUtf8("话费充值"));
  ASSERT_GT(itemCount(), 0u);
  // Each title must hold a '?', the mark ConvertEncoding leaves where GBK has no character.
  session->state.with([](SearchState& s) {
    for (const auto& item : s.items) EXPECT_NE(item.title.find('?'), Text::npos) << item.title;
  });
  EXPECT_TRUE(controls.messages().empty());
  EXPECT_TRUE(pageWritten());
}

TEST_F(Faults, HugeAnswerStillLoads) {
  ASSERT_TRUE(standin->fault("huge", "", "taobao.taobaoke.items.get"));
  // Twenty thousand sellers would make the credit lookup the test; the parse is what is asked.
  session->steps.lookupCredit = nullptr;
  // An empty keyword still searches; only the parse of the large answer is under test.
  search("");
  EXPECT_GT(itemCount(), 10000u);
  EXPECT_TRUE(controls.messages().empty());
}

TEST_F(Faults, AnAnswerPastTheSizeCapIsAFailedFetch) {
  search(gbkFromUtf8("话费充值"));
  // The page store holds GBK; converting back to UTF-8 gives bytes close to what the gateway
  // sends, to serve again from a local server.
  const Bytes answer = ConvertEncoding(
      session->state.with([](SearchState& st) { return st.pageStore.at(0); }), "GBK", "UTF-8");
  ASSERT_GT(answer.size(), 1000u);
  // The same answer, padded with blanks after its last tag to the cap and one byte past it.
  std::string body;
  test::LoopbackServer gateway;
  gateway.route("/router/rest", [&body](const test::LoopbackRequest&, test::LoopbackConnection& c) {
    c.send(test::httpResponse(200, body));
  });
  for (const std::size_t size : {kMaxAnswerBytes, kMaxAnswerBytes + 1}) {
    SCOPED_TRACE(size);
    // For an answer of, say, 1500 bytes this adds kMaxAnswerBytes - 1500 spaces in the first round
    // and one more in the second, so the two bodies differ only by the byte that crosses the cap.
    body = answer + std::string(size - answer.size(), ' ');
    FakeControls fresh;
    // onServer points the whole session at the local LoopbackServer, whose single route answers
    // with the padded body.
    Session s(fresh, Endpoints::onServer(gateway.url("")));
    installDefaultSteps(s);
    s.steps.lookupCredit = nullptr;
    fresh.setText(Control::keywordBox, gbkFromUtf8("话费充值"));
    startSearch(s);
    s.jobs.waitIdle();
    const std::size_t items = s.state.with([](SearchState& st) { return st.items.size(); });
    if (size == kMaxAnswerBytes) {
      EXPECT_GT(items, 0u);
      EXPECT_TRUE(fresh.messages().empty());
    } else {
      EXPECT_EQ(items, 0u);
      const auto msgs = fresh.messages();
      ASSERT_EQ(msgs.size(), 1u);
      EXPECT_EQ(msgs[0].message, gbkFromUtf8("没有找到您需要的宝贝"));
    }
  }
}

TEST_F(Faults, FailingCreditLookupShowsThePageWithoutBadges) {
  for (const char* fault : {"refuse", "http500", "malformed"}) {
    SCOPED_TRACE(fault);
    ASSERT_TRUE(standin->fault("none"));
    ASSERT_TRUE(standin->fault(fault, "", "taobao.users.get"));
    // The page file is removed first, so pageWritten proves this round wrote it.
    std::filesystem::remove(pagePath);
    search(gbkFromUtf8("话费充值"));
    EXPECT_GT(itemCount(), 0u);
    EXPECT_EQ(badgeCount(), 0u);
    EXPECT_TRUE(pageWritten());
    EXPECT_TRUE(controls.isEnabled(Control::nextPageButton));
  }
  EXPECT_TRUE(controls.messages().empty());
}

TEST_F(Faults, FailedCategoryLoadLeavesAnEmptyListAndSearchesWork) {
  ASSERT_TRUE(standin->fault("refuse", "", "taobao.itemcats.get"));
  loadCategories(*session, 0, 0);
  EXPECT_TRUE(controls.items(Control::categoryList).empty());
  // No top categories are kept from the failed load, yet the search after it still finds items.
  EXPECT_TRUE(session->state.with([](SearchState& s) { return s.topCategoryIds.empty(); }));
  search(gbkFromUtf8("话费充值"));
  EXPECT_GT(itemCount(), 0u);
}

TEST_F(Faults, GatewayDownEndsQuickly) {
  // An address nothing answers on in this test; both a search and a category load go to it, and
  // expectNothingFound still asks for exactly one message, so the failed category load adds none.
  Session down(controls, Endpoints::onServer("http://127.0.0.1:1"));
  installDefaultSteps(down);
  controls.setText(Control::keywordBox, "x");
  startSearch(down);
  loadCategories(down, 0, 0);
  down.jobs.waitIdle();
  expectNothingFound();
}

TEST_F(Faults, OddKeywordsAreSentAndSignedAsTyped) {
  // Markup, percent, plus, quote and control characters, padded past 1000 bytes, so any escaping
  // or signing that treats such bytes differently from the gateway shows up as a failed check in
  // the log.
  Text keyword = gbkFromUtf8("中文&=%+\"'<>") + "\x01\x1F\t";
  while (keyword.size() < 1000) keyword += gbkFromUtf8("话费") + "a b";
  search(keyword);
  const std::string log = standin->log();
  // The standin log records for each request whether its signature and timestamp checked out; no
  // false entry means every request was signed over the bytes actually sent.
  EXPECT_EQ(countOf(log, "\"signature_ok\": false"), 0);
  EXPECT_EQ(countOf(log, "\"timestamp_ok\": false"), 0);
}

}  // namespace
}  // namespace pinlan
