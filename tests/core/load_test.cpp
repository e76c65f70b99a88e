// Fifty searches as fast as the button can be pressed, mixed with paging and category clicks.
// Run under ThreadSanitizer too: the shared state must only ever be touched under its lock.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "client/categories.h"
#include "client/encoding.h"
#include "core/search.h"
#include "present/handlers.h"
#include "present/steps.h"
#include "support/fake_controls.h"
#include "support/page_file.h"
#include "support/standin_process.h"
#include "support/temp_dir.h"
#include "core/category_load.h"

namespace pinlan {
namespace {

TEST(Load, FiftySearchesWithPagingAndCategoryClicksEndOnTheLastSearch) {
  test::StandinProcess standin;
  ASSERT_TRUE(standin.running());
  const test::ScopedTempDir tmpDir("load");

  test::FakeControls controls;
  Session session(controls, Endpoints::onServer(standin.baseUrl()));
  installDefaultSteps(session);
  loadCategories(session, 0, 0);
  ASSERT_FALSE(controls.items(Control::categoryList).empty());

  const Text keywords[] = {gbkFromUtf8("手机"), gbkFromUtf8("女装"), "", gbkFromUtf8("数码")};
  for (int i = 0; i < 50; ++i) {
    controls.setText(Control::keywordBox, keywords[i % 4]);
    startSearch(session);
    if (i % 5 == 4) onNextPage(session);
    if (i % 7 == 6) onPrevPage(session);
    if (i % 9 == 8) {
      controls.select(Control::categoryList, i % 3);
      onCategorySelected(session);
      onSubCategoryChanged(session);
    }
  }
  // The last search: a keyword alone, no category left chosen.
  controls.select(Control::categoryList, -1);
  controls.select(Control::subCategoryBox, 0);
  controls.setText(Control::keywordBox, gbkFromUtf8("话费充值"));
  startSearch(session);
  session.jobs.waitIdle();

  const auto items = session.state.with([](SearchState& s) { return s.items; });
  ASSERT_FALSE(items.empty());
  for (const auto& item : items) EXPECT_NE(item.title.find(gbkFromUtf8("话费")), Text::npos);
  std::ifstream in(test::pageFile(), std::ios::binary);
  const std::string page((std::istreambuf_iterator<char>(in)), {});
  EXPECT_NE(page.find(items.front().title.substr(0, 8)), std::string::npos);
  EXPECT_TRUE(controls.isEnabled(Control::categoryList));
  EXPECT_TRUE(controls.isEnabled(Control::nextPageButton));
  EXPECT_TRUE(controls.isEnabled(Control::prevPageButton));
  session.state.with([](SearchState& s) {
    EXPECT_EQ(s.pageNumber, 1);
    EXPECT_EQ(s.badges.size(), s.items.size());
  });
}

}  // namespace
}  // namespace pinlan
