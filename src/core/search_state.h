// The process-wide search state: page, paging store, categories, the items shown.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "client/item_record.h"
#include "client/text.h"

namespace pinlan {

// The affiliate account that earns the commission when the user has set none of their own.
inline constexpr std::string_view kBuiltInNick = "hollowfern";

struct SearchState {
  int pageNumber = 0;            // the page the next fetch asks for
  bool newCategoryFlag = false;  // a category was clicked and its sub-categories are due
  Text affiliateNick{kBuiltInNick};
  std::vector<Bytes> pageStore;  // converted answers of the current search sequence; [n-1] = page n
  std::vector<Text> topCategoryIds;  // parallel to the items of the category list
  std::vector<Text> subCategoryIds;  // [k] belongs to item k+1 of the sub-category box
  std::uint64_t searchSerial = 0;    // number of the newest search; older ones are stale
  std::uint64_t subCategoryRun = 0;  // number of the newest sub-category load
  std::uint64_t topCategoryRun = 0;  // number of the newest top-level load (0: the one at start)

  std::vector<ItemRecord> items;     // the shown page's items, in answer order
  std::uint64_t itemsSerial = 0;     // the search the items came from
  std::vector<Text> badges;          // credit icon addresses; [k] belongs to items[k]

  bool pageFaultShown = false;       // the status label says the result page cannot be written
  Text labelBeforePageFault;         // what the status label said before that,
  bool labelShownBeforePageFault = false;  // and whether it was shown
};

}  // namespace pinlan
