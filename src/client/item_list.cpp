#include "client/item_list.h"

#include "client/xml_doc.h"

namespace pinlan {

std::optional<std::vector<ItemRecord>> readItemList(std::string_view answer) {
  XmlDoc doc;
  doc.load(answer);
  int count = 0;
  if (!doc.childCount("@1/taobaoke_items/", count)) return std::nullopt;
  std::vector<ItemRecord> items;
  items.reserve(static_cast<std::size_t>(count));
  for (int n = 1; n <= count; ++n) {
    const Text base = "@1/taobaoke_items/@" + decimal(n) + "/";
    ItemRecord r;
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

}  // namespace pinlan
