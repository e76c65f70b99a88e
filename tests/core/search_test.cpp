// The search: what it reads from the controls, what it sends, what it keeps.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <future>
#include <mutex>
#include <optional>
#include <thread>

#include "client/encoding.h"
#include "client/item_list.h"
#include "client/option_tables.h"
#include "core/search.h"
#include "present/credit_badges.h"
#include "present/result_page.h"
#include "support/fake_controls.h"
#include "support/page_file.h"
#include "support/loopback_server.h"
#include "support/temp_dir.h"
#include "core/newest_gate.h"
#include "core/item_parse.h"

namespace pinlan {
namespace {

using test::FakeControls;
using test::LoopbackServer;

struct SearchFixture : ::testing::Test {
  FakeControls controls;
  Session session{controls, Endpoints::onServer("http://127.0.0.1:9")};
};

struct ControlsCase : SearchFixture {
  // Selections by index, as the user leaves them.
  void choose(Control box, int index) { controls.select(box, index); }
};

TEST_F(ControlsCase, AllBoxesAtItemZeroSendNoFilter) {
  const SearchQuery q = readSearchControls(session);
  const SearchFilters& f = q.filters;
  EXPECT_FALSE(f.area || f.cid || f.startPrice || f.endPrice || f.startCredit || f.endCredit ||
               f.sort);
  EXPECT_EQ(q.keyword, "");
}

TEST_F(ControlsCase, InvertedPriceRangeIsPutRightOnScreen) {
  choose(Control::minPriceBox, 4);  // "100"
  choose(Control::maxPriceBox, 0);  // no limit
  const SearchQuery q = readSearchControls(session);
  EXPECT_EQ(controls.selection(Control::minPriceBox), 0);
  EXPECT_EQ(controls.selection(Control::maxPriceBox), 4);
  EXPECT_EQ(q.filters.startPrice, Text("0"));
  EXPECT_EQ(q.filters.endPrice, Text("100"));
}

TEST_F(ControlsCase, CreditRanges) {
  choose(Control::maxCreditBox, 8);  // three diamonds, minimum left open
  SearchQuery q = readSearchControls(session);
  EXPECT_EQ(q.filters.startCredit, Text(""));
  EXPECT_EQ(q.filters.endCredit, Text("3diamond"));

  choose(Control::minCreditBox, 12);  // above the maximum: the two are exchanged
  q = readSearchControls(session);
  EXPECT_EQ(controls.selection(Control::minCreditBox), 8);
  EXPECT_EQ(controls.selection(Control::maxCreditBox), 12);
  EXPECT_EQ(q.filters.startCredit, Text("3diamond"));
  EXPECT_EQ(q.filters.endCredit, Text("2crown"));

  choose(Control::minCreditBox, 12);  // equal bounds are both sent
  q = readSearchControls(session);
  EXPECT_EQ(q.filters.startCredit, q.filters.endCredit);
}

TEST_F(ControlsCase, SubCategoryTakesItsCidAndDropsTheArea) {
  session.state.with([](SearchState& s) {
    s.topCategoryIds = {"16", "30"};
    s.subCategoryIds = {"1601", "1602"};
  });
  controls.setItems(Control::categoryList, {"a", "b"});
  controls.setItems(Control::subCategoryBox, {"a-sub", "x", "y"});
  choose(Control::categoryList, 0);
  choose(Control::subCategoryBox, 2);
  choose(Control::areaBox, 5);
  SearchQuery q = readSearchControls(session);
  EXPECT_EQ(q.filters.cid, Text("1602"));
  EXPECT_FALSE(q.filters.area);

  choose(Control::subCategoryBox, 0);  // the heading stands for the top-level category
  q = readSearchControls(session);
  EXPECT_EQ(q.filters.cid, Text("16"));
  EXPECT_EQ(q.filters.area, AreaTable()[5].value);
}

TEST_F(ControlsCase, NewCategoryReloadsItsSubCategoriesUntilTheFlagIsCleared) {
  std::atomic<int> loads{0};
  std::atomic<long> parent{-1};
  session.steps.loadCategories = [&](Session&, long p, std::uint64_t) {
    parent = p;
    ++loads;
  };
  const Text label = gbkFromUtf8("手机");
  controls.setItems(Control::categoryList, {label});
  session.state.with([](SearchState& s) {
    s.topCategoryIds = {"1512"};
    s.subCategoryIds = {"old"};
    s.newCategoryFlag = true;
  });
  controls.setItems(Control::subCategoryBox, {"stale"});
  readSearchControls(session);
  session.jobs.waitIdle();
  EXPECT_EQ(loads, 1);
  EXPECT_EQ(parent, 1512);
  EXPECT_EQ(controls.items(Control::subCategoryBox),
            std::vector<Text>{label + gbkFromUtf8("-子分类")});
  EXPECT_TRUE(session.state.with([](SearchState& s) { return s.subCategoryIds.empty(); }));

  session.state.with([](SearchState& s) { s.newCategoryFlag = false; });
  readSearchControls(session);
  session.jobs.waitIdle();
  EXPECT_EQ(loads, 1);
}

// A gateway that answers every request with a fixed UTF-8 body and remembers what it was asked.
struct GatewayFixture : SearchFixture {
  LoopbackServer server;
  std::mutex mutex;
  std::vector<std::pair<Bytes, std::uint64_t>> parsed;

  void SetUp() override {
    session.endpoints = Endpoints::onServer(server.url(""));
    server.route("/router/rest", [](const test::LoopbackRequest&, test::LoopbackConnection& c) {
      c.send(test::httpResponse(200, "<r>\xE4\xB8\xAD\xF0\x9F\x98\x80</r>"));
    });
    session.steps.parseItems = [this](Session&, const Bytes& answer, std::uint64_t serial) {
      std::lock_guard lock(mutex);
      parsed.emplace_back(answer, serial);
    };
  }
};

TEST_F(GatewayFixture, SearchFetchesConvertsStoresAndHandsOn) {
  session.state.with([](SearchState& s) { s.pageNumber = 3; });
  controls.setText(Control::keywordBox, gbkFromUtf8(" 话费 "));
  startSearch(session);
  session.jobs.waitIdle();

  ASSERT_EQ(server.requests().size(), 1u);
  const std::string target = server.requests()[0].target;
  // A new query starts at page 1 whatever page was shown before.
  EXPECT_NE(target.find("&page_no=1&"), std::string::npos) << target;
  EXPECT_NE(target.find("&keyword=%E8%AF%9D%E8%B4%B9&"), std::string::npos) << target;
  EXPECT_NE(target.find("&timestamp="), std::string::npos);
  EXPECT_EQ(target.find(' '), std::string::npos);  // the date/time space travels as %20

  const Bytes want = "<r>\xD6\xD0?</r>";  // GBK, the emoji GBK lacks as "?"
  ASSERT_EQ(parsed.size(), 1u);
  EXPECT_EQ(parsed[0].first, want);
  EXPECT_EQ(session.state.with([](SearchState& s) { return s.pageStore; }),
            std::vector<Bytes>{want});
  // Under way until the parse (a stand-in here that does not finish it) gives the list back.
  EXPECT_FALSE(controls.isEnabled(Control::categoryList));
}

TEST_F(GatewayFixture, StaleSearchStoresAndShowsNothing) {
  const std::uint64_t older = session.state.with([](SearchState& s) {
    s.pageNumber = 1;
    return ++s.searchSerial;
  });
  session.state.with([](SearchState& s) { ++s.searchSerial; });  // a newer search has begun
  runSearch(session, older);
  EXPECT_TRUE(parsed.empty());
  EXPECT_TRUE(session.state.with([](SearchState& s) { return s.pageStore.empty(); }));
  // Overtaken before it began: it does not take the list from the user.
  EXPECT_TRUE(controls.isEnabled(Control::categoryList));
}

TEST_F(GatewayFixture, StoreKeepsPageNAtPositionN) {
  // Paging on: page 2 is fetched without emptying the store; a page already held is not added.
  session.state.with([](SearchState& s) { s.pageNumber = 1; });
  runSearch(session, session.state.with([](SearchState& s) { return ++s.searchSerial; }));
  session.state.with([](SearchState& s) { s.pageNumber = 2; });
  runSearch(session, session.state.with([](SearchState& s) { return ++s.searchSerial; }));
  session.state.with([](SearchState& s) { s.pageNumber = 1; });
  runSearch(session, session.state.with([](SearchState& s) { return ++s.searchSerial; }));
  EXPECT_EQ(session.state.with([](SearchState& s) { return s.pageStore.size(); }), 2u);
}

TEST_F(GatewayFixture, CategoryClickClearsKeywordAndSearchesPageOne) {
  controls.setText(Control::keywordBox, "old");
  controls.setItems(Control::subCategoryBox, {"heading", "x"});
  controls.select(Control::subCategoryBox, 1);
  onCategorySelected(session);
  session.jobs.waitIdle();
  EXPECT_EQ(controls.text(Control::keywordBox), "");
  EXPECT_EQ(controls.selection(Control::subCategoryBox), 0);
  session.state.with([](SearchState& s) {
    EXPECT_TRUE(s.newCategoryFlag);
    EXPECT_EQ(s.pageNumber, 1);
    EXPECT_EQ(s.pageStore.size(), 1u);
  });
}

TEST_F(GatewayFixture, OverlappingSearchesAndCategoryClicksLeaveOneConsistentStore) {
  // Run under ThreadSanitizer this shows the shared state is only touched under its lock.
  session.steps.loadCategories = [](Session& s, long, std::uint64_t) {
    s.state.with([](SearchState& st) { st.subCategoryIds.push_back("1"); });
  };
  session.state.with([](SearchState& s) { s.topCategoryIds = {"7"}; });
  controls.setItems(Control::categoryList, {"c"});
  for (int i = 0; i < 12; ++i) {
    if (i % 3 == 0) onCategorySelected(session); else startSearch(session);
  }
  session.jobs.waitIdle();
  session.state.with([](SearchState& s) {
    EXPECT_LE(s.pageStore.size(), 1u);
    EXPECT_EQ(s.searchSerial, 12u);
  });
  std::lock_guard lock(mutex);
  // The newest search always gets through.
  EXPECT_TRUE(std::any_of(parsed.begin(), parsed.end(), [](const auto& p) { return p.second == 12u; }));
}

// The newest-search gate: whatever an overtaken search still gets to, it changes nothing.
struct Overtaken : SearchFixture {
  const test::ScopedTempDir tmp{"overtaken"};
  const std::vector<ItemRecord> shownItems{ItemRecord{"http://c/1", "1", "a", "shop", "", "9", "t"}};
  std::atomic<int> lookups{0};

  void SetUp() override {
    session.steps.lookupCredit = [this](Session&, std::uint64_t) { ++lookups; };
    session.state.with([&](SearchState& s) { s.items = shownItems; });
    controls.enable(Control::categoryList, false);  // taken by the search under way
  }
  // An older search numbered, then a newer one that moved to page 5, as a search begun between
  // the older one's fetch and its parse leaves things.
  std::uint64_t olderThenNewer() {
    const std::uint64_t older = beginSearch(session, [](SearchState& s) { s.pageNumber = 1; });
    beginSearch(session, [](SearchState& s) { s.pageNumber = 5; });
    return older;
  }
  void expectNothingChanged() {
    EXPECT_TRUE(controls.messages().empty());
    EXPECT_TRUE(controls.navigations().empty());
    EXPECT_FALSE(controls.isEnabled(Control::categoryList));
    EXPECT_EQ(lookups, 0);
    session.state.with([&](SearchState& s) {
      EXPECT_EQ(s.pageNumber, 5);
      EXPECT_EQ(s.items, shownItems);
      EXPECT_EQ(s.itemsSerial, 0u);
    });
  }
};

TEST_F(Overtaken, FailedParseShowsNoBoxAndLeavesTheNewerPageNumber) {
  parseItemList(session, "", olderThenNewer());
  expectNothingChanged();
}

TEST_F(Overtaken, ParseWithItemsTakesNothingAndStartsNoLookup) {
  parseItemList(session,
                "<r><taobaoke_items><i><nick>other</nick></i></taobaoke_items></r>",
                olderThenNewer());
  session.jobs.waitIdle();
  expectNothingChanged();
}

// The lookup follows the parse on the search's own job thread, once the gate is let go (the real
// lookup takes the gate itself, so one run inside the parse's effect would never end); a parse
// on any other thread (the UI thread showing a stored page) must not wait for the network.
TEST_F(SearchFixture, TheLookupFollowsTheParseOnItsJobThreadAndElsewhereOnANewOne) {
  const Bytes answer = "<r><taobaoke_items><i><nick>other</nick></i></taobaoke_items></r>";
  struct Seen {
    std::thread::id thread;
    bool gateFree = false;
    bool itemsTaken = false;
  };
  std::mutex mutex;
  std::optional<Seen> seen;
  session.steps.lookupCredit = [&](Session& s, std::uint64_t serial) {
    // Asked from a thread of its own: whether this thread still holds the gate. Nothing else
    // takes it here once the parse is done, except, on the test's thread, a parse still leaving
    // its effect, so that case does not look.
    Seen here{std::this_thread::get_id(), false, false};
    here.gateFree = std::async(std::launch::async, [&s] {
                      if (!s.newestGate.try_lock()) return false;
                      s.newestGate.unlock();
                      return true;
                    }).get();
    here.itemsTaken = s.state.with([&](SearchState& st) { return st.itemsSerial == serial; });
    std::lock_guard lock(mutex);
    seen = here;
  };
  for (const bool fromJob : {true, false}) {
    SCOPED_TRACE(fromJob ? "parse on a job" : "parse on the test's thread");
    seen.reset();
    const std::uint64_t serial = beginSearch(session, [](SearchState&) {});
    std::thread::id parseThread;
    if (fromJob) {
      session.jobs.start([&] {
        parseThread = std::this_thread::get_id();
        parseItemList(session, answer, serial);
      });
    } else {
      parseThread = std::this_thread::get_id();
      parseItemList(session, answer, serial);
    }
    session.jobs.waitIdle();
    std::lock_guard lock(mutex);
    ASSERT_TRUE(seen.has_value());
    EXPECT_EQ(seen->thread == parseThread, fromJob);
    if (fromJob) {
      EXPECT_TRUE(seen->gateFree);
    }
    EXPECT_TRUE(seen->itemsTaken);
  }
}

TEST_F(Overtaken, PageBuildWritesAndShowsNothing) {
  const std::uint64_t older = olderThenNewer();
  session.state.with([&](SearchState& s) { s.itemsSerial = older; });
  buildResultPage(session, older);
  EXPECT_TRUE(controls.navigations().empty());
  EXPECT_FALSE(controls.isEnabled(Control::categoryList));
  EXPECT_FALSE(std::filesystem::exists(test::pageFile()));
}

// Effects on one thread, new searches on another: within an effect its search stays the newest,
// so a box or a page step issued there can never land after a newer search began.
TEST_F(Overtaken, EffectsAndNewSearchesNeverInterleave) {
  std::atomic<bool> stop{false};
  std::thread starter([&] {
    while (!stop) beginSearch(session, [](SearchState& s) { s.pageNumber = 5; });
  });
  for (int i = 0; i < 500; ++i) {
    const std::uint64_t serial = session.state.with([](SearchState& s) { return s.searchSerial; });
    whenNewest(session, serial, [&] {
      // Within the effect the search stays the newest, however long the effect takes.
      std::this_thread::yield();
      EXPECT_EQ(session.state.with([](SearchState& s) { return s.searchSerial; }), serial);
    });
  }
  stop = true;
  starter.join();
}

// The credit lookup asks only for sellers it has.
struct CreditLookup : GatewayFixture {
  const test::ScopedTempDir tmp{"credit"};
  std::atomic<int> builds{0};
  void SetUp() override {
    GatewayFixture::SetUp();
    session.steps.buildPage = [this](Session&, std::uint64_t) { ++builds; };
    controls.enable(Control::nextPageButton, false);
  }
  std::uint64_t holdItems(std::vector<ItemRecord> items) {
    return session.state.with([&](SearchState& s) {
      s.items = std::move(items);
      s.itemsSerial = ++s.searchSerial;
      return s.itemsSerial;
    });
  }
};

TEST_F(CreditLookup, NoSellersSendsNothingButStillBuildsAndGivesTheButtonBack) {
  lookupSellerCredit(session, holdItems({}));
  EXPECT_TRUE(server.requests().empty());
  EXPECT_EQ(builds, 1);
  EXPECT_TRUE(controls.isEnabled(Control::nextPageButton));
}

TEST_F(CreditLookup, OvertakenBeforeItBeganSendsNothingAndChangesNothing) {
  const std::uint64_t serial = holdItems({ItemRecord{"", "", "", "shop", "", "", ""}});
  beginSearch(session, [](SearchState&) {});
  lookupSellerCredit(session, serial);
  EXPECT_TRUE(server.requests().empty());
  EXPECT_EQ(builds, 0);
  EXPECT_FALSE(controls.isEnabled(Control::nextPageButton));
}

}  // namespace
}  // namespace pinlan
