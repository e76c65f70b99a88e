// One parsed platform answer, read by short node paths or walked element by element.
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
// Walking: element(path) finds an element once; its children are then reached by position or
// by name without another path, which is how a list reader reads the fields of each entry.
// Both ways give the same elements and the same values.
//
// One XmlDoc belongs to one reader: a load must not overlap any other call on the same
// document, nor any use of an Element taken from it. Reads keep no state, so a loaded document
// may be read from several threads.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "client/text.h"

namespace pinlan {

class XmlDoc {
 public:
  class Element;
  class NameSet;

  // Parses `gbkBytes`, replacing the previous tree in every case. Returns true when a tree was
  // built; on false the document is empty and every later count or read finds nothing.
  bool load(std::string_view gbkBytes);

  // As load, but the document reads `gbkBytes` where they stand instead of keeping a copy
  // (it still copies an answer that holds a comment, to take the comments out). The bytes
  // must stay alive and unchanged until the next load or the document's end.
  bool loadInPlace(std::string_view gbkBytes);

  // When `path` selects an element: sets `count` to its number of child elements and returns
  // true. Otherwise returns false and leaves `count` unchanged.
  bool childCount(std::string_view path, int& count) const;

  // When `path` selects an element: replaces `value` with its text value (possibly empty) and
  // returns true. Otherwise returns false and leaves `value` unchanged.
  bool readText(std::string_view path, Text& value) const;

  // The element `path` selects, or none.
  Element element(std::string_view path) const;

 private:
  static constexpr std::uint32_t kNone = 0xFFFFFFFFu;

  struct Node {
    std::uint32_t nameBegin;  // offset of the name in buffer_
    std::uint32_t nameLength;
    // The text value, settled by the load for all but interrupted values: the trimmed bytes
    // as they stand in the answer (kPlainText) or decoded into decoded_ (kDecoded). For
    // kInterrupted, valueBegin is just after the start tag and the read assembles the value.
    std::uint32_t valueBegin;
    std::uint32_t valueLength;
    std::uint32_t parent;      // kNone for the root
    std::uint32_t childBegin;  // first entry of this element's children in children_
    std::uint32_t childCount;
    std::uint32_t textKind;
  };
  static constexpr std::uint32_t kPlainText = 0;
  static constexpr std::uint32_t kDecoded = 1;
  static constexpr std::uint32_t kInterrupted = 2;  // a "<?" or "<!" construct ends the text

  void clear();
  bool loadFrom(std::string_view gbkBytes, bool copy);
  // Builds the tree from `s`, the bytes source() will show. Stops, false, at a comment
  // opener, setting the flag.
  bool parse(std::string_view s, bool& sawCommentOpener);
  std::uint32_t select(std::string_view path) const;
  std::uint32_t childAt(std::uint32_t parent, std::uint64_t position) const;
  std::uint32_t childNamed(std::uint32_t parent, std::string_view name) const;
  bool readNode(std::uint32_t index, Text& value) const;
  // The answer's bytes being read: the caller's after loadInPlace, else buffer_.
  std::string_view source() const {
    return borrowedData_ != nullptr ? std::string_view(borrowedData_, borrowedSize_)
                                    : std::string_view(buffer_);
  }

  std::string buffer_;      // the answer, without its comments if it had any
  const char* borrowedData_ = nullptr;
  std::uint32_t borrowedSize_ = 0;
  // Values with references, decoded: decodedSize_ bytes used of decodedCapacity_, kept from
  // load to load.
  std::unique_ptr<char[]> decoded_;
  std::uint32_t decodedSize_ = 0;
  std::uint32_t decodedCapacity_ = 0;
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

// An element of a loaded document, or none. It stays valid until the document's next load or
// its end; an Element that selects nothing gives nothing from every step.
class XmlDoc::Element {
 public:
  Element() = default;

  explicit operator bool() const { return doc_ != nullptr; }

  // Its number of child elements; 0 for none.
  int childCount() const;

  // The `position`-th child element counted from 1, as a path's "@N" step.
  Element child(std::uint64_t position) const;

  // The first child element whose name equals `name` byte for byte (a name starting with '@'
  // is a name here, not a position).
  Element child(std::string_view name) const;

  // As XmlDoc::readText: false, `value` unchanged, when this is none.
  bool readText(Text& value) const;

  // child(name).readText(value) in one step, for reading the fields of a list's entries.
  bool readText(std::string_view childName, Text& value) const;

  // readText(names.name(k), *values[k]) for every name of the set, in one walk over the
  // children that looks each child's name up in the set once: the first child of a name still
  // gives its value, and a name no child has leaves its value unchanged. `values` holds one
  // entry per name. Returns the names found, bit k for name k; 0 when this is none.
  std::uint32_t readTexts(const NameSet& names, std::span<Text* const> values) const;

 private:
  friend class XmlDoc;
  Element(const XmlDoc* doc, std::uint32_t index)
      : doc_(index == kNone ? nullptr : doc), index_(index) {}

  const XmlDoc* doc_ = nullptr;
  std::uint32_t index_ = 0;
};

// Up to 16 distinct child names to read from many elements alike, hashed once.
class XmlDoc::NameSet {
 public:
  static constexpr std::size_t kMaxNames = 16;

  // `names` must differ from each other and stay alive as long as the set.
  explicit NameSet(std::span<const std::string_view> names);

  std::size_t size() const { return count_; }
  std::string_view name(std::size_t k) const { return names_[k]; }

 private:
  friend class XmlDoc;
  static constexpr std::size_t kSlots = 2 * kMaxNames;  // a power of two
  static std::size_t slotOf(std::uint64_t key);

  struct Slot {
    std::uint64_t key = 0;  // 0: free (an empty name, which no element has, is never stored)
    std::uint32_t name = 0;
  };
  std::array<Slot, kSlots> slots_{};
  std::array<std::string_view, kMaxNames> names_{};
  std::size_t count_ = 0;
  std::uint32_t findable_ = 0;  // bit k: name k is not empty
};

}  // namespace pinlan
