// The window's handlers that need no network: keys, the sub-category heading, the resize layout.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "client/item_list.h"
#include "core/search.h"
#include "present/handlers.h"
#include "present/result_page.h"
#include "support/fake_controls.h"
#include "support/page_file.h"
#include "support/temp_dir.h"
#include "core/newest_gate.h"
#include "core/item_parse.h"

namespace pinlan {
namespace {

// The session points at a loopback port where nothing is served, so a search these tests start
// fails without network; TearDown waits so no job outlives the session.
struct Handlers : ::testing::Test {
  test::FakeControls controls;
  Session session{controls, Endpoints::onServer("http://127.0.0.1:9")};
  // searchSerial goes up by one for each search begun, so it serves as a count of searches
  // started.
  int searches() { return static_cast<int>(session.state.with([](SearchState& s) { return s.searchSerial; })); }
  void TearDown() override { session.jobs.waitIdle(); }
};

TEST_F(Handlers, EnterSearchesF12OpensTheDialogOtherKeysReachTheBox) {
  int dialogs = 0;
  const auto open = [&] { ++dialogs; };
  // A true return means the key was handled: Enter starts a search, F12 calls the given opener
  // instead.
  EXPECT_TRUE(onKeywordKey(session, kKeyEnter, open));
  EXPECT_EQ(searches(), 1);
  EXPECT_TRUE(onKeywordKey(session, kKeyF12, open));
  EXPECT_EQ(dialogs, 1);
  for (int key : {37, 39, 46, 36, 35, 65, 0x7A})  // cursor keys, Delete, Home, End, A, F11
    EXPECT_FALSE(onKeywordKey(session, key, open)) << key;
  // The keys above reached neither a search nor the dialog.
  EXPECT_EQ(searches(), 1);
  EXPECT_EQ(dialogs, 1);
}

TEST_F(Handlers, SubCategoryHeadingDoesNotSearch) {
  // Entry 0 is the heading; selecting it must not search.
  controls.setItems(Control::subCategoryBox, {"heading", "a", "b"});
  controls.select(Control::subCategoryBox, 0);
  onSubCategoryChanged(session);
  EXPECT_EQ(searches(), 0);
  session.state.with([](SearchState& s) {
    s.pageNumber = 4;
    s.pageStore = {"1", "2", "3", "4"};
  });
  controls.select(Control::subCategoryBox, 2);
  // Choosing a real entry starts a search and sets pageNumber back to 1, though the store held
  // four pages.
  onSubCategoryChanged(session);
  EXPECT_EQ(searches(), 1);
  session.state.with([](SearchState& s) { EXPECT_EQ(s.pageNumber, 1); });
}

TEST_F(Handlers, OptionGuardCountsEntryZeroOfTheCategoryListAsChosen) {
  controls.setItems(Control::categoryList, {"first"});
  controls.select(Control::categoryList, 0);
  // A change of the area or sort option searches only while the category list has a selection;
  // entry 0 counts, and -1 (nothing selected) does not.
  onOptionChanged(session, OptionBox::areaOrSort);
  EXPECT_EQ(searches(), 1);
  controls.select(Control::categoryList, -1);
  onOptionChanged(session, OptionBox::areaOrSort);
  EXPECT_EQ(searches(), 1);
}

TEST(Layout, BrowserFillsTheRestAndTheForumLinkFollowsTheRightEdge) {
  WindowLayout now;
  now.categoryList = {2, 58, 177, 585};
  now.edgeButton = {898, 0, 3, 54};
  now.forumLink = {832, 5, 63, 20};
  now.browserView = {175, 58, 717, 570};
  // For 1200 by 800 the list keeps its place and width and takes height 800 - 58 = 742; the
  // browser starts at 182 and its width 1018 reaches 1200; the edge button sits at 1200 and the
  // forum link moves from 832 to 1130.
  const WindowLayout next = layoutFor(1200, 800, now);
  EXPECT_EQ(next.categoryList, (Rect{2, 58, 177, 742}));
  EXPECT_EQ(next.edgeButton, (Rect{1200, 0, 3, 54}));
  EXPECT_EQ(next.forumLink, (Rect{1130, 5, 63, 20}));
  EXPECT_EQ(next.browserView, (Rect{182, 58, 1018, 742}));
}

// After a search that found nothing the display modes still rebuild the items held: those of the
// page still shown, or none at all (head and tail) when nothing was ever found.
TEST_F(Handlers, DisplayModesRebuildTheItemsHeldAfterASearchThatFoundNothing) {
  const ItemRecord item{"http://c/1", "1", "a", "shop", "http://p/1", "9", "title"};
  for (const std::vector<ItemRecord>& held : {std::vector<ItemRecord>{item}, std::vector<ItemRecord>{}}) {
    SCOPED_TRACE(held.size());
    const test::ScopedTempDir tmp("modes");
    test::FakeControls window;
    Session s(window, Endpoints::onServer("http://127.0.0.1:9"));
    s.state.with([&](SearchState& st) {
      st.items = held;
      // itemsSerial is set equal to the new searchSerial, so the held items count as belonging to
      // the latest search.
      st.itemsSerial = ++st.searchSerial;
    });
    // beginSearch returns the serial of the search it starts; handing that serial and an error
    // response to parseItemList makes this search fail with one message.
    const std::uint64_t failing = beginSearch(s, [](SearchState& st) { st.pageNumber = 1; });
    parseItemList(s, "<error_response><code>7</code></error_response>", failing);
    ASSERT_EQ(window.messages().size(), 1u);

    window.check(Control::smallPictureRadio);
    // Switching to small pictures rewrites the page file from the items still held and navigates
    // once.
    onDisplayModeChanged(s);
    ASSERT_EQ(window.navigations().size(), 1u);
    std::ifstream in(test::pageFile(), std::ios::binary);
    const std::string page((std::istreambuf_iterator<char>(in)), {});
    // The page expected when nothing is held: both lists empty, the same display mode and chat
    // base.
    const Text empty = renderResultPage({{}, {}, "hollowfern", DisplayMode::smallPictures, s.endpoints.chatBase});
    if (held.empty()) {
      EXPECT_EQ(page, empty);
    } else {
      // In small-picture mode the held item's picture is asked for with the 160x160 suffix.
      EXPECT_NE(page.find("http://p/1_160x160.jpg"), std::string::npos);
    }
  }
}

}  // namespace
}  // namespace pinlan
