// Whole searches against the platform stand-in: signing accepted, items and badges, categories,
// credit batches, paging from the store, handlers that must not send anything.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>

#include "client/categories.h"
#include "client/encoding.h"
#include "core/search.h"
#include "present/credit_badges.h"
#include "present/handlers.h"
#include "present/result_page.h"
#include "present/steps.h"
#include "support/fake_controls.h"
#include "support/standin_session.h"
#include "core/category_load.h"

namespace pinlan {
namespace {

using test::FakeControls;

using test::countOf;

std::vector<std::string> matches(const std::string& text, const std::string& pattern) {
  std::vector<std::string> out;
  const std::regex re(pattern);
  for (std::sregex_iterator it(text.begin(), text.end(), re), end; it != end; ++it)
    out.push_back((*it)[1]);
  return out;
}

// Reads the file as raw bytes. A file that cannot be opened reads as an empty string, so a missing
// page fails the later find checks instead of throwing.
std::string readFile(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct StandinFlow : test::StandinSessionTest {
  int itemRequests() {
    return countOf(standin->log(), "\"query\": \"api_key=21457963&method=taobao.taobaoke.items.get&");
  }
};

// settle() waits for the search's background jobs, so every check below sees the finished state
// and the full log.
TEST_F(StandinFlow, KeywordSearchEndsWithItemsBadgesAndAPage) {
  controls.setText(Control::keywordBox, gbkFromUtf8("话费充值"));
  startSearch(*session);
  settle();

  const std::string log = standin->log();
  EXPECT_EQ(countOf(log, "\"signature_ok\": false"), 0) << log;
  EXPECT_EQ(countOf(log, "\"timestamp_ok\": false"), 0) << log;
  EXPECT_GE(countOf(log, "\"error_code\": null"), 2);  // items.get, then users.get once or twice
  // If the two counts are equal, every logged reply had a null error code: no call in the whole
  // search was refused.
  EXPECT_EQ(countOf(log, "\"error_code\": null"), countOf(log, "\"error_code\""));

  // There is one badge per item, and each one points at an icon under /newrank/s_.
  session->state.with([](SearchState& s) {
    ASSERT_FALSE(s.items.empty());
    EXPECT_EQ(s.badges.size(), s.items.size());
    for (const Text& b : s.badges) EXPECT_NE(b.find("/newrank/s_"), Text::npos) << b;
  });
  EXPECT_TRUE(controls.isEnabled(Control::categoryList));
  EXPECT_TRUE(controls.isEnabled(Control::nextPageButton));
  const auto page = readFile(pagePath);
  EXPECT_NE(page.find(gbkFromUtf8("话费")), std::string::npos);
  // The finished page is shown exactly once, by navigating to the file that was just written.
  EXPECT_EQ(controls.navigations(), std::vector<Text>{pagePath.string()});
  EXPECT_TRUE(controls.messages().empty());
}

// An empty keyword still runs a search here. The nicks sent in all users.get batches, joined with
// commas, must equal the items' nicks in order. The items hold GBK, so they are converted to UTF-8
// to match the log.
TEST_F(StandinFlow, BadgesFollowTheItemsOrder) {
  controls.setText(Control::keywordBox, "");
  startSearch(*session);
  settle();
  const std::string log = standin->log();
  const auto nickLists = matches(log, "\"nicks\": \"([^\"]*)\"");
  ASSERT_FALSE(nickLists.empty());
  Text sent;
  for (const auto& list : nickLists) sent += (sent.empty() ? "" : ",") + list;
  session->state.with([&](SearchState& s) {
    Text joined;
    for (const auto& item : s.items) joined += (joined.empty() ? "" : ",") + utf8FromGbk(item.nick);
    EXPECT_EQ(sent, joined);  // nicks in item order, batch after batch
    EXPECT_EQ(s.badges.size(), s.items.size());
  });
}

// A search with no results shows one message, sets the page number back to 0, leaves the category
// list usable and writes no page file.
TEST_F(StandinFlow, NothingFoundSaysSoAndStepsThePageBack) {
  controls.setText(Control::keywordBox, "no-such-thing-anywhere");
  startSearch(*session);
  settle();
  const auto msgs = controls.messages();
  ASSERT_EQ(msgs.size(), 1u);
  EXPECT_EQ(msgs[0].message, gbkFromUtf8("没有找到您需要的宝贝"));
  EXPECT_EQ(msgs[0].title, gbkFromUtf8("信息"));
  EXPECT_EQ(session->state.with([](SearchState& s) { return s.pageNumber; }), 0);
  EXPECT_TRUE(controls.isEnabled(Control::categoryList));
  EXPECT_FALSE(std::filesystem::exists(pagePath));
}

// Parent id 0 loads the top level. The names in the list and topCategoryIds run in parallel, index
// for index.
TEST_F(StandinFlow, CategoriesFillTheListAndTheSubCategoryBox) {
  loadCategories(*session, 0, 0);
  const auto names = controls.items(Control::categoryList);
  ASSERT_GE(names.size(), 5u);
  const auto ids = session->state.with([](SearchState& s) { return s.topCategoryIds; });
  ASSERT_EQ(ids.size(), names.size());

  // A click on the first category: its search reloads the sub-category box behind a heading.
  controls.select(Control::categoryList, 0);
  onCategorySelected(*session);
  settle();
  const auto subs = controls.items(Control::subCategoryBox);
  ASSERT_GE(subs.size(), 2u);
  // Entry 0 of the sub-category box is the heading, so the box holds one entry more than
  // subCategoryIds.
  EXPECT_EQ(subs[0], names[0] + gbkFromUtf8("-子分类"));
  EXPECT_EQ(controls.selection(Control::subCategoryBox), 0);
  EXPECT_EQ(session->state.with([](SearchState& s) { return s.subCategoryIds.size(); }), subs.size() - 1);
  EXPECT_NE(standin->log().find("\"parent_cid\": \"" + ids[0] + "\""), std::string::npos);
}

// Each load is handed the run number it was started under, and only the load matching the latest
// subCategoryRun may write the box. The result after the race must equal what a lone load of
// ids[1] gives in a fresh session whose current run is 1.
TEST_F(StandinFlow, OverlappingSubCategoryLoadsNeverMix) {
  loadCategories(*session, 0, 0);
  const auto ids = session->state.with([](SearchState& s) { return s.topCategoryIds; });
  ASSERT_GE(ids.size(), 2u);
  // Two loads race; the one numbered last owns the box.
  const std::uint64_t older = session->state.with([](SearchState& s) { return ++s.subCategoryRun; });
  const std::uint64_t newer = session->state.with([](SearchState& s) { return ++s.subCategoryRun; });
  controls.setItems(Control::subCategoryBox, {"heading"});
  session->jobs.start([&] { loadCategories(*session, integerValue(ids[0]), older); });
  session->jobs.start([&] { loadCategories(*session, integerValue(ids[1]), newer); });
  settle();
  const auto subs = controls.items(Control::subCategoryBox);
  const auto subIds = session->state.with([](SearchState& s) { return s.subCategoryIds; });
  EXPECT_EQ(subIds.size() + 1, subs.size());
  FakeControls other;
  Session alone(other, session->endpoints);
  alone.state.with([](SearchState& s) { s.subCategoryRun = 1; });
  loadCategories(alone, integerValue(ids[1]), 1);
  EXPECT_EQ(alone.state.with([](SearchState& s) { return s.subCategoryIds; }), subIds);
}

// 40 items, each with a 54-character nick, should go out as two users.get calls of 20 nicks each.
// The nicks hold no commas, so commas plus one gives the count per batch. The serial ties the
// lookup to this item set.
TEST_F(StandinFlow, LongNickListGoesInTwoBatchesOf20AndTheRest) {
  std::vector<ItemRecord> items;
  for (int i = 0; i < 40; ++i) items.push_back({"", "", "", "seller-with-a-long-name-" + std::string(30, 'a' + i % 26), "", "", ""});
  const std::uint64_t serial = session->state.with([&](SearchState& s) {
    s.items = items;
    s.itemsSerial = ++s.searchSerial;
    return s.itemsSerial;
  });
  lookupSellerCredit(*session, serial);
  const auto lists = matches(standin->log(), "\"nicks\": \"([^\"]*)\"");
  ASSERT_EQ(lists.size(), 2u);
  EXPECT_EQ(countOf(lists[0], ",") + 1, 20);
  EXPECT_EQ(countOf(lists[1], ",") + 1, 20);
  EXPECT_EQ(countOf(standin->log(), "\"signature_ok\": false"), 0);
  // The next-page button is enabled again once the credit lookup finishes.
  EXPECT_TRUE(controls.isEnabled(Control::nextPageButton));
}

// Selecting a category gives one items.get call for page 1. Going forward to page 2 fetches it,
// with page_no 2. Going back and forward again is served from the store with no new request.
// Stepping back past page 1 keeps page 1, says so, and leaves the previous-page button enabled.
TEST_F(StandinFlow, PagingUsesTheStoreAndFetchesOnlyNewPages) {
  loadCategories(*session, 0, 0);
  controls.select(Control::categoryList, 0);
  onCategorySelected(*session);
  settle();
  ASSERT_EQ(itemRequests(), 1);
  const auto page1 = session->state.with([](SearchState& s) { return s.items; });

  onNextPage(*session);
  settle();
  EXPECT_EQ(itemRequests(), 2);
  const auto page2 = session->state.with([](SearchState& s) { return s.items; });
  ASSERT_FALSE(page2.empty());
  EXPECT_NE(page1, page2);
  EXPECT_NE(standin->log().find("\"page_no\": \"2\""), std::string::npos);

  onPrevPage(*session);
  settle();
  EXPECT_EQ(itemRequests(), 2);
  EXPECT_EQ(session->state.with([](SearchState& s) { return s.items; }), page1);

  onNextPage(*session);
  settle();
  EXPECT_EQ(itemRequests(), 2);
  EXPECT_EQ(session->state.with([](SearchState& s) { return s.items; }), page2);

  onPrevPage(*session);
  settle();
  onPrevPage(*session);  // already on page 1
  settle();
  EXPECT_EQ(session->state.with([](SearchState& s) { return s.pageNumber; }), 1);
  ASSERT_FALSE(controls.messages().empty());
  EXPECT_EQ(controls.messages().back().message, gbkFromUtf8("已经是第一页"));
  EXPECT_TRUE(controls.isEnabled(Control::prevPageButton));
}

// Setting only one price bound, changing the credit box, or changing the sort with an empty
// keyword must not search. Once both price bounds are set and there is a keyword, one search runs
// and the page uses the large "_b.jpg" pictures. Switching to small pictures redraws the page with
// "_160x160.jpg" and adds nothing to the log.
TEST_F(StandinFlow, HandlersThatMustNotSend) {
  controls.setText(Control::keywordBox, "x");
  controls.select(Control::minPriceBox, 1);  // a single bound
  onOptionChanged(*session, OptionBox::price);
  controls.select(Control::maxCreditBox, 3);
  onOptionChanged(*session, OptionBox::credit);
  controls.setText(Control::keywordBox, "");
  controls.select(Control::sortBox, 2);  // nothing to search for
  onOptionChanged(*session, OptionBox::areaOrSort);
  settle();
  EXPECT_EQ(itemRequests(), 0);

  controls.setText(Control::keywordBox, gbkFromUtf8("话费充值"));
  controls.select(Control::maxPriceBox, 15);  // both price bounds: now it searches
  onOptionChanged(*session, OptionBox::price);
  settle();
  EXPECT_EQ(itemRequests(), 1);
  EXPECT_NE(readFile(pagePath).find("_b.jpg"), std::string::npos);

  const std::string before = standin->log();
  controls.check(Control::smallPictureRadio);
  onDisplayModeChanged(*session);
  EXPECT_EQ(standin->log(), before);  // redrawn without any request
  const auto page = readFile(pagePath);
  EXPECT_NE(page.find("_160x160.jpg"), std::string::npos);
  EXPECT_EQ(page.find("_b.jpg"), std::string::npos);
}

}  // namespace
}  // namespace pinlan
