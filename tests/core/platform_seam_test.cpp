// The search flow on a platform client of the test's own: what it asks the client, what it shows
// of the answers, the switch between platforms, the tao password and the current-mode cells.
#include <gtest/gtest.h>

#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <thread>

#include "client/encoding.h"
#include "core/category_load.h"
#include "core/filter_boxes.h"
#include "core/platform_choice.h"
#include "core/search.h"
#include "core/tao_password.h"
#include "present/handlers.h"
#include "present/page_links.h"
#include "present/result_page.h"
#include "present/steps.h"
#include "support/fake_controls.h"
#include "support/temp_dir.h"

namespace pinlan {
namespace {

using test::FakeControls;

// A platform that answers from its fields and records what it was asked. A gate, when closed,
// holds every fetch until it is opened, so a test can act while an exchange is under way.
class FakeClient : public PlatformClient {
 public:
  // Canned results that the overrides below hand back as they stand. A test sets them before it
  // acts, and may change them between steps to tell one fetch's answer from the next.
  Bytes answer = "answer";
  ItemsReading reading;
  std::vector<Category> categories;
  std::vector<Text> decorations;
  TaoPassword password;
  bool byCredit = false;

  // The query is recorded before the gate. A test holding the gate closed can therefore already
  // see what was asked while the fetch is still waiting to return `answer`.
  Bytes fetchItems(const ExchangeContext& exchange, const SearchQuery& query) const override {
    record([&] {
      exchanges.push_back(exchange);
      queries.push_back(query);
    });
    pass();
    return answer;
  }
  // Reading is not gated, so only fetches can be held. The bytes recorded here are the ones a
  // search hands over, whether freshly fetched or taken from the page store.
  ItemsReading readItems(const Bytes& a) const override {
    record([&] { reads.push_back(a); });
    return reading;
  }
  // Gated like fetchItems and counted by the same arrival counter. A category load and a search
  // fetch therefore add to the same total that waitForFetches waits on.
  std::vector<Category> fetchCategories(const ExchangeContext& exchange, long parent) const override {
    record([&] {
      exchanges.push_back(exchange);
      parents.push_back(parent);
    });
    pass();
    return categories;
  }
  // Records the exact items the search asked to decorate, so a test can compare them with the list
  // that readItems gave.
  std::vector<Text> decorate(const ExchangeContext&, const std::vector<ItemRecord>& items) const override {
    record([&] { decorated.push_back(items); });
    return decorations;
  }
  // False unless a test sets it, so the fixture's platform is one without a credit filter, and
  // starting on it turns the credit boxes off.
  bool filtersByCredit() const override { return byCredit; }
  TaoPassword taoPassword(const ExchangeContext&, const Text& link) const override {
    record([&] { links.push_back(link); });
    return password;
  }

  // Only lowers the flag. No notify is needed, because waiters in pass only ever wait for the gate
  // to become open.
  void close() {
    std::lock_guard lock(mutex_);
    open_ = false;
  }
  // The flag is set under the lock and the notify comes after it is released. Every fetch held in
  // pass then wakes and returns.
  void open() {
    {
      std::lock_guard lock(mutex_);
      open_ = true;
    }
    changed_.notify_all();
  }
  // Until `n` fetches have reached the gate.
  void waitForFetches(int n) {
    // arrived_ counts every fetch since construction, including those that went straight through
    // an open gate. So after one finished search, a second search held at the gate makes the count
    // 2.
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return arrived_ >= n; });
  }
  // Runs f under the same mutex the overrides record under. The recorded vectors are read while no
  // fetch is appending to them. An ASSERT inside f leaves only the lambda.
  template <typename F>
  auto seen(F&& f) const {
    std::lock_guard lock(mutex_);
    return f();
  }

  // Mutable because the const overrides append to them. Tests read them through seen.
  mutable std::vector<ExchangeContext> exchanges;
  mutable std::vector<SearchQuery> queries;
  mutable std::vector<Bytes> reads;
  mutable std::vector<long> parents;
  mutable std::vector<std::vector<ItemRecord>> decorated;
  mutable std::vector<Text> links;

 private:
  // Holds the mutex only while f appends, so recording never waits on the gate.
  template <typename F>
  void record(F&& f) const {
    std::lock_guard lock(mutex_);
    f();
  }
  // Arrival is counted and announced before waiting. waitForFetches can therefore see a held
  // fetch. Waiting releases the mutex, so open, close and seen still run while a fetch is held.
  void pass() const {
    std::unique_lock lock(mutex_);
    ++arrived_;
    changed_.notify_all();
    changed_.wait(lock, [&] { return open_; });
  }
  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  // Never reset, so waits are given as running totals rather than per-step counts.
  mutable int arrived_ = 0;
  // Starts open so fetches pass unless a test closes the gate. It is only changed through close
  // and open, and pass reads it under the mutex.
  bool open_ = true;
};

ItemRecord currentItem(const std::string& n) {
  ItemRecord item;
  item.click_url = "https://uland.example/coupon?id=" + n;
  item.commission = "1.5" + n;
  item.item_location = gbkFromUtf8("杭州");
  item.pic_url = "https://img.example/i" + n + ".jpg";
  item.price = "9.9";
  item.title = gbkFromUtf8("商品") + n;
  item.item_id = "id" + n;
  item.shop_title = gbkFromUtf8("小铺") + n;
  item.shop_type = gbkFromUtf8("天猫");
  item.share_link = "https://s.example/share?id=" + n;
  return item;
}

// Each test starts on the fake client with its own gateway URL. The page build is replaced by a
// recorder, so the tests check that a page is asked for, not what it holds.
struct SeamFixture : ::testing::Test {
  FakeControls controls;
  Session session{controls, Endpoints::onServer("http://127.0.0.1:9")};
  std::shared_ptr<FakeClient> client = std::make_shared<FakeClient>();
  std::mutex mutex;
  // Serials of every page build asked for, appended under mutex. Tests count them only after the
  // jobs have gone idle.
  std::vector<std::uint64_t> builds;

  // The buildPage replacement comes after the default steps are installed, so it is the one the
  // session keeps.
  void SetUp() override {
    installDefaultSteps(session);
    // The page's own rules are the result page tests'; here, that it is asked for.
    session.steps.buildPage = [this](Session&, std::uint64_t serial) {
      std::lock_guard lock(mutex);
      builds.push_back(serial);
    };
    // Seven is checked as the exchange's timeoutSeconds, showing that the session's value reaches
    // the client.
    session.requestTimeoutSeconds = 7;
    // The fake client does not filter by credit, so every test here starts with both credit boxes
    // off.
    startOnPlatform(session, {client, "https://gw.example/router/rest"});
  }
  // The gate is opened before waiting, because a fetch still held at a closed gate would keep
  // waitIdle from returning.
  void TearDown() override {
    client->open();
    session.jobs.waitIdle();
  }
  // Waits for the jobs so each assertion after a search sees the finished search, with its state,
  // messages and builds.
  void search(const Text& keyword) {
    controls.setText(Control::keywordBox, keyword);
    startSearch(session);
    session.jobs.waitIdle();
  }
  // Copied out under the state's lock, so the comparison does not race a job still writing.
  std::vector<ItemRecord> itemsHeld() {
    return session.state.with([](SearchState& s) { return s.items; });
  }
};

// One search makes one query for page 1 through the session's exchange. It reads the fetched bytes
// once, decorates the items read, and keeps items, badges and raw answer. It builds one page and
// shows no message.
TEST_F(SeamFixture, ASearchGoesThroughTheClientInUseWithTheSessionsExchange) {
  client->reading.items = std::vector<ItemRecord>{currentItem("1"), currentItem("2")};
  client->decorations = {"mark"};
  search(gbkFromUtf8("话费"));

  client->seen([&] {
    ASSERT_EQ(client->queries.size(), 1u);
    EXPECT_EQ(client->queries[0].keyword, gbkFromUtf8("话费"));
    EXPECT_EQ(client->queries[0].pageNumber, 1);
    ASSERT_EQ(client->exchanges.size(), 1u);
    EXPECT_EQ(client->exchanges[0].gatewayUrl, "https://gw.example/router/rest");
    EXPECT_EQ(client->exchanges[0].timeoutSeconds, 7);
    // The exchange carries the session's own cancel flag by address, so cancelling the session's
    // requests reaches a fetch under way.
    EXPECT_EQ(client->exchanges[0].cancel, &session.cancelRequests);
    EXPECT_EQ(client->reads, std::vector<Bytes>{"answer"});
    // The decoration is asked for the items read, and the page built with what it gave.
    ASSERT_EQ(client->decorated.size(), 1u);
    EXPECT_EQ(client->decorated[0], *client->reading.items);
  });
  EXPECT_EQ(itemsHeld(), *client->reading.items);
  EXPECT_EQ(session.state.with([](SearchState& s) { return s.badges; }), std::vector<Text>{"mark"});
  // The raw answer is kept, not the items, so paging back can run readItems on it again.
  EXPECT_EQ(session.state.with([](SearchState& s) { return s.pageStore; }),
            std::vector<Bytes>{"answer"});
  EXPECT_EQ(builds.size(), 1u);
  EXPECT_TRUE(controls.messages().empty());
}

// Three pages are shown but only two are fetched. Going back to page 1 reads the stored "answer"
// bytes a third time instead of asking the client.
TEST_F(SeamFixture, PagingBackReadsTheStoredAnswerAgainWithoutAFetch) {
  client->reading.items = std::vector<ItemRecord>{currentItem("1")};
  search("a");
  client->answer = "page two";
  onNextPage(session);
  session.jobs.waitIdle();
  onPrevPage(session);
  session.jobs.waitIdle();
  client->seen([&] {
    EXPECT_EQ(client->queries.size(), 2u);
    EXPECT_EQ(client->reads, (std::vector<Bytes>{"answer", "page two", "answer"}));
  });
}

// A reason the platform gives is the message; without one the designed "nothing found" stays.
TEST_F(SeamFixture, NoListShowsThePlatformsProblemElseNothingFound) {
  // Each row pairs the problem the platform reports with the message expected. An empty problem
  // yields the designed "nothing found" text.
  const struct {
    const char* problem;
    const char* shown;
  } rows[] = {
      {"开放平台返回错误：pid不正确 (15)", "开放平台返回错误：pid不正确 (15)"},
      {"无法连接开放平台网关", "无法连接开放平台网关"},
      {"", "没有找到您需要的宝贝"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.shown);
    // Cleared per row so the count of one message holds for this row's search alone.
    controls.forgetRecorded();
    // No items and a problem text is how a failed reading comes back. The empty row converts to
    // empty text.
    client->reading = {std::nullopt, gbkFromUtf8(row.problem)};
    search("a");
    const std::vector<test::ShownMessage> shown = controls.messages();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].message, gbkFromUtf8(row.shown));
    EXPECT_EQ(shown[0].title, gbkFromUtf8("信息"));
    // The rest of the failure as ever: the page number steps back, the list is given back.
    EXPECT_EQ(session.state.with([](SearchState& s) { return s.pageNumber; }), 0);
    EXPECT_TRUE(controls.isEnabled(Control::categoryList));
  }
  // Checked once after all three rows: no failed reading leads to a page build.
  EXPECT_TRUE(builds.empty());
}

// loadCategories is called on the test's own thread. The list shows names in the order given, the
// ids are kept in the same order, and the client is asked for parent 0.
TEST_F(SeamFixture, CategoriesComeFromTheClientInUse) {
  client->categories = {{"16", gbkFromUtf8("女装")}, {"30", gbkFromUtf8("男装")}};
  loadCategories(session, 0, 0);
  EXPECT_EQ(controls.items(Control::categoryList),
            (std::vector<Text>{gbkFromUtf8("女装"), gbkFromUtf8("男装")}));
  EXPECT_EQ(session.state.with([](SearchState& s) { return s.topCategoryIds; }),
            (std::vector<Text>{"16", "30"}));
  client->seen([&] { EXPECT_EQ(client->parents, std::vector<long>{0}); });
}

// The fixture's client has no credit filter, so its boxes are off with the shared tip. A second
// session on the designed platform shows that such a start leaves a chosen selection of 3 and an
// empty tip alone.
TEST_F(SeamFixture, StartOnAPlatformWithoutCreditFilterTurnsTheCreditBoxesOffAndSaysWhy) {
  for (const Control box : {Control::minCreditBox, Control::maxCreditBox}) {
    EXPECT_FALSE(controls.isEnabled(box));
    EXPECT_EQ(controls.toolTip(box), creditFilterOffTip());
  }
  // The designed platform leaves the window as it is.
  FakeControls other;
  Session designed(other, Endpoints::onServer("http://127.0.0.1:9"));
  other.select(Control::minCreditBox, 3);
  // Passing no credentials picks the designed platform, which filters by credit, as the next test
  // checks.
  startOnPlatform(designed, platformFor(std::nullopt, designed.endpoints));
  EXPECT_TRUE(other.isEnabled(Control::minCreditBox));
  EXPECT_EQ(other.selection(Control::minCreditBox), 3);
  EXPECT_EQ(other.toolTip(Control::minCreditBox), "");
}

// Even with a different current gateway set, the designed platform keeps the designed gatewayUrl.
TEST_F(SeamFixture, TheDesignedPlatformAnswersOnTheDesignedGatewayWithoutCredentials) {
  Endpoints e = Endpoints::onServer("http://127.0.0.1:9");
  e.currentGatewayUrl = "https://current.example/router/rest";
  const PlatformInUse designed = platformFor(std::nullopt, e);
  EXPECT_TRUE(designed.client->filtersByCredit());
  EXPECT_EQ(designed.gatewayUrl, e.gatewayUrl);
}

// Without the variable, the current gateway is the public https one or the test server's with
// "/router/rest" appended. With the variable set, both gateway URLs take its value.
TEST(Endpoints, TheCurrentGatewayIsHttpsUnlessTheEnvironmentNamesOne) {
  EXPECT_EQ(Endpoints::defaults().currentGatewayUrl, "https://eco.taobao.com/router/rest");
  EXPECT_EQ(Endpoints::onServer("http://127.0.0.1:5").currentGatewayUrl,
            "http://127.0.0.1:5/router/rest");
  const char* old = std::getenv("PINLAN_GATEWAY_URL");
  // Copied into a string, because the pointer getenv returns may be overwritten by a later change
  // to the environment.
  const std::optional<std::string> saved = old ? std::optional<std::string>(old) : std::nullopt;
  test::setVariable("PINLAN_GATEWAY_URL", "http://127.0.0.1:7/router/rest");
  const Endpoints e = Endpoints::fromEnvironment();
  // Restored right after reading, before any expectation, so the rest of the run sees the
  // environment unchanged.
  if (saved) test::setVariable("PINLAN_GATEWAY_URL", saved->c_str()); else test::unsetVariable("PINLAN_GATEWAY_URL");
  EXPECT_EQ(e.gatewayUrl, "http://127.0.0.1:7/router/rest");
  EXPECT_EQ(e.currentGatewayUrl, "http://127.0.0.1:7/router/rest");
}

// The switch: a search under way for the old platform shows nothing, its answers are not kept
// for paging, and the lists and boxes follow the new platform.
TEST_F(SeamFixture, SwitchingOvertakesTheSearchUnderWayAndReloadsTheCategories) {
  // Seeds a finished search and marks lists and ids with "old" values. A reload after the switch
  // then shows as a visible change.
  client->reading.items = std::vector<ItemRecord>{currentItem("1")};
  search("a");
  const std::vector<ItemRecord> shown = itemsHeld();
  session.state.with([](SearchState& s) { s.topCategoryIds = {"1"}; });
  controls.setItems(Control::categoryList, {"old"});
  controls.setItems(Control::subCategoryBox, {"old-sub"});

  // Closed before starting, so this search's fetch is held at the gate while the switch happens.
  client->close();
  startSearch(session);
  client->waitForFetches(2);  // the first search's fetch, then this one's, held at the gate

  auto next = std::make_shared<FakeClient>();
  next->byCredit = true;
  next->categories = {{"50", gbkFromUtf8("数码")}};
  next->reading.items = std::vector<ItemRecord>{currentItem("9")};
  // Chosen before switching to a platform with credit filter, so that the switch can be seen to
  // keep the selection.
  controls.select(Control::minCreditBox, 2);
  switchPlatform(session, {next, "http://designed.example/router/rest"});
  // Opened only after the switch, so the old platform's answer arrives once its search has been
  // overtaken.
  client->open();
  session.jobs.waitIdle();

  // The overtaken answer changed nothing; the store is empty and paging starts again at 1.
  EXPECT_EQ(itemsHeld(), shown);
  EXPECT_TRUE(session.state.with([](SearchState& s) { return s.pageStore.empty(); }));
  // Still the one build from the first search. The overtaken answer built nothing.
  EXPECT_EQ(builds.size(), 1u);
  EXPECT_TRUE(controls.messages().empty());
  EXPECT_EQ(controls.items(Control::categoryList), std::vector<Text>{gbkFromUtf8("数码")});
  EXPECT_TRUE(controls.items(Control::subCategoryBox).empty());
  EXPECT_EQ(session.state.with([](SearchState& s) { return s.topCategoryIds; }),
            std::vector<Text>{"50"});
  for (const Control box : {Control::minCreditBox, Control::maxCreditBox}) {
    EXPECT_TRUE(controls.isEnabled(box));
    EXPECT_EQ(controls.toolTip(box), "");
  }
  EXPECT_EQ(controls.selection(Control::minCreditBox), 2);  // a platform with credit keeps it

  // The display modes still rebuild the page shown, and the next page is the new platform's 1.
  test::ScopedTempDir tmp("seam");
  controls.check(Control::smallPictureRadio);
  onDisplayModeChanged(session);
  EXPECT_EQ(controls.navigations().size(), 1u);
  // The switch emptied the page store. The next page is therefore fetched from the new client as
  // page 1.
  onNextPage(session);
  session.jobs.waitIdle();
  next->seen([&] {
    ASSERT_EQ(next->queries.size(), 1u);
    EXPECT_EQ(next->queries[0].pageNumber, 1);
    // exchanges also holds the category load the switch made, so the last entry, the page fetch,
    // is the one checked.
    EXPECT_EQ(next->exchanges.back().gatewayUrl, "http://designed.example/router/rest");
  });
  EXPECT_EQ(itemsHeld(), *next->reading.items);

  // Back to a platform without credit filter: the boxes go back to no filter, off.
  controls.select(Control::maxCreditBox, 4);
  switchPlatform(session, {client, "https://gw.example/router/rest"});
  session.jobs.waitIdle();
  EXPECT_EQ(controls.selection(Control::maxCreditBox), 0);
  EXPECT_FALSE(controls.isEnabled(Control::maxCreditBox));
}

// The old platform's top-level load is held at the gate while the switch loads the new list. When
// released, its "old" entry does not join or replace the new one.
TEST_F(SeamFixture, ATopLevelLoadOfTheOldPlatformAddsNothingAfterTheSwitch) {
  client->categories = {{"1", "old"}};
  client->close();
  // Run as a job so the load can be held while the test switches on its own thread.
  session.jobs.start([this] { loadCategories(session, 0, 0); });
  client->waitForFetches(1);
  auto next = std::make_shared<FakeClient>();
  next->categories = {{"2", "new"}};
  switchPlatform(session, {next, "http://x/router/rest"});
  // The new client's gate is open. This wait only makes sure the reload's fetch has been made.
  next->waitForFetches(1);
  // The new list is in before the old load may go on.
  while (controls.items(Control::categoryList).empty()) std::this_thread::yield();
  client->open();
  session.jobs.waitIdle();
  // The old load finishes last, yet the list and ids are the new platform's alone.
  EXPECT_EQ(controls.items(Control::categoryList), std::vector<Text>{"new"});
  EXPECT_EQ(session.state.with([](SearchState& s) { return s.topCategoryIds; }),
            std::vector<Text>{"2"});
}

// Cell index 1 picks the second item held, so its share link is the one sent. The password goes to
// the clipboard and into the status label after the fixed prefix.
TEST_F(SeamFixture, TaoPasswordTakesTheLinkOfTheItemHeldAndCopiesThePassword) {
  client->reading.items = std::vector<ItemRecord>{currentItem("1"), currentItem("2")};
  search("a");
  client->password = {Text("\xA3\xA4" "AbCd1234" "\xA3\xA4"), Text()};  // "￥AbCd1234￥" in GBK
  copyTaoPassword(session, 1);
  session.jobs.waitIdle();
  client->seen([&] { EXPECT_EQ(client->links, std::vector<Text>{"https://s.example/share?id=2"}); });
  EXPECT_EQ(controls.clipboard(), *client->password.password);
  EXPECT_EQ(controls.text(Control::StatusLabel),
            gbkFromUtf8("淘口令已复制：") + *client->password.password);
  EXPECT_TRUE(controls.isShown(Control::StatusLabel));
}

// An index past the two items held and an item with an empty share link both stop before the
// client. Neither shows the status label. A refusal then shows its reason but leaves the clipboard
// as it was.
TEST_F(SeamFixture, TaoPasswordRefusalIsSaidAndNothingIsAskedForAnIndexOrItemWithoutALink) {
  ItemRecord designed = currentItem("3");
  designed.share_link.clear();
  client->reading.items = std::vector<ItemRecord>{currentItem("1"), designed};
  search("a");
  controls.setClipboard("before");

  copyTaoPassword(session, 2);  // past the items held
  copyTaoPassword(session, 1);  // an item with nothing to share
  session.jobs.waitIdle();
  client->seen([&] { EXPECT_TRUE(client->links.empty()); });
  EXPECT_FALSE(controls.isShown(Control::StatusLabel));

  client->password = {std::nullopt, gbkFromUtf8("开放平台返回错误：无权限 (11)")};
  copyTaoPassword(session, 0);
  session.jobs.waitIdle();
  EXPECT_EQ(controls.text(Control::StatusLabel), gbkFromUtf8("开放平台返回错误：无权限 (11)"));
  EXPECT_TRUE(controls.isShown(Control::StatusLabel));
  EXPECT_EQ(controls.clipboard(), "before");
}

// A page of current items: the designed layout with the shop, its kind and the password link,
// the picture sizes of the current platform, and no chat link.
TEST(CurrentCells, LayoutPicturesAndPasswordLinksInBothModes) {
  // Four pages are checked, two display modes times two nicks. Item 2 carries a promotion and a
  // different shop type.
  ItemRecord plain = currentItem("1");
  ItemRecord coupon = currentItem("2");
  coupon.promotion = gbkFromUtf8("单品券 5元");
  coupon.shop_type = gbkFromUtf8("特价版");
  const std::vector<ItemRecord> items{plain, coupon};
  const std::vector<Text> marks;
  for (const DisplayMode mode : {DisplayMode::largePictures, DisplayMode::smallPictures}) {
    for (const char* nick : {"hollowfern", "mynick"}) {
      SCOPED_TRACE(std::string(nick) + (mode == DisplayMode::largePictures ? " large" : " small"));
      const Text page = renderResultPage({items, marks, nick, mode, "http://chat"});
      const char* size = mode == DisplayMode::largePictures ? "_220x220.jpg" : "_160x160.jpg";
      EXPECT_NE(page.find("src=\"https://img.example/i1.jpg" + std::string(size) + "\""), Text::npos);
      EXPECT_NE(page.find("src=\"https://img.example/i2.jpg" + std::string(size) + "\""), Text::npos);
      EXPECT_EQ(page.find("_b.jpg"), Text::npos);
      EXPECT_EQ(page.find("http://chat"), Text::npos);  // no chat links
      EXPECT_NE(page.find(gbkFromUtf8(">小铺1</span>")), Text::npos);
      EXPECT_NE(page.find(gbkFromUtf8(">天猫</span>")), Text::npos);
      EXPECT_NE(page.find(gbkFromUtf8(">特价版</span>")), Text::npos);
      EXPECT_NE(page.find(gbkFromUtf8("<span class=\"style3\">9.9</span>  <span class=\"style2\">单品券 5元</span>")),
                Text::npos);
      // Equal first and last positions, with the find above succeeding, mean the
      // price-and-promotion run appears exactly once.
      EXPECT_EQ(page.find(gbkFromUtf8("9.9</span>  <span class=\"style2\">单品券")),
                page.rfind(gbkFromUtf8("9.9</span>  <span class=\"style2\">单品券")));  // once
      EXPECT_NE(page.find("href=\"pinlan-tpwd:0\""), Text::npos);
      EXPECT_NE(page.find("href=\"pinlan-tpwd:1\""), Text::npos);
      EXPECT_EQ(page.find("share?id"), Text::npos);  // the link to share stays in the program
      // Commission shows only for "mynick". Item 2's commission, "1.5" plus "2", gives "1.52",
      // present for "mynick" and absent for "hollowfern".
      EXPECT_EQ(page.find(gbkFromUtf8("返利：")) != Text::npos, std::string(nick) == "mynick");
      EXPECT_EQ(page.find("1.52") != Text::npos, std::string(nick) == "mynick");
      EXPECT_NE(page.find("href=\"https://uland.example/coupon?id=2\""), Text::npos);
    }
  }
}

// The same designed item is rendered alone and then followed by a current item with markup in its
// fields. Every byte before the closing tail must match, so the current cell only adds text.
TEST(CurrentCells, DesignedCellsBesideThemAreUnchangedAndHostileValuesAreEscaped) {
  ItemRecord designed{"http://s.click/1", "1", "a", "nick", "http://p/1.jpg", "2", "t"};
  ItemRecord current = currentItem("1");
  current.shop_title = "<script>x</script>";
  current.shop_type = "\x80<b>";
  current.promotion = "a\"&<i>";
  current.pic_url = "javascript:alert(1)";
  // Two badges for one designed item. The second is never used, and the current cell must not pick
  // it up.
  const std::vector<Text> badges{"http://p/newrank/s_red_1.gif", "ignored"};
  const std::vector<ItemRecord> alone{designed};
  const std::vector<ItemRecord> mixed{designed, current};
  const Text designedPage =
      renderResultPage({alone, badges, "mynick", DisplayMode::largePictures, "http://chat"});
  const Text mixedPage =
      renderResultPage({mixed, badges, "mynick", DisplayMode::largePictures, "http://chat"});
  // "</body>" is 7, "\r\n" 2, " " 1, "\r\n" 2, "</html>" 7, giving 19 bytes.
  const std::size_t tail = 19;  // "</body>\r\n \r\n</html>"
  ASSERT_GT(mixedPage.size(), designedPage.size());
  EXPECT_EQ(mixedPage.substr(0, designedPage.size() - tail),
            designedPage.substr(0, designedPage.size() - tail));
  // Everything from where the designed page's closing tail began: the current cell plus the
  // closing text.
  const Text cell = mixedPage.substr(designedPage.size() - tail);
  EXPECT_EQ(cell.find("<script"), Text::npos);
  EXPECT_EQ(cell.find("<b>"), Text::npos);
  EXPECT_EQ(cell.find("<i>"), Text::npos);
  EXPECT_EQ(cell.find("javascript:"), Text::npos);
  EXPECT_EQ(cell.find("ignored"), Text::npos);  // the cell shows its own mark, not a badge
  EXPECT_NE(cell.find("&lt;script&gt;x&lt;/script&gt;"), Text::npos);
  // Ampersand and angle brackets are escaped in the promotion text, while the double quote stays
  // as typed.
  EXPECT_NE(cell.find("a\"&amp;&lt;i&gt;"), Text::npos);
}

// A link is the prefix plus the cell number in plain decimal. Reading one back accepts only that
// exact form up to 9999. Zeros in front, signs, spaces, other case, other prefixes, extra text and
// overlong numbers all give no index.
TEST(PageLinks, TaoPasswordLinksCarryOnlyACellNumber) {
  EXPECT_EQ(taoPasswordLink(0), "pinlan-tpwd:0");
  EXPECT_EQ(taoPasswordLink(39), "pinlan-tpwd:39");
  const struct {
    const char* address;
    std::optional<std::size_t> index;
  } rows[] = {
      {"pinlan-tpwd:0", 0},
      {"pinlan-tpwd:39", 39},
      {"pinlan-tpwd:9999", 9999},
      // Anything else is no password link.
      {"pinlan-tpwd:", std::nullopt},
      {"pinlan-tpwd:10000", std::nullopt},
      {"pinlan-tpwd:99999999999999999999999", std::nullopt},
      {"pinlan-tpwd:01", std::nullopt},
      {"pinlan-tpwd:-1", std::nullopt},
      {"pinlan-tpwd:+1", std::nullopt},
      {"pinlan-tpwd: 1", std::nullopt},
      {"pinlan-tpwd:1 ", std::nullopt},
      {"pinlan-tpwd:1/https://evil", std::nullopt},
      {"PINLAN-TPWD:1", std::nullopt},
      {"http://pinlan-tpwd:1", std::nullopt},
      {"https://s.click.taobao.com/x", std::nullopt},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.address);
    EXPECT_EQ(taoPasswordLinkIndex(row.address), row.index);
    // Any address read as a password link must not also be let out of the page. Its click stays
    // with the program.
    EXPECT_FALSE(mayLeaveThePage(row.address) && row.index);
  }
}

}  // namespace
}  // namespace pinlan
