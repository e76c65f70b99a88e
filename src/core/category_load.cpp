#include "core/category_load.h"

#include "client/categories.h"
#include "client/itemcats_request.h"
#include "core/platform_fetch.h"

namespace pinlan {

void loadCategories(Session& session, long parentCid, std::uint64_t run) {
  const SignedRequest request =
      buildItemCatsRequest(parentCid, currentTimestamp(), session.endpoints.gatewayUrl);
  const Bytes answer = fetchPlatformAnswer(session, request.url);
  const std::vector<Category> categories = readCategories(asText(answer));
  MainControls& c = session.controls;

  if (parentCid == 0) {
    for (const Category& cat : categories) {
      // Name and cid go in together, so entry i of the list always has cid entry i.
      session.state.with([&](SearchState& s) { s.topCategoryIds.push_back(cat.cid); });
      c.addItem(Control::categoryList, cat.name);
    }
    c.select(Control::subCategoryBox, 0);
    return;
  }

  std::lock_guard boxLock(session.subCategoryBoxMutex);
  const bool newest = session.state.with([&](SearchState& s) {
    if (s.subCategoryRun != run) return false;
    for (const Category& cat : categories) s.subCategoryIds.push_back(cat.cid);
    return true;
  });
  if (!newest) return;
  for (const Category& cat : categories) c.addItem(Control::subCategoryBox, cat.name);
  c.select(Control::subCategoryBox, 0);
}

}  // namespace pinlan
