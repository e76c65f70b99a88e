#include "client/platform/charset.h"

#include <windows.h>

#include <climits>
#include <string>

namespace pinlan::platform {

namespace {

// The two sets' code pages; 0 for a set this system's converter is not asked about.
UINT codePageOf(Charset set) {
  switch (set) {
    case Charset::utf8: return CP_UTF8;
    case Charset::gbk: return 936;
    case Charset::other: break;
  }
  return 0;
}

// `bytes` as UTF-16 into `wide`; false when a byte sequence is not valid in `codePage`, which
// MB_ERR_INVALID_CHARS makes the call report instead of slipping in U+FFFD.
bool decode(UINT codePage, std::string_view bytes, std::wstring& wide) {
  const int size = static_cast<int>(bytes.size());
  const int n = MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, bytes.data(), size, nullptr, 0);
  if (n <= 0) return false;
  wide.resize(static_cast<std::size_t>(n));
  return MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, bytes.data(), size, wide.data(), n) == n;
}

// `wide` appended to `out` in `codePage`; false, with `out` as it was, when the code page lacks a
// character. No best fit: a character the target lacks is refused, never swapped for a look-alike
// ("ä" for "a"), as iconv refuses it.
bool encode(UINT codePage, std::wstring_view wide, Bytes& out) {
  const int size = static_cast<int>(wide.size());
  const DWORD flags = codePage == CP_UTF8 ? WC_ERR_INVALID_CHARS : WC_NO_BEST_FIT_CHARS;
  BOOL usedDefault = FALSE;
  // The UTF-8 code page takes no default character and reports none.
  BOOL* defaulted = codePage == CP_UTF8 ? nullptr : &usedDefault;
  const int n = WideCharToMultiByte(codePage, flags, wide.data(), size, nullptr, 0, nullptr, defaulted);
  if (n <= 0 || usedDefault) return false;
  const std::size_t at = out.size();
  out.resize(at + static_cast<std::size_t>(n));
  if (WideCharToMultiByte(codePage, flags, wide.data(), size, out.data() + at, n, nullptr,
                          defaulted) != n ||
      usedDefault) {
    out.resize(at);
    return false;
  }
  return true;
}

// Code page 936 gives GBK's user-defined areas (AAA1-AFFE, F8A1-FEFE, A140-A7A0) and its
// unassigned pairs private-use characters, U+E000 to U+E765, and takes them back; glibc's GBK, and
// the browser's, hold no such characters. Refused here in both directions, the conversion is the
// same on both systems: such a pair, or such a character on its way to GBK, is one "?".
bool holdsPrivateUse(std::wstring_view wide) {
  for (const wchar_t c : wide)
    if (c >= 0xE000 && c <= 0xF8FF) return true;
  return false;
}

struct Route {
  UINT fromPage;
  UINT toPage;
  bool throughGbk;
};

bool convertWhole(const Route& route, std::string_view bytes, std::wstring& wide, Bytes& out) {
  return decode(route.fromPage, bytes, wide) && !(route.throughGbk && holdsPrivateUse(wide)) &&
         encode(route.toPage, wide, out);
}

}  // namespace

std::optional<Bytes> convertCharset(std::string_view bytes, const char* from, const char* to) {
  const Charset source = charsetOf(from);
  const Charset target = charsetOf(to);
  const Route route{codePageOf(source), codePageOf(target),
                    source == Charset::gbk || target == Charset::gbk};
  if (route.fromPage == 0 || route.toPage == 0) return std::nullopt;
  Bytes out;
  out.reserve(bytes.size() + bytes.size() / 2 + 16);
  std::wstring wide;
  // The usual case, everything valid, takes one call each way. The calls say only that something
  // failed, not where: then the text goes in pieces, and a piece that fails character by
  // character, so one odd character costs its own "?" and nothing around it.
  constexpr std::size_t kWholeLimit = INT_MAX / 4;
  if (bytes.size() <= kWholeLimit && convertWhole(route, bytes, wide, out)) return out;
  out.clear();
  constexpr std::size_t kPieceCharacters = 256;
  while (!bytes.empty()) {
    std::size_t piece = 0;
    for (std::size_t n = 0; n < kPieceCharacters && piece < bytes.size(); ++n)
      piece += refusedLength(bytes.substr(piece), source);
    if (!convertWhole(route, bytes.substr(0, piece), wide, out)) {
      for (std::string_view rest = bytes.substr(0, piece); !rest.empty();) {
        const std::size_t one = refusedLength(rest, source);
        if (!convertWhole(route, rest.substr(0, one), wide, out)) out.push_back('?');
        rest.remove_prefix(one);
      }
    }
    bytes.remove_prefix(piece);
  }
  return out;
}

}  // namespace pinlan::platform
