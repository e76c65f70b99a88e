// The main window's handlers that decide when a search runs and which page is shown. Each runs on
// the UI thread and returns at once; the work it starts runs on job threads.
#pragma once

#include <functional>

#include "core/session.h"

namespace pinlan {

// "上一页": shows the previous page from the page store, never fetching; on page 1 it says
// "已经是第一页".
void onPrevPage(Session& session);

// "下一页": shows the next page from the store, or fetches it when it is not held yet.
void onNextPage(Session& session);

// A choice in the sub-category box: entry 1 or more searches that sub-category from page 1;
// entry 0 (the heading) does nothing.
void onSubCategoryChanged(Session& session);

// Which filter box changed: the price and credit boxes search only once both bounds are chosen.
enum class OptionBox { areaOrSort, price, credit };
void onOptionChanged(Session& session, OptionBox box);

// A key pressed in the keyword box. Enter searches, F12 calls `openAccountDialog`; returns true
// when the key was handled here, false when the box should get it as usual.
inline constexpr int kKeyEnter = 13;
inline constexpr int kKeyF12 = 0x7B;
bool onKeywordKey(Session& session, int virtualKey, const std::function<void()>& openAccountDialog);

// A click on one of the two display-mode radio buttons: the page of the items held is rebuilt in
// the newly chosen mode, without any request.
void onDisplayModeChanged(Session& session);

// The geometry the resize handler gives the controls, in client pixels.
struct Rect {
  int x = 0, y = 0, width = 0, height = 0;
  bool operator==(const Rect&) const = default;
};
struct WindowLayout {
  Rect categoryList, edgeButton, forumLink, browserView;
};
// `current` holds the controls' present rectangles; the result is where they go for a client
// area of `width` x `height`.
WindowLayout layoutFor(int width, int height, const WindowLayout& current);

}  // namespace pinlan
