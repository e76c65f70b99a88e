// The item search: from the state of the search controls to a fetched, converted answer.
#pragma once

#include <cstdint>

#include "client/search_request.h"
#include "core/session.h"

namespace pinlan {

// Reads the filter boxes, the category choosers and the keyword into a query (without page and
// nick). On the way it puts an inverted price or credit range right on screen, and, for a newly
// clicked top-level category, empties the sub-category box, gives it its heading and starts the
// sub-category load.
SearchQuery readSearchControls(Session& session);

// One search, run on a job thread: reads the controls, disables the category list, signs and
// fetches the request, converts the answer, keeps it for paging and hands it to the item parse.
// `serial` is the search's number; once a newer search has started, this one changes nothing
// more (see `whenNewest`): it does not disable the category list, and its answer is dropped
// rather than stored or shown.
void runSearch(Session& session, std::uint64_t serial);

// The search button, Enter and the filter boxes: a new query from page 1 with an empty page store.
// Returns at once; the search runs on a job thread.
void startSearch(Session& session);

// A press on the top-level category list: page 1 of that category, its sub-categories reloaded,
// the keyword cleared. Returns at once.
void onCategorySelected(Session& session);

// Starts runSearch on a job thread as a new search number without touching the page store or the
// page number (the paging handlers fetch a page not stored yet this way). Returns the number.
std::uint64_t startFetch(Session& session);

}  // namespace pinlan
