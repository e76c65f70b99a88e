// Reading the items of a search answer.
#pragma once

#include <optional>
#include <vector>

#include "client/item_record.h"
#include "client/text.h"

namespace pinlan {

// The items of one converted taobao.taobaoke.items.get answer in answer order, or nothing when
// the answer holds no item list (empty, malformed, or an error answer of the platform). A field
// an item lacks is empty text.
std::optional<std::vector<ItemRecord>> readItemList(std::string_view answer);

}  // namespace pinlan
