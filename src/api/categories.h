// The two category choosers: the top-level list and the sub-category box.
#pragma once

#include <vector>

#include "api/search_state.h"

namespace pinlan {

struct Category {
  Text cid;   // as read from the answer
  Text name;  // GBK
};

// The categories of one converted taobao.itemcats.get answer in answer order; an entry without
// a cid or a name is left out. No list (a failed fetch, an error answer) gives none.
std::vector<Category> readCategories(std::string_view answer);

// Fetches the children of `parentCid`. For 0 they are appended to the top-level list; otherwise
// they fill the sub-category box behind its heading, but only while `run` is the newest
// sub-category load (an older load adds nothing). Ends by selecting the box's entry 0.
void loadCategories(Session& session, long parentCid, std::uint64_t run);

}  // namespace pinlan
