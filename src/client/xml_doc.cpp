#include "client/xml_doc.h"

#include <array>
#include <bit>
#include <cassert>
#include <cstring>
#include <limits>

// PINLAN_XML_PORTABLE_SCAN (the CMake option of that name) builds the scans for processors
// without SSE2 on one that has it, so that they are compiled and tested somewhere.
#if (defined(__SSE2__) || defined(_M_X64) || defined(_M_AMD64)) && \
    !defined(PINLAN_XML_PORTABLE_SCAN)
#define PINLAN_XML_SSE2 1
#include <emmintrin.h>
#endif

// The scanning helpers below are small at every call site once their lambdas are known, but
// compilers at -O2 keep some of them out of line, which costs a call per tag or per value.
#if defined(__GNUC__) || defined(__clang__)
#define PINLAN_ALWAYS_INLINE __attribute__((always_inline)) inline
#elif defined(_MSC_VER)
#define PINLAN_ALWAYS_INLINE __forceinline
#else
#define PINLAN_ALWAYS_INLINE inline
#endif

namespace pinlan {

namespace {

constexpr std::size_t kNpos = std::string_view::npos;

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Characters are told apart by the pair rule of text.h and nothing else. Under it a byte below
// 0x40 is never the second byte of a pair, so it is a character of its own wherever it stands:
// the scans for markup ('<', '>', '&', '/', '=', quotes, blanks, all below 0x40) may look at
// bytes without walking the characters before them, and still never take a second byte for
// markup nor let a stray high byte hide the markup after it.
constexpr bool noTrailBelow40 = [] {
  for (unsigned b = 0; b < 0x40; ++b)
    if (isGbkTrail(static_cast<unsigned char>(b))) return false;
  return true;
}();
static_assert(noTrailBelow40, "the markup scans rely on no pair ending in a byte below 0x40");

constexpr bool isMarkupByte(char c) { return static_cast<unsigned char>(c) < 0x40; }

// Scans for bytes of 0x40 and above ("]]>", '[' and ']' in declarations) walk whole characters
// from a known character start.
std::size_t nextChar(std::string_view s, std::size_t i) { return i + charLength(s, i); }

// The hot scans look at a block of bytes at a time and get one flag per byte that needs a
// closer look: SSE2 where the target has it (every x86-64), eight bytes in a 64-bit word
// otherwise. Only markup bytes are ever flagged.
#ifdef PINLAN_XML_SSE2
constexpr std::size_t kBlock = 16;
using Chunk = __m128i;
using Flags = std::uint32_t;  // bit k: byte k

Chunk loadChunk(const char* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
Flags flagsEqual(Chunk c, char b) {
  return static_cast<Flags>(_mm_movemask_epi8(_mm_cmpeq_epi8(c, _mm_set1_epi8(b))));
}
// Bytes below 0x40: those that the unsigned minimum with 0x3F leaves unchanged.
Flags flagsBelow40(Chunk c) {
  return static_cast<Flags>(
      _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_min_epu8(c, _mm_set1_epi8(0x3F)), c)));
}
#else
constexpr std::size_t kBlock = 8;
using Chunk = std::uint64_t;  // the first byte in the lowest bits, whatever the machine
using Flags = std::uint64_t;  // 0x80 in each flagged byte
constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
constexpr std::uint64_t kLow7 = 0x7F7F7F7F7F7F7F7FULL;
constexpr std::uint64_t kHighBits = 0x8080808080808080ULL;

Chunk loadChunk(const char* p) {
  std::uint64_t x = 0;
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(&x, p, sizeof x);
  } else {
    for (int k = 0; k < 8; ++k) x |= std::uint64_t{static_cast<unsigned char>(p[k])} << (8 * k);
  }
  return x;
}
// Exact per byte: no borrow or carry spills into a neighbour.
Flags flagsEqual(Chunk x, char c) {
  const std::uint64_t y = x ^ (kOnes * static_cast<unsigned char>(c));
  return ~(((y & kLow7) + kLow7) | y | kLow7);
}
// A byte's low seven bits plus 0x40 reach its top bit exactly from 0x40 up, and never carry
// into the next byte; bytes with their own top bit set are taken out.
Flags flagsBelow40(Chunk x) { return ~((x & kLow7) + kOnes * 0x40) & ~x & kHighBits; }
#endif

// The flags as one bit per byte, byte k in bit k.
std::uint64_t flagBits(Flags flags) {
#ifdef PINLAN_XML_SSE2
  return flags;
#else
  return ((flags >> 7) * 0x0102040810204080ULL) >> 56;
#endif
}

// Walks [i, n) and shows `visit` the markup bytes it asks for. `flagged` marks in a block the
// bytes `visit` wants to see, `wanted` says the same of a single byte; both only ever pick
// markup bytes (below 0x40), each of which is a character of its own. visit(at) returns how many
// bytes it took (at least one), or 0 to stop. Returns where it stopped, or n.
template <typename Flagged, typename Wanted, typename Visit>
PINLAN_ALWAYS_INLINE std::size_t walkChars(const char* p, std::size_t i, std::size_t n,
                                           Flagged flagged, Wanted wanted, Visit visit) {
  while (i + kBlock <= n) {
    std::uint64_t flags = flagBits(flagged(loadChunk(p + i)));
    std::size_t next = i + kBlock;
    while (flags != 0) {
      const auto offset = static_cast<std::size_t>(std::countr_zero(flags));
      const std::size_t used = visit(i + offset);
      if (used == 0) return i + offset;
      if (offset + used >= kBlock) {
        next = i + offset + used;
        break;
      }
      flags &= ~std::uint64_t{0} << (offset + used);
    }
    i = next;
  }
  while (i < n) {
    if (!wanted(p[i])) {
      ++i;
    } else {
      const std::size_t used = visit(i);
      if (used == 0) return i;
      i += used;
    }
  }
  return n;
}

// Position of the next `stop` byte (markup) at or after `i`, or `n`.
std::size_t findStop(const char* p, std::size_t i, std::size_t n, char stop) {
  assert(isMarkupByte(stop));
  return walkChars(
      p, i, n, [stop](Chunk c) { return flagsEqual(c, stop); },
      [stop](char c) { return c == stop; }, [](std::size_t) -> std::size_t { return 0; });
}

// End of character data starting at `i`: the next '<', or `n`.
std::size_t skipText(const char* p, std::size_t i, std::size_t n) { return findStop(p, i, n, '<'); }

// skipText for a value, which also notes whether an '&' was passed, so that a read of a value
// without one is a plain copy. Most of a load is spent here.
std::size_t skipValueText(const char* p, std::size_t i, std::size_t n, bool& sawAmpersand) {
  return walkChars(
      p, i, n, [](Chunk c) { return flagsEqual(c, '<') | flagsEqual(c, '&'); },
      [](char c) { return c == '<' || c == '&'; },
      [&](std::size_t at) -> std::size_t {
        if (p[at] == '<') return 0;
        sawAmpersand = true;
        return 1;
      });
}

// The '/' bytes of a path of at most 64 bytes, bit k for byte k: every such byte separates
// segments (a '/' is never a second byte). False for a longer path, whose segments are found
// one by one. Blocks are read straight from the path, the last one ending at its end (copying
// the path aside first would stall each read on the copy).
bool quickSeparators(std::string_view path, std::uint64_t& slashes) {
  const char* p = path.data();
  const std::size_t n = path.size();
  if (n > 64) return false;
  slashes = 0;
  if (n < kBlock) {
    for (std::size_t k = 0; k < n; ++k) {
      if (p[k] == '/') slashes |= std::uint64_t{1} << k;
    }
    return true;
  }
  const auto take = [&](std::size_t at) {
    slashes |= flagBits(flagsEqual(loadChunk(p + at), '/')) << at;
  };
  for (std::size_t k = 0; k + kBlock <= n; k += kBlock) take(k);
  if (n % kBlock != 0) take(n - kBlock);
  return true;
}

std::uint32_t load4(const char* p) {
  std::uint32_t x;
  std::memcpy(&x, p, sizeof x);
  return x;
}

std::uint64_t load8(const char* p) {
  std::uint64_t x;
  std::memcpy(&x, p, sizeof x);
  return x;
}

// Equality of two short byte runs; names are a handful of bytes, where a library call costs
// more than the comparison. Overlapping loads cover the tail without reading past either run.
PINLAN_ALWAYS_INLINE bool sameBytes(const char* a, const char* b, std::size_t n) {
  if (n >= 8) {
    for (std::size_t k = 0; k + 8 < n; k += 8) {
      if (load8(a + k) != load8(b + k)) return false;
    }
    return load8(a + n - 8) == load8(b + n - 8);
  }
  if (n >= 4) return load4(a) == load4(b) && load4(a + n - 4) == load4(b + n - 4);
  for (std::size_t k = 0; k < n; ++k) {
    if (a[k] != b[k]) return false;
  }
  return true;
}

// Equality of two names of length n whose first four bytes are known to agree (their keys
// match). Overlapping loads that end at the last byte settle most names in one comparison.
PINLAN_ALWAYS_INLINE bool sameAfterKey(const char* a, const char* b, std::size_t n) {
  if (n <= 4) return true;
  if (n <= 8) return load4(a + n - 4) == load4(b + n - 4);
  if (n <= 12) return load8(a + n - 8) == load8(b + n - 8);
  return sameBytes(a + 4, b + 4, n - 4);
}

// A name's length and first bytes as one number: looking a child up by name compares these and
// reads the name itself only on a likely match. Equal names give equal keys, and a key mixes
// in the length, so the two ways of taking the first bytes never meet.
std::uint64_t nameKey(const char* p, std::size_t n) {
  std::uint64_t key = static_cast<std::uint64_t>(n) << 32;
  if (n >= 4) return key | load4(p);
  for (std::size_t i = 0; i < n; ++i) {
    key |= static_cast<std::uint64_t>(static_cast<unsigned char>(p[i])) << (8 * i);
  }
  return key;
}

// Bytes that end a name inside a tag, all markup bytes: a two-byte character never ends one.
constexpr std::array<bool, 256> kEndsName = [] {
  std::array<bool, 256> table{};
  for (const unsigned char c : {' ', '\t', '\r', '\n', '/', '>', '=', '<', '"', '\''}) {
    table[c] = true;
  }
  return table;
}();

// End of the name starting at `i`. Names are mostly letters and '_', all at 0x40 or above,
// so only the bytes below that are looked at.
std::size_t scanName(const char* p, std::size_t i, std::size_t n) {
  return walkChars(
      p, i, n, [](Chunk c) { return flagsBelow40(c); },
      [](char c) { return isMarkupByte(c); },
      [p](std::size_t at) -> std::size_t {
        return kEndsName[static_cast<unsigned char>(p[at])] ? 0 : 1;
      });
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
    i = nextChar(s, i);
  }
  return kNpos;
}

// First `wanted` (a markup byte: a quote) at or after `i`, or kNpos.
std::size_t findChar(std::string_view s, std::size_t i, char wanted) {
  assert(isMarkupByte(wanted));
  const std::size_t at = s.find(wanted, i);
  return at == std::string_view::npos ? kNpos : at;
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

// Whether a comment opener starts a character in [i, end) of `s`.
bool holdsCommentOpener(std::string_view s, std::size_t i, std::size_t end) {
  return findFrom(s.substr(0, end), i, "<!--") != kNpos;
}

// Could `in` hold a comment? '!' is rare in answers, so looking for it is far cheaper than
// looking at every '<'. A false alarm only costs a second parse.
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

// `t` without leading and trailing blanks (markup bytes, so never part of a pair).
std::string_view trimmed(std::string_view t) {
  std::size_t begin = 0;
  while (begin < t.size() && isBlank(t[begin])) ++begin;
  std::size_t end = t.size();
  while (end > begin && isBlank(t[end - 1])) --end;
  return t.substr(begin, end - begin);
}

// Length of the reference that starts `rest` and its replacement, or 0 when it is not one of
// the five decoded references. Any other run up to ';' is copied as it stands, which is why a
// plain prefix test is enough: none of the five holds an '&' or a two-byte character, so a
// run that a second '&' or a two-byte character cuts short can never match.
std::size_t matchReference(std::string_view rest, char& replacement) {
  const auto is = [&](std::string_view ref, char value) {
    if (rest.size() < ref.size()) return false;
    for (std::size_t k = 1; k < ref.size(); ++k) {  // rest[0] is the '&'
      if (rest[k] != ref[k]) return false;
    }
    replacement = value;
    return true;
  };
  if (rest.size() < 4) return 0;
  switch (rest[1]) {
    case 'l':
      return is("&lt;", '<') ? 4 : 0;
    case 'g':
      return is("&gt;", '>') ? 4 : 0;
    case 'a':
      if (is("&amp;", '&')) return 5;
      return is("&apos;", '\'') ? 6 : 0;
    case 'q':
      return is("&quote;", '"') ? 7 : 0;
    default:
      return 0;
  }
}

// `t` (trimmed) with its references decoded, written from `out` on (never more bytes than `t`
// has). Returns the end of what was written. '&' is markup, so memchr finds every one and never
// a pair's second byte.
char* decodeInto(std::string_view t, char* out) {
  const char* p = t.data();
  const char* const end = p + t.size();
  for (;;) {
    const auto* amp = static_cast<const char*>(std::memchr(p, '&', static_cast<std::size_t>(end - p)));
    const char* const runEnd = amp != nullptr ? amp : end;
    std::memcpy(out, p, static_cast<std::size_t>(runEnd - p));
    out += runEnd - p;
    if (amp == nullptr) return out;
    char replacement = '&';  // copied as it stands, with the text after it
    const std::size_t len =
        matchReference(std::string_view(amp, static_cast<std::size_t>(end - amp)), replacement);
    *out++ = replacement;
    p = amp + (len == 0 ? 1 : len);
  }
}

void assignDecoded(std::string_view t, Text& out) {
  out.resize(t.size());
  out.resize(static_cast<std::size_t>(decodeInto(t, out.data()) - out.data()));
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

// A list reader fills fresh records: building the string at its size costs less than
// assigning into an empty one, which goes through the general replace.
void assignValue(std::string_view bytes, Text& value) {
  if (value.empty() && bytes.size() > value.capacity()) {
    value = Text(bytes);
  } else {
    value.assign(bytes);
  }
}

}  // namespace

void XmlDoc::clear() {
  buffer_.clear();
  borrowedData_ = nullptr;
  borrowedSize_ = 0;
  decodedSize_ = 0;
  nodes_.clear();
  children_.clear();
}

bool XmlDoc::load(std::string_view gbkBytes) { return loadFrom(gbkBytes, true); }

bool XmlDoc::loadInPlace(std::string_view gbkBytes) { return loadFrom(gbkBytes, false); }

bool XmlDoc::loadFrom(std::string_view gbkBytes, bool copy) {
  clear();
  // Offsets are 32-bit; kNone must stay free as a marker.
  if (gbkBytes.empty() || gbkBytes.size() >= kNone) return false;
  // Comments go first, but answers hardly ever hold one: parse the bytes as they are and
  // strip only when the parse met a comment opener, or failed on input that may hold one
  // (an opener inside a tag makes the plain parse fail). Until its first comment a document
  // reads the same either way, so a plain parse that met no opener is the right tree.
  if (copy) {
    buffer_.assign(gbkBytes);
  } else {
    borrowedData_ = gbkBytes.data();
    borrowedSize_ = static_cast<std::uint32_t>(gbkBytes.size());
  }
  bool sawCommentOpener = false;
  if (parse(source(), sawCommentOpener)) return true;
  if (sawCommentOpener || mayHoldComment(gbkBytes)) {
    clear();
    if (stripComments(gbkBytes, buffer_) && parse(buffer_, sawCommentOpener)) return true;
  }
  clear();
  return false;
}

bool XmlDoc::parse(std::string_view s, bool& sawCommentOpener) {
  const char* p = s.data();
  const std::size_t n = s.size();
  // The open elements, on an explicit stack: nesting depth never reaches the call stack.
  struct Open {
    std::uint32_t node;
    std::uint32_t lastChild;    // kNone until the first child
    std::uint32_t prevSibling;  // kNone for a first child
  };
  std::vector<Open> open;
  open.reserve(32);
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
      // exact: what follows the name must be markup, which never pairs with the byte before.
      const Node& top = nodes_[open.back().node];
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
      if (s.compare(i, 4, "<!--") == 0) {
        sawCommentOpener = true;
        return false;
      }
      const Skipped skipped = skipConstruct(s, i);
      if (skipped.next == kNpos) return false;
      if (holdsCommentOpener(s, i + 2, skipped.next)) {
        sawCommentOpener = true;
        return false;
      }
      i = skipped.next;
      continue;
    }

    if (open.empty() && rootSeen) return false;  // a second root
    const auto index = static_cast<std::uint32_t>(nodes_.size());
    const std::size_t nameBegin = i + 1;
    // Answers repeat themselves: an element is usually named like the one at the same place
    // in the parent's previous sibling (the fields of an item) or like its own previous
    // sibling (the items of a list). Checking that guess is cheaper than scanning the name,
    // and its length is known before the bytes arrive. Equal bytes followed by a name-ending
    // byte (markup, so never the second byte of a pair) are exactly that name.
    std::size_t j = kNpos;
    if (!open.empty()) {
      const Open& top = open.back();
      const std::uint32_t guess =
          top.prevSibling != kNone ? index - (top.node - top.prevSibling) : top.lastChild;
      if (guess != kNone) {
        const Node& model = nodes_[guess];
        const std::size_t end = nameBegin + model.nameLength;
        if (end < n && kEndsName[static_cast<unsigned char>(p[end])] &&
            sameBytes(p + nameBegin, p + model.nameBegin, model.nameLength)) {
          j = end;
        }
      }
    }
    if (j == kNpos) j = scanName(p, nameBegin, n);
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
      if (holdsCommentOpener(s, k + 1, close)) {
        sawCommentOpener = true;
        return false;
      }
      j = close + 1;
    }

    std::uint32_t parent = kNone;
    std::uint32_t prevSibling = kNone;
    if (!open.empty()) {
      parent = open.back().node;
      prevSibling = open.back().lastChild;
      open.back().lastChild = index;
      ++nodes_[parent].childCount;
    }
    // Filled field by field in place: a record assembled aside and copied in costs a
    // store-forwarding stall per element on this hot path.
    Node& node = nodes_.emplace_back();
    node.nameBegin = static_cast<std::uint32_t>(nameBegin);
    node.nameLength = static_cast<std::uint32_t>(nameEnd - nameBegin);
    node.valueBegin = 0;
    node.valueLength = 0;
    node.parent = parent;
    node.childBegin = 0;
    node.childCount = 0;
    node.textKind = kPlainText;
    rootSeen = true;
    i = j;
    if (!selfClosing) {
      // The value is settled here, once: a read then only copies it.
      bool sawAmpersand = false;
      i = skipValueText(p, j, n, sawAmpersand);
      if (i + 1 < n && (p[i + 1] == '!' || p[i + 1] == '?')) {
        node.valueBegin = static_cast<std::uint32_t>(j);
        node.textKind = kInterrupted;
      } else {
        std::string_view text(p + j, i - j);
        if (!text.empty() && (isBlank(text.front()) || isBlank(text.back()))) text = trimmed(text);
        if (sawAmpersand) {
          // Decoded values never outgrow the bytes they come from, so one block the size of
          // the answer holds them all.
          if (decodedCapacity_ < n) {
            decoded_.reset(new char[n]);
            decodedCapacity_ = static_cast<std::uint32_t>(n);
          }
          char* const at = decoded_.get() + decodedSize_;
          node.valueBegin = decodedSize_;
          node.valueLength = static_cast<std::uint32_t>(decodeInto(text, at) - at);
          decodedSize_ += node.valueLength;
          node.textKind = kDecoded;
        } else {
          node.valueBegin = static_cast<std::uint32_t>(text.data() - p);
          node.valueLength = static_cast<std::uint32_t>(text.size());
        }
      }
      open.push_back(Open{index, kNone, prevSibling});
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
    const Node& child = nodes_[k];
    Node& parent = nodes_[child.parent];
    --parent.childBegin;
    children_[parent.childBegin] =
        Child{nameKey(p + child.nameBegin, child.nameLength), k, child.nameBegin};
  }
  return true;
}

std::uint32_t XmlDoc::select(std::string_view path) const {
  if (nodes_.empty() || path.empty()) return kNone;
  const char* p = path.data();
  const std::size_t n = path.size();
  const char* names = source().data();
  std::uint64_t slashes = 0;
  const bool quick = quickSeparators(path, slashes);
  const auto segmentEnd = [&](std::size_t from) {
    if (!quick) return findStop(p, from, n, '/');
    const std::uint64_t ahead = from < 64 ? slashes & (~std::uint64_t{0} << from) : 0;
    return ahead != 0 ? static_cast<std::size_t>(std::countr_zero(ahead)) : n;
  };

  std::size_t end = segmentEnd(0);
  std::string_view segment = path.substr(0, end);
  if (segment.size() != 2 || segment[0] != '@' || segment[1] != '1') {
    const Node& root = nodes_[0];
    if (segment.starts_with('@') || segment.size() != root.nameLength ||
        !sameBytes(segment.data(), names + root.nameBegin, root.nameLength)) {
      return kNone;
    }
  }
  std::uint32_t current = 0;

  std::size_t i = end;
  while (i < n) {  // p[i] is a separator
    ++i;
    if (i == n) break;  // a trailing "/" keeps the element reached
    const Node& node = nodes_[current];
    if (p[i] == '@') {
      // Digits only, up to the next '/' or the end; anything else (a lead byte included)
      // selects nothing. Accumulation stops growing once past the child count, so any number
      // of digits is safe and a huge position simply selects nothing.
      std::size_t k = i + 1;
      std::uint64_t position = 0;
      for (; k < n && p[k] != '/'; ++k) {
        const char c = p[k];
        if (c < '0' || c > '9') return kNone;
        if (position <= node.childCount) position = position * 10 + static_cast<unsigned>(c - '0');
      }
      if (k == i + 1) return kNone;
      current = childAt(current, position);
      if (current == kNone) return kNone;
      i = k;
      continue;
    }
    end = segmentEnd(i);
    segment = path.substr(i, end - i);
    i = end;
    current = childNamed(current, segment);
    if (current == kNone) return kNone;
  }
  return current;
}

std::uint32_t XmlDoc::childAt(std::uint32_t parent, std::uint64_t position) const {
  const Node& node = nodes_[parent];
  if (position == 0 || position > node.childCount) return kNone;
  return children_[node.childBegin + position - 1].node;
}

std::uint32_t XmlDoc::childNamed(std::uint32_t parent, std::string_view name) const {
  const Node& node = nodes_[parent];
  const char* names = source().data();
  const std::uint64_t key = nameKey(name.data(), name.size());
  const Child* first = children_.data() + node.childBegin;
  const Child* last = first + node.childCount;
  for (const Child* child = first; child != last; ++child) {
    if (child->key == key && sameAfterKey(names + child->nameBegin, name.data(), name.size())) {
      return child->node;
    }
  }
  return kNone;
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
  return readNode(index, value);
}

bool XmlDoc::readNode(std::uint32_t index, Text& value) const {
  const Node& node = nodes_[index];
  switch (node.textKind) {
    case kInterrupted:
      assignInterrupted(source(), node.valueBegin, value);
      break;
    case kDecoded:
      assignValue(std::string_view(decoded_.get() + node.valueBegin, node.valueLength), value);
      break;
    default:
      assignValue(std::string_view(source().data() + node.valueBegin, node.valueLength), value);
      break;
  }
  return true;
}

XmlDoc::Element XmlDoc::element(std::string_view path) const { return Element(this, select(path)); }

int XmlDoc::Element::childCount() const {
  if (doc_ == nullptr) return 0;
  const std::uint32_t children = doc_->nodes_[index_].childCount;
  return children > static_cast<std::uint32_t>(std::numeric_limits<int>::max())
             ? std::numeric_limits<int>::max()
             : static_cast<int>(children);
}

XmlDoc::Element XmlDoc::Element::child(std::uint64_t position) const {
  if (doc_ == nullptr) return {};
  return Element(doc_, doc_->childAt(index_, position));
}

XmlDoc::Element XmlDoc::Element::child(std::string_view name) const {
  if (doc_ == nullptr) return {};
  return Element(doc_, doc_->childNamed(index_, name));
}

bool XmlDoc::Element::readText(Text& value) const {
  return doc_ != nullptr && doc_->readNode(index_, value);
}

bool XmlDoc::Element::readText(std::string_view childName, Text& value) const {
  if (doc_ == nullptr) return false;
  const std::uint32_t index = doc_->childNamed(index_, childName);
  return index != kNone && doc_->readNode(index, value);
}

XmlDoc::NameSet::NameSet(std::span<const std::string_view> names) {
  assert(names.size() <= kMaxNames);
  count_ = names.size() < kMaxNames ? names.size() : kMaxNames;
  for (std::size_t k = 0; k < count_; ++k) {
    names_[k] = names[k];
    if (names[k].empty()) continue;  // no element has it
    const std::uint64_t key = nameKey(names[k].data(), names[k].size());
    std::size_t slot = slotOf(key);
    while (slots_[slot].key != 0) {
      assert(slots_[slot].key != key || names_[slots_[slot].name] != names[k]);
      slot = (slot + 1) % kSlots;
    }
    slots_[slot] = Slot{key, static_cast<std::uint32_t>(k)};
    findable_ |= std::uint32_t{1} << k;
  }
}

std::size_t XmlDoc::NameSet::slotOf(std::uint64_t key) {
  // The high bits of a multiplicative hash mix the length with the first bytes.
  return static_cast<std::size_t>((key * 0x9E3779B97F4A7C15ULL) >> 59) % kSlots;
}

std::uint32_t XmlDoc::Element::readTexts(const NameSet& names,
                                         std::span<Text* const> values) const {
  assert(values.size() >= names.size());
  if (doc_ == nullptr) return 0;
  const Node& node = doc_->nodes_[index_];
  const char* text = doc_->source().data();
  const std::uint32_t wanted = names.findable_;
  std::uint32_t found = 0;
  const Child* first = doc_->children_.data() + node.childBegin;
  const Child* last = first + node.childCount;
  for (const Child* child = first; child != last && found != wanted; ++child) {
    // Several names of the set may share a key; the probe goes on past those that differ.
    for (std::size_t slot = NameSet::slotOf(child->key);; slot = (slot + 1) % NameSet::kSlots) {
      const NameSet::Slot& s = names.slots_[slot];
      if (s.key == 0) break;
      if (s.key != child->key) continue;
      const std::string_view name = names.names_[s.name];
      if (!sameAfterKey(text + child->nameBegin, name.data(), name.size())) continue;
      const std::uint32_t bit = std::uint32_t{1} << s.name;
      if ((found & bit) == 0) {
        found |= bit;
        doc_->readNode(child->node, *values[s.name]);
      }
      break;
    }
  }
  return found;
}

}  // namespace pinlan
