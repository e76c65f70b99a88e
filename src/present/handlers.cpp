#include "present/handlers.h"

#include "client/encoding.h"
#include "client/item_list.h"
#include "core/search.h"
#include "present/result_page.h"
#include "core/newest_gate.h"
#include "core/item_parse.h"

namespace pinlan {

namespace {

// Shows page `pageNumber` again from the store. It counts as a new view with a number of its
// own, so a credit lookup still running for the page shown before cannot pair its badges with
// these items.
void showStoredPage(Session& session, const Bytes& answer) {
  const std::uint64_t serial = beginSearch(session, [](SearchState&) {});
  parseItemList(session, answer, serial);
}

std::optional<Bytes> storedPage(Session& session) {
  return session.state.with([](SearchState& s) -> std::optional<Bytes> {
    if (s.pageNumber >= 1 && s.pageStore.size() >= static_cast<std::size_t>(s.pageNumber))
      return s.pageStore[s.pageNumber - 1];
    return std::nullopt;
  });
}

}  // namespace

void onPrevPage(Session& session) {
  MainControls& c = session.controls;
  c.enable(Control::prevPageButton, false);
  const bool atFirst = session.state.with([](SearchState& s) {
    if (s.pageNumber - 1 <= 0) return true;
    --s.pageNumber;
    return false;
  });
  if (atFirst) {
    c.messageBox(gbkFromUtf8("已经是第一页"), gbkFromUtf8("信息"));
  } else if (const std::optional<Bytes> answer = storedPage(session)) {
    showStoredPage(session, *answer);
  }
  c.enable(Control::prevPageButton, true);
}

void onNextPage(Session& session) {
  session.controls.enable(Control::nextPageButton, false);
  session.state.with([](SearchState& s) {
    s.newCategoryFlag = false;
    ++s.pageNumber;
  });
  if (const std::optional<Bytes> answer = storedPage(session)) {
    showStoredPage(session, *answer);
  } else {
    startFetch(session);
  }
}

void onSubCategoryChanged(Session& session) {
  if (session.controls.selection(Control::subCategoryBox) >= 1) startSearch(session);
}

void onOptionChanged(Session& session, OptionBox box) {
  MainControls& c = session.controls;
  // Nothing to search for without a category or a keyword. Entry 0 of the category list is a
  // category like any other.
  if (c.selection(Control::categoryList) < 0 && c.text(Control::keywordBox).empty()) return;
  // A range takes effect only once both of its bounds are chosen.
  if (box == OptionBox::price &&
      (c.selection(Control::minPriceBox) < 1 || c.selection(Control::maxPriceBox) < 1))
    return;
  if (box == OptionBox::credit &&
      (c.selection(Control::minCreditBox) < 1 || c.selection(Control::maxCreditBox) < 1))
    return;
  startSearch(session);
}

bool onKeywordKey(Session& session, int virtualKey, const std::function<void()>& openAccountDialog) {
  if (virtualKey == kKeyEnter) {
    startSearch(session);
    return true;
  }
  if (virtualKey == kKeyF12) {
    if (openAccountDialog) openAccountDialog();
    return true;
  }
  return false;  // every other key edits the box as usual
}

void onDisplayModeChanged(Session& session) {
  const std::uint64_t serial = session.state.with([](SearchState& s) { return s.itemsSerial; });
  buildResultPage(session, serial);
}

WindowLayout layoutFor(int width, int height, const WindowLayout& current) {
  WindowLayout next = current;
  next.categoryList.height = height - current.categoryList.y;
  next.edgeButton.x = width;
  next.edgeButton.y = 0;
  next.forumLink.x = width - 70;
  next.browserView = {current.categoryList.width + 5, current.categoryList.y,
                      width - current.categoryList.width - 5, height - current.categoryList.y};
  return next;
}

}  // namespace pinlan
