// The fixed choices of the six filter boxes. A box's selected index picks the row of its table;
// row 0 of every filter table means "no filter".
#pragma once

#include <vector>

#include "client/text.h"

namespace pinlan {

struct OptionRow {
  Text label;  // GBK caption shown in the box
  Text value;  // GBK value sent with the request; empty for row 0 of the filter tables
};

const std::vector<OptionRow>& AreaTable();    // 34 rows, value = provinces for "area"
const std::vector<OptionRow>& SortTable();    // 6 rows, value for "sort"
const std::vector<OptionRow>& CreditTable();  // 21 rows, value for "start_credit"/"end_credit"

// The price boxes send their labels. They differ only in row 0, so comparing the two boxes'
// selected indices compares prices.
const std::vector<Text>& MinPriceList();  // 17 labels, "0" first
const std::vector<Text>& MaxPriceList();  // 17 labels, "价格不限" (no limit) first

}  // namespace pinlan
