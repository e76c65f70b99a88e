#include "core/search.h"

#include "client/encoding.h"
#include "client/option_tables.h"
#include "core/newest_gate.h"

namespace pinlan {

namespace {

Text rowValue(const std::vector<OptionRow>& table, int index) {
  return index >= 0 && static_cast<std::size_t>(index) < table.size() ? table[index].value : Text();
}

// Puts the two boxes of a range in order on screen and returns their selections, low first.
std::pair<int, int> orderedPair(MainControls& c, Control low, Control high) {
  int a = c.selection(low);
  int b = c.selection(high);
  if (a > b) {
    c.select(low, b);
    c.select(high, a);
    std::swap(a, b);
  }
  return {a, b};
}

}  // namespace

SearchQuery readSearchControls(Session& session) {
  MainControls& c = session.controls;
  SearchQuery q;
  SearchFilters& f = q.filters;

  const Text sort = rowValue(SortTable(), c.selection(Control::sortBox));
  if (!sort.empty()) f.sort = sort;

  const auto [minPrice, maxPrice] = orderedPair(c, Control::minPriceBox, Control::maxPriceBox);
  if (!(minPrice == 0 && maxPrice == 0)) {
    f.startPrice = c.itemText(Control::minPriceBox, minPrice);
    f.endPrice = c.itemText(Control::maxPriceBox, maxPrice);
  }
  const auto [minCredit, maxCredit] = orderedPair(c, Control::minCreditBox, Control::maxCreditBox);
  if (!(minCredit == 0 && maxCredit == 0)) {
    f.startCredit = rowValue(CreditTable(), minCredit);
    f.endCredit = rowValue(CreditTable(), maxCredit);
  }

  const int categoryIndex = c.selection(Control::categoryList);
  const int subIndex = c.selection(Control::subCategoryBox);

  struct Choice {
    std::optional<Text> cid;
    bool subCategory = false;
    bool reloadSubCategories = false;
    std::uint64_t run = 0;
  };
  // The box lock makes emptying the sub-category box and numbering the new load one step for any
  // older load still filling the box.
  std::unique_lock boxLock(session.subCategoryBoxMutex);
  const Choice choice = session.state.with([&](SearchState& s) {
    Choice ch;
    if (subIndex > 0 && static_cast<std::size_t>(subIndex) <= s.subCategoryIds.size()) {
      ch.cid = s.subCategoryIds[subIndex - 1];
      ch.subCategory = true;
      return ch;
    }
    if (categoryIndex >= 0 && static_cast<std::size_t>(categoryIndex) < s.topCategoryIds.size()) {
      ch.cid = s.topCategoryIds[categoryIndex];
      if (s.newCategoryFlag) {
        ch.reloadSubCategories = true;
        s.subCategoryIds.clear();
        ch.run = ++s.subCategoryRun;
      }
    }
    return ch;
  });
  f.cid = choice.cid;
  if (choice.reloadSubCategories) {
    c.clearItems(Control::subCategoryBox);
    c.addItem(Control::subCategoryBox,
              c.itemText(Control::categoryList, categoryIndex) + gbkFromUtf8("-子分类"));
    if (session.steps.loadCategories) {
      const long parent = integerValue(*choice.cid);
      const std::uint64_t run = choice.run;
      session.jobs.start(
          [&session, parent, run] { session.steps.loadCategories(session, parent, run); });
    }
  }
  boxLock.unlock();
  // A sub-category stands for a place of its own: the location filter is not read with it.
  if (!choice.subCategory) {
    const Text area = rowValue(AreaTable(), c.selection(Control::areaBox));
    if (!area.empty()) f.area = area;
  }
  q.keyword = c.text(Control::keywordBox);
  return q;
}

void runSearch(Session& session, std::uint64_t serial) {
  // Only the newest search takes the category list from the user: one overtaken before it got
  // here must not leave it disabled after the newest has finished. It is still sent, as every
  // search is; its answer is dropped below.
  whenNewest(session, serial, [&] { session.controls.enable(Control::categoryList, false); });
  SearchQuery query = readSearchControls(session);

  session.state.with([&](SearchState& s) {
    query.pageNumber = s.pageNumber;
    // The account nick is sent trimmed, and kept trimmed, so the page's rebate rule sees
    // the same nick the platform saw.
    s.affiliateNick = trimBlanks(s.affiliateNick);
    query.nick = s.affiliateNick;
  });
  // The keyword is read once: signing one reading and sending another would fail the signature.
  const PlatformJob platform = platformForJob(session);
  const Bytes answer = platform.client->fetchItems(platform.exchange, query);

  const bool current = whenNewest(session, serial, [&] {
    session.state.with([&](SearchState& s) {
      if (s.pageStore.size() < static_cast<std::size_t>(std::max(query.pageNumber, 0)))
        s.pageStore.push_back(answer);
    });
  });
  // The parse passes its own effects through the gate again: a search may begin meanwhile.
  if (current && session.steps.parseItems) session.steps.parseItems(session, answer, serial);
}

namespace {

// Changes the state for a new search and numbers it in one step, so an older search can never
// slip its answer into a store that was just emptied for the new one.
template <typename Prepare>
std::uint64_t launch(Session& session, Prepare&& prepare) {
  const std::uint64_t serial = beginSearch(session, std::forward<Prepare>(prepare));
  session.jobs.start([&session, serial] { runSearch(session, serial); });
  return serial;
}

}  // namespace

std::uint64_t startFetch(Session& session) {
  return launch(session, [](SearchState&) {});
}

void startSearch(Session& session) {
  launch(session, [](SearchState& s) {
    s.pageStore.clear();
    // A new query starts at page 1, so entry n of the emptied store is page n again.
    s.pageNumber = 1;
  });
}

void onCategorySelected(Session& session) {
  session.controls.select(Control::subCategoryBox, 0);
  session.controls.setText(Control::keywordBox, Text());
  launch(session, [](SearchState& s) {
    s.newCategoryFlag = true;
    s.pageNumber = 1;
    s.pageStore.clear();
  });
}

}  // namespace pinlan
