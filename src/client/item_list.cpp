/*
 * Reads a search answer's item list into records: the answer is parsed in place, the element at
 * "@1/taobaoke_items" is looked up, and each of its children fills one ItemRecord, in child order.
 */
#include "client/item_list.h"

#include "client/xml_doc.h"

namespace pinlan {

namespace {

constexpr std::string_view kFields[] = {"click_url", "commission", "item_location", "nick",
                                        "pic_url",   "price",      "title"};

}  // namespace

std::optional<std::vector<ItemRecord>> readItemList(std::string_view answer) {
  static const XmlDoc::NameSet fields(kFields);
  XmlDoc doc;
  doc.loadInPlace(answer);  // `answer` outlives the document
  const XmlDoc::Element list = doc.element("@1/taobaoke_items");
  // No such element, including on an answer that failed to parse, gives nullopt rather than an
  // empty list.
  if (!list) return std::nullopt;
  const int count = list.childCount();
  std::vector<ItemRecord> items(static_cast<std::size_t>(count));
  for (int n = 0; n < count; ++n) {
    // Child numbers passed here start at 1, so n = 0 reads child 1.
    const XmlDoc::Element item = list.child(static_cast<std::uint64_t>(n) + 1);
    ItemRecord& r = items[static_cast<std::size_t>(n)];
    // In the order of kFields.
    Text* const values[] = {&r.click_url, &r.commission, &r.item_location, &r.nick,
                            &r.pic_url,   &r.price,      &r.title};
    // values must stay in the order of kFields.
    item.readTexts(fields, values);
  }
  return items;
}

}  // namespace pinlan
