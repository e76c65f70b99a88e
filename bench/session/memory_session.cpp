// A long session against the stand-in: searches, page changes and category clicks, with the heap
// in use printed as it goes. Run it plain to see the figures, or under valgrind's massif or
// heaptrack for the whole picture; the heap should stop growing once the page store holds its
// pages, whatever the number of searches.
#include <malloc.h>

#include <cstdio>
#include <cstdlib>

#include "client/categories.h"
#include "client/encoding.h"
#include "core/search.h"
#include "present/handlers.h"
#include "present/steps.h"
#include "support/fake_controls.h"
#include "support/standin_process.h"
#include "support/temp_dir.h"
#include "core/category_load.h"

using namespace pinlan;

int main(int argc, char** argv) {
  const int searches = argc > 1 ? std::atoi(argv[1]) : 200;
  test::StandinProcess standin;
  if (!standin.running()) return 1;
  const test::ScopedTempDir tmp("memory");
  test::FakeControls controls;
  Session session(controls, Endpoints::onServer(standin.baseUrl()));
  installDefaultSteps(session);
  loadCategories(session, 0, 0);

  const Text keywords[] = {gbkFromUtf8("手机"), gbkFromUtf8("女装"), gbkFromUtf8("话费充值"),
                           gbkFromUtf8("数码")};
  std::printf("%8s %14s %12s\n", "searches", "heap in use", "page store");
  for (int i = 1; i <= searches; ++i) {
    controls.setText(Control::keywordBox, keywords[i % 4]);
    startSearch(session);
    session.jobs.waitIdle();
    onNextPage(session);
    session.jobs.waitIdle();
    onPrevPage(session);
    session.jobs.waitIdle();
    if (i % 10 == 0) {
      controls.select(Control::categoryList, i % 5);
      onCategorySelected(session);
      session.jobs.waitIdle();
    }
    controls.forgetRecorded();
    if (i % 20 == 0) {
      const struct mallinfo2 m = mallinfo2();
      const std::size_t stored = session.state.with([](SearchState& s) {
        std::size_t n = 0;
        for (const auto& a : s.pageStore) n += a.size();
        return n;
      });
      std::printf("%8d %14zu %12zu\n", i, m.uordblks, stored);
    }
  }
  return 0;
}
