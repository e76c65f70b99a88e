// The search step that takes a fetched items answer as the shown page's.
#pragma once

#include <cstdint>

#include "core/session.h"

namespace pinlan {

// Takes the items of search `serial`'s answer, as the platform in use reads it, as the shown
// page's and has the credit lookup follow: on a job thread, on that thread once the parse is
// done; elsewhere on a new job. An answer without items shows the platform's problem, or
// "没有找到您需要的宝贝" when it gave none (without waiting for the box), steps the page number
// back and gives the category list back to the user, keeping the items held (the page still
// shown) as this search's for the display modes to rebuild. Once a newer search has begun, it
// does none of this. Runs on the search's job thread, or on the UI thread when a page comes back
// from the page store.
void parseItemList(Session& session, const Bytes& answer, std::uint64_t serial);

}  // namespace pinlan
