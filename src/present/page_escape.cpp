#include "present/page_escape.h"

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

// Where the target has SSE2 (every x86-64) the scan below looks at 16 bytes at a time, elsewhere
// at 8 in a 64-bit word. PINLAN_XML_PORTABLE_SCAN (the CMake option, named for the XML reader,
// whose scans were the first) builds the second kind on a processor that has SSE2, so that it is
// compiled and tested somewhere.
#if (defined(__SSE2__) || defined(_M_X64) || defined(_M_AMD64)) && \
    !defined(PINLAN_XML_PORTABLE_SCAN)
#define PINLAN_PAGE_SSE2 1
#include <emmintrin.h>
#endif

namespace pinlan {

namespace {

// The scan looks at bytes, not characters: it may, because no byte that needs escaping can be
// the second byte of a pair, so each is a character of its own whatever byte stands before it.
// A walk over characters would stop at exactly the same bytes.
static_assert(!isGbkTrail('<') && !isGbkTrail('>') && !isGbkTrail('&') && !isGbkTrail('"'),
              "the escaping scan relies on no pair ending in a markup byte");

// '"' needs escaping only in an attribute; elsewhere the scan looks for '<' in its place.
constexpr char quoteOrLt(bool attribute) { return attribute ? '"' : '<'; }

// For values shorter than a block, byte by byte: bit 0 marks what always needs escaping, bit 1
// what needs it in an attribute.
constexpr auto kEscapeClass = [] {
  std::array<unsigned char, 256> table{};
  table['<'] = table['>'] = table['&'] = 3;
  table['"'] = 2;
  return table;
}();

#ifdef PINLAN_PAGE_SSE2
constexpr std::size_t kBlock = 16;

std::uint32_t chunkFlags(__m128i c, char quote) {
  const __m128i hits =
      _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(c, _mm_set1_epi8('<')),
                                _mm_cmpeq_epi8(c, _mm_set1_epi8('>'))),
                   _mm_or_si128(_mm_cmpeq_epi8(c, _mm_set1_epi8('&')),
                                _mm_cmpeq_epi8(c, _mm_set1_epi8(quote))));
  return static_cast<std::uint32_t>(_mm_movemask_epi8(hits));  // bit k: byte k
}

std::uint32_t blockFlags(const char* p, char quote) {
  return chunkFlags(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), quote);
}

// Most values of a cell (price, place, commission, nick) are shorter than a block. Such a value
// is looked at as its first and last 8 bytes (4 when it is shorter than 8), which overlap and
// never reach past its end, in one compare: a loop over its bytes cost a mispredicted exit in
// almost every value. Bit k of the result is byte k.
std::uint32_t shortFlags(const char* p, std::size_t n, char quote) {
  __m128i c;
  std::size_t half;
  if (n >= 8) {
    half = 8;
    long long first, last;
    std::memcpy(&first, p, 8);
    std::memcpy(&last, p + n - 8, 8);
    c = _mm_set_epi64x(last, first);
  } else {
    half = 4;
    int first, last;
    std::memcpy(&first, p, 4);
    std::memcpy(&last, p + n - 4, 4);
    c = _mm_set_epi32(0, 0, last, first);  // zero bytes never need escaping
  }
  const std::uint32_t m = chunkFlags(c, quote);
  return (m & ((1u << half) - 1)) | ((m >> half) << (n - half));
}
#else
constexpr std::size_t kBlock = 8;
constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
constexpr std::uint64_t kLow7 = 0x7F7F7F7F7F7F7F7FULL;

// 0x80 in each byte of `x` equal to `c`, exact per byte: no borrow or carry spills into a
// neighbour.
std::uint64_t bytesEqual(std::uint64_t x, char c) {
  const std::uint64_t y = x ^ (kOnes * static_cast<unsigned char>(c));
  return ~(((y & kLow7) + kLow7) | y | kLow7);
}

// Bit 8k + 7 set for each byte k that needs escaping, the first byte in the lowest bits
// whatever the machine.
std::uint64_t blockFlags(const char* p, char quote) {
  std::uint64_t x = 0;
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(&x, p, sizeof x);
  } else {
    for (int k = 0; k < 8; ++k) x |= std::uint64_t{static_cast<unsigned char>(p[k])} << (8 * k);
  }
  return bytesEqual(x, '<') | bytesEqual(x, '>') | bytesEqual(x, '&') | bytesEqual(x, quote);
}
#endif

// Byte offset within a block of the lowest flag.
std::size_t firstFlagged(std::uint64_t flags) {
#ifdef PINLAN_PAGE_SSE2
  return static_cast<std::size_t>(std::countr_zero(flags));
#else
  return static_cast<std::size_t>(std::countr_zero(flags)) / 8;
#endif
}

// Position of the first byte in [i, n) that needs escaping, or n.
std::size_t findEscape(const char* p, std::size_t i, std::size_t n, char quote) {
#ifdef PINLAN_PAGE_SSE2
  if (n < kBlock && n >= 4) {
    const std::uint32_t flags = shortFlags(p, n, quote) & (~std::uint32_t{0} << i);
    return flags != 0 ? static_cast<std::size_t>(std::countr_zero(flags)) : n;
  }
#endif
  if (n < kBlock) {
    const unsigned char mask = quote == '"' ? 2 : 1;
    while (i < n && (kEscapeClass[static_cast<unsigned char>(p[i])] & mask) == 0) ++i;
    return i;
  }
  for (; i + kBlock <= n; i += kBlock) {
    if (const std::uint64_t flags = blockFlags(p + i, quote)) return i + firstFlagged(flags);
  }
  if (i == n) return n;
  // The rest is shorter than a block: the last block of the value, with the flags of the bytes
  // already looked at taken out, ends exactly at its end.
  const std::size_t last = n - kBlock;
  std::uint64_t flags = blockFlags(p + last, quote);
#ifdef PINLAN_PAGE_SSE2
  flags &= ~std::uint64_t{0} << (i - last);
#else
  flags &= ~std::uint64_t{0} << (8 * (i - last));
#endif
  return flags != 0 ? last + firstFlagged(flags) : n;
}

// Length of a well-formed character or entity reference at `i` ("&amp;", "&#34;", "&#x22;"), or 0.
std::size_t referenceLength(std::string_view s, std::size_t i) {
  std::size_t j = i + 1;
  if (j < s.size() && s[j] == '#') {
    ++j;
    const bool hex = j < s.size() && (s[j] == 'x' || s[j] == 'X');
    if (hex) ++j;
    const std::size_t digits = j;
    while (j < s.size() && (hex ? isHexDigit(s[j]) : isAsciiDigit(s[j]))) ++j;
    if (j == digits) return 0;
  } else {
    if (j >= s.size() || !isAsciiLetter(s[j])) return 0;
    while (j < s.size() && (isAsciiLetter(s[j]) || isAsciiDigit(s[j]))) ++j;
  }
  return j < s.size() && s[j] == ';' ? j + 1 - i : 0;
}

// The escaping of both kinds, written from `w` on. `keepHighlight` copies the highlight tags
// instead of escaping them; a tag and a reference never overlap (a reference holds no '<'), so
// one walk serves both. Only an escaped byte grows, to at most kMaxEscapedLength bytes.
char* writeEscaped(char* w, std::string_view s, bool attribute, bool keepHighlight) {
  static constexpr std::string_view kOpen = "<span class=H>";
  static constexpr std::string_view kClose = "</span>";
  const char* p = s.data();
  const std::size_t n = s.size();
  const char quote = quoteOrLt(attribute);
  const auto put = [&w](std::string_view piece) {
    std::memcpy(w, piece.data(), piece.size());
    w += piece.size();
  };
  std::size_t done = 0;
  for (;;) {
    const std::size_t at = findEscape(p, done, n, quote);
    if (at != done) {  // an empty value may have no bytes to point at
      std::memcpy(w, p + done, at - done);
      w += at - done;
    }
    if (at == n) return w;
    done = at + 1;
    switch (p[at]) {
      case '<': {
        const std::string_view rest = s.substr(at);
        if (keepHighlight && (rest.starts_with(kOpen) || rest.starts_with(kClose))) {
          const std::string_view tag = rest.starts_with(kOpen) ? kOpen : kClose;
          put(tag);
          done = at + tag.size();
        } else {
          put("&lt;");
        }
        break;
      }
      case '>':
        put("&gt;");
        break;
      case '"':
        put("&quot;");
        break;
      default: {  // '&'
        const std::size_t ref = referenceLength(s, at);
        if (ref > 0) {
          put(s.substr(at, ref));
          done = at + ref;
        } else {
          put("&amp;");
        }
        break;
      }
    }
  }
}

void appendEscaped(Text& out, std::string_view s, bool attribute, bool keepHighlight) {
  const std::size_t start = out.size();
  out.resize(start + kMaxEscapedLength * s.size());
  char* const end = writeEscaped(out.data() + start, s, attribute, keepHighlight);
  out.resize(static_cast<std::size_t>(end - out.data()));
}

}  // namespace

void appendPageEscaped(Text& out, std::string_view s, bool attribute) {
  appendEscaped(out, s, attribute, false);
}

void appendTitleText(Text& out, std::string_view title) { appendEscaped(out, title, false, true); }

char* writePageEscaped(char* at, std::string_view s, bool attribute) {
  return writeEscaped(at, s, attribute, false);
}

char* writeTitleText(char* at, std::string_view title) { return writeEscaped(at, title, false, true); }

}  // namespace pinlan
