#include "client/categories.h"

#include "client/xml_doc.h"

namespace pinlan {

std::vector<Category> readCategories(std::string_view answer) {
  XmlDoc doc;
  doc.load(answer);
  int count = 0;
  doc.childCount("@1/item_cats/", count);
  std::vector<Category> out;
  out.reserve(static_cast<std::size_t>(count));
  for (int n = 1; n <= count; ++n) {
    const Text base = "@1/item_cats/@" + decimal(n) + "/";
    Category c;
    if (doc.readText(base + "cid", c.cid) && doc.readText(base + "name", c.name))
      out.push_back(std::move(c));
  }
  return out;
}

}  // namespace pinlan
