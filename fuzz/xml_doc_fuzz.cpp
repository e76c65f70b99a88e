// Any bytes: load them, then walk the tree by the readers' paths and by a path the input picks.
// A crash, a sanitizer report or a broken promise of the interface (a failed call that touched
// its target, a load result that disagrees with what the reads find) is a finding.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "api/xml_doc.h"

namespace {

void check(bool holds) {
  if (!holds) std::abort();
}

void probe(const pinlan::XmlDoc& doc, const std::string& path) {
  int count = -12345;
  pinlan::Text value = "untouched";
  const bool counted = doc.childCount(path, count);
  const bool read = doc.readText(path, value);
  check(counted == read);
  if (!counted) check(count == -12345 && value == "untouched");
  if (counted) check(count >= 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  pinlan::XmlDoc doc;
  const bool loaded = doc.load(bytes);
  check(loaded == doc.loaded());
  int rootChildren = -1;
  check(doc.childCount("@1/", rootChildren) == loaded);

  for (const char* path : {"@1", "@1/taobaoke_items/", "@1/taobaoke_items/@1/title",
                           "@1/users/@2/seller_credit/score", "@1/item_cats/@1/name", "@1/@1/@1",
                           "@1/@0", "@1/@99999999999999999999", "@1//", "@2"}) {
    probe(doc, path);
  }

  // A path chosen by the input: the text of its first comment, which the load drops, so one
  // well-formed input both shapes the tree and asks for a node of it.
  const std::size_t open = bytes.find("<!--");
  if (open != std::string_view::npos) {
    const std::size_t close = bytes.find("-->", open + 4);
    const std::size_t end = close == std::string_view::npos ? bytes.size() : close;
    probe(doc, std::string(bytes.substr(open + 4, end - open - 4)));
  }

  // Walk the first levels by position, as the list readers do.
  if (loaded) {
    for (int i = 1; i <= rootChildren && i <= 8; ++i) {
      const std::string child = "@1/@" + std::to_string(i);
      probe(doc, child);
      for (int j = 1; j <= 4; ++j) probe(doc, child + "/@" + std::to_string(j) + "/");
    }
  }

  // A failed load must leave nothing behind, whatever the previous tree held.
  doc.load(std::string_view());
  check(!doc.loaded());
  probe(doc, "@1/");
  return 0;
}
