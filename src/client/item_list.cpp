#include "client/item_list.h"

#include "client/xml_doc.h"

namespace pinlan {

std::optional<std::vector<ItemRecord>> readItemList(std::string_view answer) {
  XmlDoc doc;
  doc.loadInPlace(answer);  // `answer` outlives the document
  const XmlDoc::Element list = doc.element("@1/taobaoke_items");
  if (!list) return std::nullopt;
  const int count = list.childCount();
  std::vector<ItemRecord> items(static_cast<std::size_t>(count));
  for (int n = 0; n < count; ++n) {
    const XmlDoc::Element item = list.child(static_cast<std::uint64_t>(n) + 1);
    ItemRecord& r = items[static_cast<std::size_t>(n)];
    item.readText("click_url", r.click_url);
    item.readText("commission", r.commission);
    item.readText("item_location", r.item_location);
    item.readText("nick", r.nick);
    item.readText("pic_url", r.pic_url);
    item.readText("price", r.price);
    item.readText("title", r.title);
  }
  return items;
}

}  // namespace pinlan
