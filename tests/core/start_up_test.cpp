// The program's start without its window: the filter boxes, the order of the start, and its two
// branches (an earlier run's page to show, or a first search).
#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

#include "client/encoding.h"
#include "client/option_tables.h"
#include "core/filter_boxes.h"
#include "core/start_up.h"
#include "support/fake_controls.h"
#include "support/loopback_server.h"

namespace pinlan {
namespace {

using test::FakeControls;
using test::LoopbackServer;

std::vector<Text> labelsOf(const std::vector<OptionRow>& rows) {
  std::vector<Text> labels;
  for (const OptionRow& row : rows) labels.push_back(row.label);
  return labels;
}

// Every filter box left as a user might leave a window: other entries, another one selected.
void spoilFilterBoxes(FakeControls& controls) {
  for (const Control box : kFilterBoxes) {
    controls.setItems(box, {"x", "y", "z"});
    controls.select(box, 2);
  }
}

TEST(FilterBoxes, EachBoxHoldsItsOwnTableAtEntryZero) {
  struct Case {
    Control box;
    std::vector<Text> labels;
    std::size_t rows;
    const char* first;  // UTF-8
  };
  const Case cases[] = {
      {Control::areaBox, labelsOf(AreaTable()), 34, "所在地"},
      {Control::sortBox, labelsOf(SortTable()), 6, "默认排序"},
      {Control::minCreditBox, labelsOf(CreditTable()), 21, "信用排序"},
      {Control::maxCreditBox, labelsOf(CreditTable()), 21, "信用排序"},
      {Control::minPriceBox, MinPriceList(), 17, "0"},
      {Control::maxPriceBox, MaxPriceList(), 17, "价格不限"},
  };
  FakeControls controls;
  spoilFilterBoxes(controls);
  controls.setItems(Control::categoryList, {"a", "b"});
  controls.select(Control::categoryList, 1);

  fillFilterBoxes(controls);

  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.box));
    const std::vector<Text> items = controls.items(c.box);
    EXPECT_EQ(items, c.labels) << "the old entries are gone, the table's are there in its order";
    ASSERT_EQ(items.size(), c.rows);
    EXPECT_EQ(utf8FromGbk(items[0]), c.first);
    EXPECT_EQ(controls.selection(c.box), 0);
  }
  // Only the filter boxes are filled.
  EXPECT_EQ(controls.items(Control::categoryList), (std::vector<Text>{"a", "b"}));
  EXPECT_EQ(controls.selection(Control::categoryList), 1);
}

// A gateway that answers every request with an empty answer and remembers the requests; the
// session has no steps after the fetch, so an answer goes no further.
struct StartUpFixture : ::testing::Test {
  LoopbackServer server;
  FakeControls controls;
  Session session{controls, Endpoints::onServer(server.url(""))};
  std::mutex mutex;
  std::vector<std::string> calls;  // the hooks, in the order they ran

  void SetUp() override {
    server.route("/router/rest", [](const test::LoopbackRequest&, test::LoopbackConnection& c) {
      c.send(test::httpResponse(200, "<r/>"));
    });
    // Left by anything before the start: the start must put its own in place.
    spoilFilterBoxes(controls);
    controls.check(Control::smallPictureRadio);
    session.state.with([](SearchState& s) { s.affiliateNick = "leftover"; });
  }

  StartUpHooks hooks() {
    return {.loadSettings =
                [this] {
                  // What the settings find in place: the built-in nick, the boxes filled, and
                  // no search under way that would go out without the stored nick.
                  const auto [nick, serial] = session.state.with(
                      [](SearchState& s) { return std::pair(s.affiliateNick, s.searchSerial); });
                  EXPECT_EQ(nick, kBuiltInNick);
                  EXPECT_EQ(serial, 0u);
                  EXPECT_EQ(controls.items(Control::areaBox), labelsOf(AreaTable()));
                  session.state.with([](SearchState& s) { s.affiliateNick = "stored-nick"; });
                  record("settings");
                },
            .startUpdateCheck = [this] { record("update check"); }};
  }
  void record(std::string call) {
    std::lock_guard lock(mutex);
    calls.push_back(std::move(call));
  }
  std::vector<std::string> targetsWith(const std::string& part) {
    std::vector<std::string> found;
    for (const test::LoopbackRequest& r : server.requests())
      if (r.target.find(part) != std::string::npos) found.push_back(r.target);
    return found;
  }
  // Common to both branches: large pictures, the filter boxes, the top-level category load.
  void expectCommonStart() {
    EXPECT_TRUE(controls.isChecked(Control::largePictureRadio));
    EXPECT_FALSE(controls.isChecked(Control::smallPictureRadio));
    for (const Control box : kFilterBoxes) {
      EXPECT_EQ(controls.items(box), filterBoxLabels(box));
      EXPECT_EQ(controls.selection(box), 0);
    }
    const auto loads = targetsWith("method=taobao.itemcats.get");
    ASSERT_EQ(loads.size(), 1u);
    EXPECT_NE(loads[0].find("parent_cid=0"), std::string::npos) << loads[0];
  }
};

TEST_F(StartUpFixture, WithoutAnEarlierPageTheFirstSearchRunsUnderTheStoredNick) {
  EXPECT_EQ(startUp(session, std::nullopt, hooks()), StartBranch::firstSearch);
  session.jobs.waitIdle();

  expectCommonStart();
  EXPECT_EQ(utf8FromGbk(controls.text(Control::keywordBox)), "话费充值");
  const auto searches = targetsWith("method=taobao.taobaoke.items.get");
  ASSERT_EQ(searches.size(), 1u);
  EXPECT_NE(searches[0].find("keyword=%E8%AF%9D%E8%B4%B9%E5%85%85%E5%80%BC"), std::string::npos)
      << searches[0];
  EXPECT_NE(searches[0].find("nick=stored-nick"), std::string::npos) << searches[0];
  EXPECT_EQ(calls, std::vector<std::string>{"settings"}) << "no update check";
  EXPECT_TRUE(controls.navigations().empty());
}

TEST_F(StartUpFixture, AnEarlierPageIsShownAndTheUpdateCheckStartedWithoutASearch) {
  const Text page = "/run/user/1000/taobao.html";
  EXPECT_EQ(startUp(session, page, hooks()), StartBranch::earlierPage);
  session.jobs.waitIdle();

  expectCommonStart();
  EXPECT_EQ(controls.navigations(), std::vector<Text>{page});
  EXPECT_EQ(calls, (std::vector<std::string>{"settings", "update check"}));
  EXPECT_TRUE(targetsWith("method=taobao.taobaoke.items.get").empty());
  EXPECT_EQ(controls.text(Control::keywordBox), "");
  EXPECT_EQ(session.state.with([](SearchState& s) { return s.searchSerial; }), 0u);
  EXPECT_EQ(session.state.with([](SearchState& s) { return s.affiliateNick; }), "stored-nick");
}

TEST_F(StartUpFixture, EmptyHooksAreSkipped) {
  EXPECT_EQ(startUp(session, Text("/tmp/taobao.html"), {}), StartBranch::earlierPage);
  session.jobs.waitIdle();
  EXPECT_EQ(session.state.with([](SearchState& s) { return s.affiliateNick; }), kBuiltInNick);
  EXPECT_EQ(controls.navigations().size(), 1u);
}

}  // namespace
}  // namespace pinlan
