// Filling the two category choosers from the platform.
#pragma once

#include <cstdint>

#include "core/session.h"

namespace pinlan {

// Fetches the children of `parentCid` from the platform in use. For 0 they are appended to the
// top-level list while `run` is the newest top-level load (SearchState::topCategoryRun);
// otherwise they fill the sub-category box behind its heading, but only while `run` is the
// newest sub-category load. An older load adds nothing. Ends by selecting the box's entry 0.
void loadCategories(Session& session, long parentCid, std::uint64_t run);

}  // namespace pinlan
