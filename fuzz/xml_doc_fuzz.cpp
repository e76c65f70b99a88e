// Any bytes: load them, then walk the tree by the readers' paths and by a path the input picks,
// and again element by element from each path's element. A crash, a sanitizer report or a
// broken promise of the interface (a failed call that touched its target, a load result that
// disagrees with what the reads find, a walk that reads otherwise than the path naming the same
// element, an in-place load that reads otherwise than a copying one) is a finding. So is any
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

// The element `at`, reached by walking, must read as `path` does; so must its first children,
// by position and by name.
void checkWalk(const pinlan::XmlDoc& doc, const pinlan::XmlDoc::Element& at,
               const std::string& path, int depth) {
  int count = -12345;
  pinlan::Text byPath = "untouched";
  pinlan::Text byWalk = "untouched";
  const bool found = doc.childCount(path, count);
  check(static_cast<bool>(at) == found);
  check(at.readText(byWalk) == doc.readText(path, byPath));
  check(byWalk == byPath);
  check(at.childCount() == (found ? count : 0));
  if (!found || depth == 0) return;
  // A found path ends in at most one "/", which selects the same element as without it.
  const std::string base = path.ends_with('/') ? path.substr(0, path.size() - 1) : path;
  for (int n = 1; n <= count && n <= 3; ++n) {
    const std::string childPath = base + "/@" + std::to_string(n);
    checkWalk(doc, at.child(static_cast<std::uint64_t>(n)), childPath, depth - 1);
  }
  check(!at.child(static_cast<std::uint64_t>(count) + 1));
  // By name: the first child so named, as a path with the name selects it.
  for (const char* name : {"title", "taobaoke_items", "users", "seller_credit", "score", "a"}) {
    checkWalk(doc, at.child(std::string_view(name)), base + "/" + name, 0);
    pinlan::Text inOneStep = "untouched";
    pinlan::Text viaPath = "untouched";
    check(at.readText(name, inOneStep) == doc.readText(base + "/" + name, viaPath));
    check(inOneStep == viaPath);
  }
}

// What a count and a read of `path` give, as one string to compare.
std::string probe(const pinlan::XmlDoc& doc, const std::string& path) {
  int count = -12345;
  pinlan::Text value = "untouched";
  const bool counted = doc.childCount(path, count);
  const bool read = doc.readText(path, value);
  check(counted == read);
  checkWalk(doc, doc.element(path), path, 2);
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
                                 bool& loaded, bool inPlace) {
  pinlan::XmlDoc doc;
  loaded = inPlace ? doc.loadInPlace(bytes) : doc.load(bytes);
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
  const std::vector<std::string> results = readAll(bytes, paths, loaded, false);
  // In place, from a buffer of exactly the input's size, so a read past it is reported.
  {
    const std::vector<char> exact(bytes.begin(), bytes.end());
    bool inPlaceLoaded = false;
    check(readAll(std::string_view(exact.data(), exact.size()), paths, inPlaceLoaded, true) ==
          results);
    check(inPlaceLoaded == loaded);
  }
  for (const std::size_t shift : {std::size_t{1}, std::size_t{7}}) {
    const std::string shifted = std::string(shift, ' ') + std::string(bytes);
    bool shiftedLoaded = false;
    check(readAll(shifted, paths, shiftedLoaded, shift == 7) == results);
    check(shiftedLoaded == loaded);
  }
  return 0;
}
