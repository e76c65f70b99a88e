#include "core/category_load.h"

#include "client/categories.h"

namespace pinlan {

void loadCategories(Session& session, long parentCid, std::uint64_t run) {
  const PlatformJob platform = platformForJob(session);
  const std::vector<Category> categories =
      platform.client->fetchCategories(platform.exchange, parentCid);
  MainControls& c = session.controls;

  if (parentCid == 0) {
    // Held from the check to the last entry: a reload for another platform empties the list and
    // numbers its load in one step under it, so the lists of two loads never mix.
    std::lock_guard listLock(session.categoryListMutex);
    for (const Category& cat : categories) {
      // Name and cid go in together, so entry i of the list always has cid entry i.
      const bool newest = session.state.with([&](SearchState& s) {
        if (s.topCategoryRun != run) return false;
        s.topCategoryIds.push_back(cat.cid);
        return true;
      });
      if (!newest) return;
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
