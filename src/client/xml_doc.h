// One parsed platform answer, read by short node paths.
//
// The answer is GBK text, its characters told apart by the pair rule of text.h: a valid pair is
// one character everywhere, in markup, names, values and paths (its second byte is never read
// as ']', '@' or the like), and no pair ever ends in '<', '>', '/', '&', ';', '=', a quote or a
// blank. A byte that is not part of a valid pair (0x80, 0xFF, a first byte before markup) is a
// character of its own, so the markup after it is read as markup.
//
// Loading:
//  - comments ("<!--" .. "-->") are removed before anything else is looked at;
//  - the declaration and every other "<?" or "<!" construct is skipped, except a CDATA section
//    inside an element, which is part of that element's text;
//  - empty input, input without a root element, an end tag that does not match its start tag,
//    an element left open, a second root element, character data outside the root, a comment,
//    CDATA section or other construct that never ends, any other malformed markup and input
//    of 4 GiB or more fail the load;
//  - attributes are checked for form (name = quoted value) and otherwise ignored.
//
// Node paths: segments separated by "/".
//  - The first segment is the root: "@1" (exactly) selects it whatever its name; any other
//    segment starting with "@" selects nothing; a plain name selects it if it equals its name.
//  - Each later segment steps to a child element: "@N" (decimal digits only, N >= 1) is the
//    N-th child among all child elements, counted from 1; any other segment is the first
//    child whose name equals it byte for byte.
//  - A trailing "/" selects the element reached before it; an empty middle segment selects
//    nothing.
//
// Text value of an element: the character data after its start tag up to the next start or
// end tag (text after a child element belongs to no value), without leading and trailing
// space, tab, CR and LF. If that stretch holds CDATA sections, the value is the content of
// the last one, trimmed the same way and otherwise copied as it stands. Otherwise the
// references "&lt;" "&gt;" "&amp;" "&apos;" "&quote;" are decoded in one left-to-right pass
// and every other "&..." run ("&quot;", numeric references, a stray "&") is copied as it
// stands. Processing instructions and other skipped constructs inside the stretch do not end
// it; they are left out of the value.
//
// One XmlDoc belongs to one reader: a load must not overlap any other call on the same
// document. Reads keep no state, so a loaded document may be read from several threads.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "client/text.h"

namespace pinlan {

class XmlDoc {
 public:
  // Parses `gbkBytes`, replacing the previous tree in every case. Returns true when a tree was
  // built; on false the document is empty and every later count or read finds nothing.
  bool load(std::string_view gbkBytes);

  // When `path` selects an element: sets `count` to its number of child elements and returns
  // true. Otherwise returns false and leaves `count` unchanged.
  bool childCount(std::string_view path, int& count) const;

  // When `path` selects an element: replaces `value` with its text value (possibly empty) and
  // returns true. Otherwise returns false and leaves `value` unchanged.
  bool readText(std::string_view path, Text& value) const;

 private:
  static constexpr std::uint32_t kNone = 0xFFFFFFFFu;

  struct Node {
    std::uint32_t nameBegin;  // offset of the name in buffer_
    std::uint32_t nameLength;
    std::uint32_t textBegin;   // offset just after the start tag's '>', kNone if self-closing
    std::uint32_t textEnd;     // the first markup after textBegin (character data ends there)
    std::uint32_t parent;      // kNone for the root
    std::uint32_t childBegin;  // first entry of this element's children in children_
    std::uint32_t childCount;
    std::uint32_t textKind;  // kPlainText or a combination of the two flags below
  };
  static constexpr std::uint32_t kPlainText = 0;
  static constexpr std::uint32_t kMayHoldReference = 1;  // an '&' stands in [textBegin, textEnd)
  static constexpr std::uint32_t kInterrupted = 2;  // a "<?" or "<!" construct stands at textEnd

  void clear();
  // Builds the tree from buffer_. Stops, false, at a comment opener, setting the flag.
  bool parse(bool& sawCommentOpener);
  std::uint32_t select(std::string_view path) const;

  std::string buffer_;       // the answer, without its comments if it had any
  std::vector<Node> nodes_;  // document order; nodes_[0] is the root
  // One entry per element but the root, each element's children side by side in document
  // order. A lookup by name scans the keys and reads the name itself only on a likely match.
  struct Child {
    std::uint64_t key;        // name length and first bytes
    std::uint32_t node;       // index in nodes_
    std::uint32_t nameBegin;  // the child's name in buffer_, here to spare a look at nodes_
  };
  std::vector<Child> children_;
};

}  // namespace pinlan
