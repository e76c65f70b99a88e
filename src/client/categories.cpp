/*
 * Reads the category list from a converted XML answer, keeping only entries that carry both
 * fields.
 */
#include "client/categories.h"

#include "client/xml_doc.h"

namespace pinlan {

std::vector<Category> readCategories(std::string_view answer) {
  XmlDoc doc;
  doc.loadInPlace(answer);  // `answer` outlives the document
  const XmlDoc::Element list = doc.element("@1/item_cats");
  const int count = list.childCount();
  std::vector<Category> out;
  out.reserve(static_cast<std::size_t>(count));
  // Children are numbered from 1, so n runs from 1 to count; an entry lacking cid or name is
  // skipped.
  for (int n = 1; n <= count; ++n) {
    const XmlDoc::Element entry = list.child(static_cast<std::uint64_t>(n));
    Category c;
    if (entry.child("cid").readText(c.cid) && entry.child("name").readText(c.name))
      out.push_back(std::move(c));
  }
  return out;
}

}  // namespace pinlan
