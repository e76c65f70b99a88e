#include "api/xml_doc.h"

#include <cstring>
#include <limits>

namespace pinlan {

namespace {

constexpr std::size_t kNpos = std::string_view::npos;

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

bool isLead(char c) { return static_cast<unsigned char>(c) >= 0x80; }

// Every scan below walks whole characters from a known character start, so a second byte is
// never compared against markup. A lead byte that is the very last byte stands alone.
std::size_t nextChar(std::string_view s, std::size_t i) { return i + charLength(s, i); }

// First character start at or after `i` where `needle` (ASCII) begins, or kNpos.
std::size_t findFrom(std::string_view s, std::size_t i, std::string_view needle) {
  const char first = needle.front();
  while (i < s.size()) {
    const char c = s[i];
    if (c == first && s.compare(i, needle.size(), needle) == 0) return i;
    i += isLead(c) ? 2 : 1;
  }
  return kNpos;
}

// First character start at or after `i` that is the ASCII byte `wanted`, or kNpos.
std::size_t findChar(std::string_view s, std::size_t i, char wanted) {
  while (i < s.size()) {
    const char c = s[i];
    if (c == wanted) return i;
    i += isLead(c) ? 2 : 1;
  }
  return kNpos;
}

// End of character data starting at `i`: the next '<' that starts a character, or the end.
std::size_t skipText(std::string_view s, std::size_t i) {
  const std::size_t n = s.size();
  const char* p = s.data();
  while (i < n) {
    const unsigned char c = static_cast<unsigned char>(p[i]);
    if (c == '<') return i;
    i += (c >= 0x80) ? 2 : 1;
  }
  return n;
}

// Bytes that end a name inside a tag. A two-byte character never ends one.
bool endsName(char c) {
  return isBlank(c) || c == '/' || c == '>' || c == '=' || c == '<' || c == '"' || c == '\'';
}

std::size_t scanName(std::string_view s, std::size_t i) {
  while (i < s.size() && !endsName(s[i])) i = nextChar(s, i);
  return i;
}

std::size_t skipBlanks(std::string_view s, std::size_t i) {
  while (i < s.size() && isBlank(s[i])) ++i;
  return i;
}

// `i` is just past "<!" of a construct that is neither a comment nor CDATA (a DOCTYPE and the
// like). Its end is the first '>' outside quotes and outside a bracketed internal subset.
// Returns the position after that '>', or kNpos when the input ends first.
std::size_t skipDeclaration(std::string_view s, std::size_t i) {
  int depth = 0;
  while (i < s.size()) {
    const char c = s[i];
    if (c == '"' || c == '\'') {
      const std::size_t close = findChar(s, i + 1, c);
      if (close == kNpos) return kNpos;
      i = close + 1;
      continue;
    }
    if (c == '[') ++depth;
    if (c == ']' && depth > 0) --depth;
    if (c == '>' && depth == 0) return i + 1;
    i = nextChar(s, i);
  }
  return kNpos;
}

// The "<?" and "<!" constructs that are passed over wherever they stand. `i` is at '<'.
// Returns the position after the construct, kNpos when it is not one of them, or `failed`
// set when it never ends. A CDATA section is reported through `cdataBegin`/`cdataEnd`.
struct Skipped {
  std::size_t next = kNpos;
  bool failed = false;
  bool cdata = false;
  std::size_t cdataBegin = 0;
  std::size_t cdataEnd = 0;
};

Skipped skipConstruct(std::string_view s, std::size_t i) {
  Skipped r;
  if (i + 1 >= s.size()) return r;
  const char d = s[i + 1];
  std::size_t end = kNpos;
  if (d == '?') {
    end = findFrom(s, i + 2, "?>");
    if (end != kNpos) r.next = end + 2;
  } else if (d == '!') {
    if (s.compare(i, 9, "<![CDATA[") == 0) {
      end = findFrom(s, i + 9, "]]>");
      if (end != kNpos) {
        r.next = end + 3;
        r.cdata = true;
        r.cdataBegin = i + 9;
        r.cdataEnd = end;
      }
    } else {
      r.next = skipDeclaration(s, i + 2);
    }
  } else {
    return r;
  }
  r.failed = r.next == kNpos;
  return r;
}

// Comments go before anything else is read, wherever they stand. False when one never ends.
bool stripComments(std::string_view in, std::string& out) {
  // Most answers hold no comment at all: one plain search and a copy then do.
  if (in.find("<!--") == kNpos) {
    out.assign(in);
    return true;
  }
  out.clear();
  out.reserve(in.size());
  std::size_t done = 0;
  std::size_t i = 0;
  while (i < in.size()) {
    if (in[i] == '<' && in.compare(i, 4, "<!--") == 0) {
      const std::size_t end = findFrom(in, i + 4, "-->");
      if (end == kNpos) return false;
      out.append(in.substr(done, i - done));
      i = done = end + 3;
      continue;
    }
    i = nextChar(in, i);
  }
  out.append(in.substr(done));
  return true;
}

struct Trimmed {
  std::size_t begin;
  std::size_t end;
  bool hasReference;  // an '&' starts a character inside [begin, end)
};

// Bounds of `t` without leading and trailing blanks. Walks forward so that a blank that is the
// second byte of a two-byte character is never taken for a trailing blank.
Trimmed trimBounds(std::string_view t) {
  std::size_t i = skipBlanks(t, 0);
  Trimmed r{i, i, false};
  while (i < t.size()) {
    const char c = t[i];
    if (isLead(c)) {
      i = nextChar(t, i);
      r.end = i;
      continue;
    }
    ++i;
    if (c == '&') r.hasReference = true;
    if (!isBlank(c)) r.end = i;
  }
  return r;
}

// Length of the reference that starts `rest` and its replacement, or 0 when it is not one of
// the five decoded references. Any other run up to ';' is copied as it stands, which is why a
// plain prefix test is enough: none of the five holds an '&' or a two-byte character.
std::size_t matchReference(std::string_view rest, char& replacement) {
  struct Ref {
    std::string_view text;
    char value;
  };
  static constexpr Ref kRefs[] = {
      {"&lt;", '<'}, {"&gt;", '>'}, {"&amp;", '&'}, {"&apos;", '\''}, {"&quote;", '"'}};
  for (const Ref& ref : kRefs) {
    if (rest.substr(0, ref.text.size()) == ref.text) {
      replacement = ref.value;
      return ref.text.size();
    }
  }
  return 0;
}

void appendDecoded(std::string_view t, Text& out) {
  const Trimmed b = trimBounds(t);
  if (!b.hasReference) {
    out.append(t.substr(b.begin, b.end - b.begin));
    return;
  }
  std::size_t run = b.begin;
  std::size_t i = b.begin;
  while (i < b.end) {
    const char c = t[i];
    if (isLead(c)) {
      i = nextChar(t, i);
      continue;
    }
    char replacement = 0;
    const std::size_t len = c == '&' ? matchReference(t.substr(i, b.end - i), replacement) : 0;
    if (len == 0) {
      ++i;
      continue;
    }
    out.append(t.substr(run, i - run));
    out.push_back(replacement);
    i += len;
    run = i;
  }
  out.append(t.substr(run, b.end - run));
}

// The value of the stretch that starts at `i` (just after a start tag), into `out`.
void textValue(std::string_view s, std::size_t i, Text& out) {
  std::string_view single;  // the character data, while it is one piece
  std::string joined;       // the character data, once skipped constructs split it
  bool split = false;
  bool hasCdata = false;
  std::string_view cdata;
  while (i < s.size()) {
    const std::size_t end = skipText(s, i);
    const std::string_view piece = s.substr(i, end - i);
    if (!piece.empty()) {
      if (!split && single.empty()) {
        single = piece;
      } else {
        if (!split) joined.assign(single);
        split = true;
        joined.append(piece);
      }
    }
    // The load has checked every construct, so each one found here ends.
    const Skipped skipped = skipConstruct(s, end);
    if (skipped.next == kNpos) break;  // a start or end tag (or the end): the stretch is over
    if (skipped.cdata) {
      hasCdata = true;
      cdata = s.substr(skipped.cdataBegin, skipped.cdataEnd - skipped.cdataBegin);
    }
    i = skipped.next;
  }
  if (hasCdata) {
    const Trimmed b = trimBounds(cdata);
    out.append(cdata.substr(b.begin, b.end - b.begin));
    return;
  }
  appendDecoded(split ? std::string_view(joined) : single, out);
}

}  // namespace

void XmlDoc::clear() {
  buffer_.clear();
  nodes_.clear();
  children_.clear();
}

bool XmlDoc::load(std::string_view gbkBytes) {
  clear();
  // Offsets are 32-bit; kNone must stay free as a marker.
  if (gbkBytes.empty() || gbkBytes.size() >= kNone) return false;
  if (!stripComments(gbkBytes, buffer_) || !parse()) {
    clear();
    return false;
  }
  return true;
}

bool XmlDoc::parse() {
  const std::string_view s(buffer_);
  const std::size_t n = s.size();
  std::vector<std::uint32_t> open;  // explicit stack: nesting depth never reaches the call stack
  bool rootSeen = false;
  std::size_t i = 0;
  while (i < n) {
    if (s[i] != '<') {
      if (open.empty()) {
        if (!isBlank(s[i])) return false;  // character data outside the root
        ++i;
      } else {
        i = skipText(s, i);
      }
      continue;
    }
    if (i + 1 >= n) return false;

    const Skipped skipped = skipConstruct(s, i);
    if (skipped.failed) return false;
    if (skipped.next != kNpos) {
      i = skipped.next;
      continue;
    }

    if (s[i + 1] == '/') {
      if (open.empty()) return false;
      const std::size_t nameBegin = i + 2;
      const std::size_t nameEnd = scanName(s, nameBegin);
      const Node& top = nodes_[open.back()];
      if (nameEnd - nameBegin != top.nameLength ||
          std::memcmp(s.data() + nameBegin, s.data() + top.nameBegin, top.nameLength) != 0) {
        return false;
      }
      const std::size_t close = skipBlanks(s, nameEnd);
      if (close >= n || s[close] != '>') return false;
      open.pop_back();
      i = close + 1;
      continue;
    }

    if (open.empty() && rootSeen) return false;  // a second root
    const std::size_t nameBegin = i + 1;
    std::size_t j = scanName(s, nameBegin);
    if (j == nameBegin) return false;
    const std::size_t nameEnd = j;
    bool selfClosing = false;
    for (;;) {
      std::size_t k = skipBlanks(s, j);
      if (k >= n) return false;
      if (s[k] == '>') {
        j = k + 1;
        break;
      }
      if (s[k] == '/') {
        if (k + 1 >= n || s[k + 1] != '>') return false;
        selfClosing = true;
        j = k + 2;
        break;
      }
      if (k == j) return false;  // an attribute must be set off by a blank
      const std::size_t attrEnd = scanName(s, k);
      if (attrEnd == k) return false;
      k = skipBlanks(s, attrEnd);
      if (k >= n || s[k] != '=') return false;
      k = skipBlanks(s, k + 1);
      if (k >= n || (s[k] != '"' && s[k] != '\'')) return false;
      const std::size_t close = findChar(s, k + 1, s[k]);
      if (close == kNpos) return false;
      j = close + 1;
    }

    const auto index = static_cast<std::uint32_t>(nodes_.size());
    const std::uint32_t parent = open.empty() ? kNone : open.back();
    if (parent != kNone) ++nodes_[parent].childCount;
    nodes_.push_back(Node{static_cast<std::uint32_t>(nameBegin),
                          static_cast<std::uint32_t>(nameEnd - nameBegin),
                          selfClosing ? kNone : static_cast<std::uint32_t>(j), parent, 0, 0});
    rootSeen = true;
    if (!selfClosing) open.push_back(index);
    i = j;
  }
  if (!open.empty() || !rootSeen) return false;

  // Lay each element's children out side by side so "@N" is one index, not a walk. First
  // every childBegin becomes the end of its range; filling from the last node backwards then
  // moves it down to the start while keeping document order.
  children_.resize(nodes_.size() - 1);
  std::uint32_t offset = 0;
  for (Node& node : nodes_) {
    offset += node.childCount;
    node.childBegin = offset;
  }
  for (std::uint32_t k = static_cast<std::uint32_t>(nodes_.size()); k-- > 1;) {
    Node& parent = nodes_[nodes_[k].parent];
    children_[--parent.childBegin] = k;
  }
  return true;
}

std::uint32_t XmlDoc::select(std::string_view path) const {
  if (nodes_.empty() || path.empty()) return kNone;
  const auto segmentEnd = [&](std::size_t from) {
    while (from < path.size() && path[from] != '/') from = nextChar(path, from);
    return from;
  };

  std::size_t end = segmentEnd(0);
  std::string_view segment = path.substr(0, end);
  if (segment != "@1" && (segment.starts_with('@') || segment != nameOf(nodes_[0]))) return kNone;
  std::uint32_t current = 0;

  std::size_t i = end;
  while (i < path.size()) {  // path[i] is a separator
    ++i;
    if (i == path.size()) break;  // a trailing "/" keeps the element reached
    end = segmentEnd(i);
    segment = path.substr(i, end - i);
    i = end;

    const Node& node = nodes_[current];
    const std::uint32_t* first = children_.data() + node.childBegin;
    const std::uint32_t* last = first + node.childCount;
    if (segment.starts_with('@')) {
      if (segment.size() == 1) return kNone;
      // Digits only. Accumulation stops growing once past the child count, so any number of
      // digits is safe and a huge position simply selects nothing.
      std::uint64_t position = 0;
      for (const char c : segment.substr(1)) {
        if (c < '0' || c > '9') return kNone;
        if (position <= node.childCount) position = position * 10 + static_cast<unsigned>(c - '0');
      }
      if (position == 0 || position > node.childCount) return kNone;
      current = first[position - 1];
      continue;
    }
    const std::uint32_t* found = first;
    while (found != last && nameOf(nodes_[*found]) != segment) ++found;
    if (found == last) return kNone;
    current = *found;
  }
  return current;
}

bool XmlDoc::childCount(std::string_view path, int& count) const {
  const std::uint32_t index = select(path);
  if (index == kNone) return false;
  const std::uint32_t children = nodes_[index].childCount;
  count = children > static_cast<std::uint32_t>(std::numeric_limits<int>::max())
              ? std::numeric_limits<int>::max()
              : static_cast<int>(children);
  return true;
}

bool XmlDoc::readText(std::string_view path, Text& value) const {
  const std::uint32_t index = select(path);
  if (index == kNone) return false;
  value.clear();
  const Node& node = nodes_[index];
  if (node.textBegin != kNone) textValue(buffer_, node.textBegin, value);
  return true;
}

}  // namespace pinlan
