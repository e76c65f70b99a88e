// The two category choosers: the top-level list and the sub-category box.
#pragma once

#include <vector>

#include "client/text.h"

namespace pinlan {

struct Category {
  Text cid;   // as read from the answer
  Text name;  // GBK
};

// The categories of one converted taobao.itemcats.get answer in answer order; an entry without
// a cid or a name is left out. No list (a failed fetch, an error answer) gives none.
std::vector<Category> readCategories(std::string_view answer);

}  // namespace pinlan
