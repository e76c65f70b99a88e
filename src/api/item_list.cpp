/*
 * Turns a converted items answer into item records: readItemList reads seven fields of each item
 * by position, and parseItemList, only while its search is newest, either steps the page back and
 * reports no result or stores the items and starts the credit lookup.
 */
#include "api/item_list.h"

#include "api/encoding.h"
#include "api/xml_doc.h"

namespace pinlan {

std::optional<std::vector<ItemRecord>> readItemList(std::string_view answer) {
  XmlDoc doc;
  doc.load(answer);
  int count = 0;
  // No taobaoke_items list, as in a failed fetch or an error answer, gives nullopt; a found but
  // empty list gives an empty vector.
  if (!doc.childCount("@1/taobaoke_items/", count)) return std::nullopt;
  std::vector<ItemRecord> items;
  items.reserve(static_cast<std::size_t>(count));
  for (int n = 1; n <= count; ++n) {
    const Text base = "@1/taobaoke_items/@" + decimal(n) + "/";
    ItemRecord r;
    // A missing field leaves its member empty; the record is still kept.
    doc.readText(base + "click_url", r.click_url);
    doc.readText(base + "commission", r.commission);
    doc.readText(base + "item_location", r.item_location);
    doc.readText(base + "nick", r.nick);
    doc.readText(base + "pic_url", r.pic_url);
    doc.readText(base + "price", r.price);
    doc.readText(base + "title", r.title);
    items.push_back(std::move(r));
  }
  return items;
}

void parseItemList(Session& session, const Bytes& answer, std::uint64_t serial) {
  std::optional<std::vector<ItemRecord>> items = readItemList(asText(answer));
  MainControls& c = session.controls;
  if (!items) {
    whenNewest(session, serial, [&] {
      session.state.with([&](SearchState& s) {
        --s.pageNumber;
        // The items held (those of the page still shown) become this search's, so the display
        // modes still rebuild that page rather than taking it for an overtaken one.
        s.itemsSerial = serial;
      });
      c.enable(Control::categoryList, true);
      c.notify(gbkFromUtf8("没有找到您需要的宝贝"), gbkFromUtf8("信息"));
    });
    return;
  }
  whenNewest(session, serial, [&] {
    session.state.with([&](SearchState& s) {
      s.items = std::move(*items);
      s.itemsSerial = serial;
      s.searchInProgress = false;
    });
    if (session.steps.lookupCredit)
      session.jobs.start([&session, serial] { session.steps.lookupCredit(session, serial); });
  });
}

}  // namespace pinlan
