#include "api/xml_doc.h"

#include <algorithm>
#include <array>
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

// Eight bytes at a time: true when none of them is '<' and none has its top bit set, so the
// whole block is plain single-byte character data.
constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
constexpr std::uint64_t kHighBits = 0x8080808080808080ULL;

std::uint64_t load8(const char* p) {
  std::uint64_t x;
  std::memcpy(&x, p, sizeof x);
  return x;
}

bool plainBlock(std::uint64_t x) {
  const std::uint64_t lt = x ^ (kOnes * '<');
  return (((lt - kOnes) & ~lt) | x) & kHighBits ? false : true;
}

// End of character data starting at `i`: the next '<' that starts a character, or `n`.
// This loop carries most of a load, hence the block test before the careful byte walk.
std::size_t skipText(const char* p, std::size_t i, std::size_t n) {
  for (;;) {
    while (i + 8 <= n && plainBlock(load8(p + i))) i += 8;
    const std::size_t stop = std::min(n, i + 8);
    while (i < stop) {
      const unsigned char c = static_cast<unsigned char>(p[i]);
      if (c == '<') return i;
      i += (c >= 0x80) ? 2 : 1;
    }
    if (i >= n) return n;
  }
}

// First position in [i, end) holding a byte of 0x80 or more, or `end`.
std::size_t firstHigh(const char* p, std::size_t i, std::size_t end) {
  while (i + 8 <= end && (load8(p + i) & kHighBits) == 0) i += 8;
  while (i < end && !isLead(p[i])) ++i;
  return i;
}

// Equality of two short byte runs; names are a handful of bytes, where a library call costs
// more than the comparison.
bool sameBytes(const char* a, const char* b, std::size_t n) {
  for (; n >= 8; n -= 8, a += 8, b += 8) {
    if (load8(a) != load8(b)) return false;
  }
  for (; n > 0; --n, ++a, ++b) {
    if (*a != *b) return false;
  }
  return true;
}

// The first four bytes of a name, zero-padded, as one number.
std::uint32_t prefixOf(const char* p, std::size_t n) {
  std::uint32_t value = 0;
  for (std::size_t i = 0; i < n && i < 4; ++i) {
    value |= static_cast<std::uint32_t>(static_cast<unsigned char>(p[i])) << (8 * i);
  }
  return value;
}

// Bytes that end a name inside a tag. A two-byte character never ends one.
constexpr std::array<bool, 256> kEndsName = [] {
  std::array<bool, 256> table{};
  for (const unsigned char c : {' ', '\t', '\r', '\n', '/', '>', '=', '<', '"', '\''}) {
    table[c] = true;
  }
  return table;
}();

std::size_t scanName(const char* p, std::size_t i, std::size_t n) {
  while (i < n) {
    const unsigned char c = static_cast<unsigned char>(p[i]);
    if (c >= 0x80) {
      i += 2;
    } else if (kEndsName[c]) {
      return i;
    } else {
      ++i;
    }
  }
  return n;
}

std::size_t skipBlanks(std::string_view s, std::size_t i) {
  while (i < s.size() && isBlank(s[i])) ++i;
  return i;
}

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

// A "<?" or "<!" construct, passed over wherever it stands. A CDATA section reports its
// content; the others only their end.
struct Skipped {
  std::size_t next = kNpos;  // position after the construct; kNpos when it never ends
  bool cdata = false;
  std::size_t cdataBegin = 0;
  std::size_t cdataEnd = 0;
};

// `i` is at '<' and s[i + 1] is '?' or '!'.
Skipped skipConstruct(std::string_view s, std::size_t i) {
  Skipped r;
  if (s[i + 1] == '?') {
    const std::size_t end = findFrom(s, i + 2, "?>");
    if (end != kNpos) r.next = end + 2;
  } else if (s.compare(i, 9, "<![CDATA[") == 0) {
    const std::size_t end = findFrom(s, i + 9, "]]>");
    if (end != kNpos) {
      r.next = end + 3;
      r.cdata = true;
      r.cdataBegin = i + 9;
      r.cdataEnd = end;
    }
  } else {
    r.next = skipDeclaration(s, i + 2);
  }
  return r;
}

// Could `in` hold a comment? '!' is rare in answers, so looking for it is far cheaper than
// looking at every '<'. A false alarm only costs the careful copy.
bool mayHoldComment(std::string_view in) {
  const char* p = in.data();
  const char* end = p + in.size();
  while (const void* hit = std::memchr(p, '!', static_cast<std::size_t>(end - p))) {
    const char* bang = static_cast<const char*>(hit);
    if (bang > in.data() && bang[-1] == '<' && end - bang >= 3 && bang[1] == '-' &&
        bang[2] == '-') {
      return true;
    }
    p = bang + 1;
  }
  return false;
}

// Comments go before anything else is read, wherever they stand. False when one never ends.
bool stripComments(std::string_view in, std::string& out) {
  if (!mayHoldComment(in)) {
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

// `t` without leading and trailing blanks. `t` starts on a character. A trailing blank is the
// second byte of a two-byte character exactly when an odd run of bytes >= 0x80 stands before
// it: such a run starts on a character (the byte before it ends one), so its pairs line up
// from its start.
std::string_view trimmed(std::string_view t) {
  std::size_t begin = 0;
  while (begin < t.size() && isBlank(t[begin])) ++begin;
  std::size_t end = t.size();
  while (end > begin && isBlank(t[end - 1])) {
    std::size_t k = end - 1;
    while (k > begin && isLead(t[k - 1])) --k;
    if ((end - 1 - k) % 2 == 1) break;
    --end;
  }
  return t.substr(begin, end - begin);
}

// Length of the reference that starts `rest` and its replacement, or 0 when it is not one of
// the five decoded references. Any other run up to ';' is copied as it stands, which is why a
// plain prefix test is enough: none of the five holds an '&' or a two-byte character, so a
// run that a second '&' or a two-byte character cuts short can never match.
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

// `t` (trimmed, starting on a character) with its references decoded, into `out`.
void assignDecoded(std::string_view t, Text& out) {
  const char* p = t.data();
  const std::size_t n = t.size();
  const void* firstAmp = std::memchr(p, '&', n);
  if (firstAmp == nullptr) {
    out.assign(t);
    return;
  }
  out.clear();
  out.reserve(n);
  std::size_t amp = static_cast<std::size_t>(static_cast<const char*>(firstAmp) - p);
  std::size_t i = 0;  // always on a character start
  while (i < n) {
    if (amp < i) {  // that '&' was a second byte or has been dealt with: find the next
      const void* hit = std::memchr(p + i, '&', n - i);
      amp = hit ? static_cast<std::size_t>(static_cast<const char*>(hit) - p) : n;
    }
    const std::size_t high = firstHigh(p, i, amp);
    if (high < amp) {
      // Two-byte characters before the '&': copy through them; the '&' may be a second byte.
      std::size_t k = high;
      while (k < n && isLead(p[k])) k += 2;
      k = std::min(k, n);
      out.append(p + i, k - i);
      i = k;
      continue;
    }
    out.append(p + i, amp - i);
    i = amp;
    if (i == n) break;
    char replacement = 0;
    const std::size_t len = matchReference(t.substr(i), replacement);
    if (len == 0) {
      out.push_back('&');
      ++i;
    } else {
      out.push_back(replacement);
      i += len;
    }
  }
}

// The value of a stretch that skipped constructs or CDATA sections interrupt. `i` is just
// after the start tag. The load has checked every construct, so each one found here ends.
void assignInterrupted(std::string_view s, std::size_t i, Text& out) {
  std::string joined;
  bool hasCdata = false;
  std::string_view cdata;
  while (i < s.size()) {
    const std::size_t end = skipText(s.data(), i, s.size());
    joined.append(s.substr(i, end - i));
    if (end + 1 >= s.size() || (s[end + 1] != '!' && s[end + 1] != '?')) break;  // a tag
    const Skipped skipped = skipConstruct(s, end);
    if (skipped.next == kNpos) break;
    if (skipped.cdata) {
      hasCdata = true;
      cdata = s.substr(skipped.cdataBegin, skipped.cdataEnd - skipped.cdataBegin);
    }
    i = skipped.next;
  }
  if (hasCdata) {
    out.assign(trimmed(cdata));
  } else {
    assignDecoded(trimmed(joined), out);
  }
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
  const char* p = s.data();
  const std::size_t n = s.size();
  std::vector<std::uint32_t> open;  // explicit stack: nesting depth never reaches the call stack
  nodes_.reserve(n / 32 + 8);  // answers run to about 60 bytes per element
  bool rootSeen = false;
  std::size_t i = 0;
  while (i < n) {
    if (p[i] != '<') {
      if (open.empty()) {
        if (!isBlank(p[i])) return false;  // character data outside the root
        ++i;
      } else {
        i = skipText(p, i, n);  // text after a child element: part of no value
      }
      continue;
    }
    if (i + 1 >= n) return false;
    const char kind = p[i + 1];

    if (kind == '/') {
      if (open.empty()) return false;
      // The name must be the open element's, followed by blanks and '>'. Comparing bytes is
      // exact: the open name ends on a character boundary, so its bytes cannot pair with the
      // byte after them.
      const Node& top = nodes_[open.back()];
      std::size_t k = i + 2;
      if (n - k < top.nameLength || !sameBytes(p + k, p + top.nameBegin, top.nameLength)) {
        return false;
      }
      k = skipBlanks(s, k + top.nameLength);
      if (k >= n || p[k] != '>') return false;
      open.pop_back();
      i = k + 1;
      continue;
    }

    if (kind == '?' || kind == '!') {
      const Skipped skipped = skipConstruct(s, i);
      if (skipped.next == kNpos) return false;
      i = skipped.next;
      continue;
    }

    if (open.empty() && rootSeen) return false;  // a second root
    const std::size_t nameBegin = i + 1;
    std::size_t j = scanName(p, nameBegin, n);
    if (j == nameBegin) return false;
    const std::size_t nameEnd = j;
    bool selfClosing = false;
    for (;;) {
      std::size_t k = skipBlanks(s, j);
      if (k >= n) return false;
      if (p[k] == '>') {
        j = k + 1;
        break;
      }
      if (p[k] == '/') {
        if (k + 1 >= n || p[k + 1] != '>') return false;
        selfClosing = true;
        j = k + 2;
        break;
      }
      if (k == j) return false;  // an attribute must be set off by a blank
      const std::size_t attrEnd = scanName(p, k, n);
      if (attrEnd == k) return false;
      k = skipBlanks(s, attrEnd);
      if (k >= n || p[k] != '=') return false;
      k = skipBlanks(s, k + 1);
      if (k >= n || (p[k] != '"' && p[k] != '\'')) return false;
      const std::size_t close = findChar(s, k + 1, p[k]);
      if (close == kNpos) return false;
      j = close + 1;
    }

    const auto index = static_cast<std::uint32_t>(nodes_.size());
    const std::uint32_t parent = open.empty() ? kNone : open.back();
    if (parent != kNone) ++nodes_[parent].childCount;
    // Filled field by field in place: a record assembled aside and copied in costs a
    // store-forwarding stall per element on this hot path.
    Node& node = nodes_.emplace_back();
    node.nameBegin = static_cast<std::uint32_t>(nameBegin);
    node.nameLength = static_cast<std::uint32_t>(nameEnd - nameBegin);
    node.namePrefix = prefixOf(p + nameBegin, nameEnd - nameBegin);
    node.textBegin = kNone;
    node.textEnd = kNone;
    node.parent = parent;
    node.childBegin = 0;
    node.childCount = 0;
    rootSeen = true;
    i = j;
    if (!selfClosing) {
      // The value's character data is scanned here once; a read then only copies it.
      i = skipText(p, j, n);
      node.textBegin = static_cast<std::uint32_t>(j);
      node.textEnd = static_cast<std::uint32_t>(i);
      open.push_back(index);
    }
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
  const char* p = path.data();
  const std::size_t n = path.size();
  const auto segmentEnd = [&](std::size_t from) {
    while (from < n && p[from] != '/') from += isLead(p[from]) ? 2 : 1;
    return std::min(from, n);
  };

  const char* names = buffer_.data();
  const auto isNamed = [&](const Node& node, std::string_view segment, std::uint32_t prefix) {
    return node.nameLength == segment.size() && node.namePrefix == prefix &&
           (segment.size() <= 4 ||
            sameBytes(names + node.nameBegin + 4, segment.data() + 4, segment.size() - 4));
  };

  std::size_t end = segmentEnd(0);
  std::string_view segment = path.substr(0, end);
  if (segment != "@1" &&
      (segment.starts_with('@') ||
       !isNamed(nodes_[0], segment, prefixOf(segment.data(), segment.size())))) {
    return kNone;
  }
  std::uint32_t current = 0;

  std::size_t i = end;
  while (i < n) {  // p[i] is a separator
    ++i;
    if (i == n) break;  // a trailing "/" keeps the element reached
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
    const std::uint32_t prefix = prefixOf(segment.data(), segment.size());
    const std::uint32_t* found = first;
    while (found != last && !isNamed(nodes_[*found], segment, prefix)) ++found;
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
  const Node& node = nodes_[index];
  if (node.textBegin == kNone) {
    value.clear();
    return true;
  }
  const std::string_view s(buffer_);
  // In a loaded document textEnd is the '<' of the markup that ends the first run of
  // character data. Only a "<?" or "<!" construct there lets the stretch go on.
  const std::size_t end = node.textEnd;
  if (end + 1 < s.size() && (s[end + 1] == '!' || s[end + 1] == '?')) {
    assignInterrupted(s, node.textBegin, value);
  } else {
    assignDecoded(trimmed(s.substr(node.textBegin, end - node.textBegin)), value);
  }
  return true;
}

}  // namespace pinlan
