/*
 * Reads a converted item-category answer into cid and name pairs and feeds them to the choosers:
 * loadCategories fetches one parent's children, reads them with readCategories, then fills the
 * top-level list, or the sub-category box for the newest run only.
 */
#include "api/categories.h"

#include "api/encoding.h"
#include "api/itemcats_request.h"
#include "api/platform_fetch.h"
#include "api/xml_doc.h"

namespace pinlan {

std::vector<Category> readCategories(std::string_view answer) {
  XmlDoc doc;
  doc.load(answer);
  int count = 0;
  // A failed load or an answer without item_cats leaves count at 0, so the result is empty.
  doc.childCount("@1/item_cats/", count);
  std::vector<Category> out;
  out.reserve(static_cast<std::size_t>(count));
  for (int n = 1; n <= count; ++n) {
    const Text base = "@1/item_cats/@" + decimal(n) + "/";
    Category c;
    // Both reads must succeed; an entry missing either is skipped and later entries keep their
    // order.
    if (doc.readText(base + "cid", c.cid) && doc.readText(base + "name", c.name))
      out.push_back(std::move(c));
  }
  return out;
}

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
    // An older run stores no ids and adds no entries, so subCategoryIds stays in step with the
    // box.
    if (s.subCategoryRun != run) return false;
    for (const Category& cat : categories) s.subCategoryIds.push_back(cat.cid);
    return true;
  });
  if (!newest) return;
  for (const Category& cat : categories) c.addItem(Control::subCategoryBox, cat.name);
  c.select(Control::subCategoryBox, 0);
}

}  // namespace pinlan
