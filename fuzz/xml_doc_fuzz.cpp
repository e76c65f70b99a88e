// Any bytes: load them, then walk the tree by the readers' paths and by a path the input picks.
// A crash, a sanitizer report or a broken promise of the interface (a failed call that touched
// its target, a load result that disagrees with what the reads find) is a finding. So is any
// difference once the input is shifted by a few leading blanks: they mean nothing outside the
// root, but they move every byte to another place in the blocks the scans read at a time.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "client/xml_doc.h"

namespace {

void check(bool holds) {
  if (!holds) std::abort();
}

// What a count and a read of `path` give, as one string to compare.
std::string probe(const pinlan::XmlDoc& doc, const std::string& path) {
  int count = -12345;
  pinlan::Text value = "untouched";
  const bool counted = doc.childCount(path, count);
  const bool read = doc.readText(path, value);
  check(counted == read);
  if (!counted) {
    check(count == -12345 && value == "untouched");
    return "-";
  }
  check(count >= 0);
  return std::to_string(count) + ":" + value;
}

std::vector<std::string> pathsFor(std::string_view bytes) {
  std::vector<std::string> paths = {"@1",
                                    "@1/",
                                    "@1/taobaoke_items/",
                                    "@1/taobaoke_items/@1/title",
                                    "@1/users/@2/seller_credit/score",
                                    "@1/item_cats/@1/name",
                                    "@1/@1/@1",
                                    "@1/@0",
                                    "@1/@99999999999999999999",
                                    "@1//",
                                    "@2"};
  // A path chosen by the input: the text of its first comment, which the load drops, so one
  // well-formed input both shapes the tree and asks for a node of it.
  const std::size_t open = bytes.find("<!--");
  if (open != std::string_view::npos) {
    const std::size_t close = bytes.find("-->", open + 4);
    const std::size_t end = close == std::string_view::npos ? bytes.size() : close;
    paths.emplace_back(bytes.substr(open + 4, end - open - 4));
  }
  // The first levels by position, as the list readers walk them.
  for (int i = 1; i <= 8; ++i) {
    const std::string child = "@1/@" + std::to_string(i);
    paths.push_back(child);
    for (int j = 1; j <= 4; ++j) paths.push_back(child + "/@" + std::to_string(j) + "/");
  }
  return paths;
}

std::vector<std::string> readAll(std::string_view bytes, const std::vector<std::string>& paths,
                                 bool& loaded) {
  pinlan::XmlDoc doc;
  loaded = doc.load(bytes);
  std::vector<std::string> results;
  for (const std::string& path : paths) results.push_back(probe(doc, path));
  check((results[1] != "-") == loaded);

  // A failed load must leave nothing behind, whatever the previous tree held.
  doc.load(std::string_view());
  check(probe(doc, "@1/") == "-");
  return results;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const std::vector<std::string> paths = pathsFor(bytes);
  bool loaded = false;
  const std::vector<std::string> results = readAll(bytes, paths, loaded);
  for (const std::size_t shift : {std::size_t{1}, std::size_t{7}}) {
    const std::string shifted = std::string(shift, ' ') + std::string(bytes);
    bool shiftedLoaded = false;
    check(readAll(shifted, paths, shiftedLoaded) == results);
    check(shiftedLoaded == loaded);
  }
  return 0;
}
