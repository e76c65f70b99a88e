#include "client/encoding.h"

#include <iconv.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace pinlan {

namespace {

class IconvHandle {
 public:
  IconvHandle(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
  ~IconvHandle() {
    if (ok()) iconv_close(cd_);
  }
  IconvHandle(const IconvHandle&) = delete;
  IconvHandle& operator=(const IconvHandle&) = delete;
  bool ok() const { return cd_ != reinterpret_cast<iconv_t>(-1); }
  iconv_t get() const { return cd_; }

 private:
  iconv_t cd_;
};

// Opening a converter costs more than converting a short value, and the program converts many
// short values (every nick of a page, every request parameter): each thread keeps the converters
// it has opened.
iconv_t cachedConverter(const char* to, const char* from) {
  struct Entry {
    std::string to, from;
    std::unique_ptr<IconvHandle> handle;
  };
  thread_local std::vector<Entry> cache;
  for (auto& e : cache)
    if (e.to == to && e.from == from) {
      iconv(e.handle->get(), nullptr, nullptr, nullptr, nullptr);  // back to the initial state
      return e.handle->get();
    }
  auto handle = std::make_unique<IconvHandle>(to, from);
  if (!handle->ok()) return reinterpret_cast<iconv_t>(-1);
  cache.push_back({to, from, std::move(handle)});
  return cache.back().handle->get();
}

bool isUtf8Name(const char* name) {
  return strcasecmp(name, "UTF-8") == 0 || strcasecmp(name, "UTF8") == 0;
}

bool isGbkName(const char* name) {
  return strcasecmp(name, "GBK") == 0 || strcasecmp(name, "CP936") == 0 ||
         strcasecmp(name, "WINDOWS-936") == 0 || strcasecmp(name, "MS936") == 0;
}

// GBK text with every byte that is not part of a valid pair (a lone 0x80 or 0xFF, a first byte
// without a proper second one) as "?". iconv writes "\u20AC" as the single byte 0x80, which
// every reader of GBK text in this program, and the browser, would otherwise take differently.
Bytes mendGbk(std::string_view gbk) {
  Bytes out;
  out.reserve(gbk.size());
  for (std::size_t i = 0; i < gbk.size();) {
    const std::size_t len = charLength(gbk, i);
    if (len == 1 && static_cast<unsigned char>(gbk[i]) >= 0x80) {
      out.push_back('?');
    } else {
      out.append(gbk.substr(i, len));
    }
    i += len;
  }
  return out;
}

bool holdsInvalidGbk(std::string_view gbk) {
  for (std::size_t i = 0; i < gbk.size(); i += charLength(gbk, i))
    if (charLength(gbk, i) == 1 && static_cast<unsigned char>(gbk[i]) >= 0x80) return true;
  return false;
}

enum class Source { utf8, gbk, other };

// How many input bytes one refused character occupies. For UTF-8 input a well-formed sequence
// the target lacks is skipped whole (one "?" per character, as a reader would expect); a valid
// GBK pair the target lacks is skipped whole too; anything else is skipped byte by byte so
// conversion resynchronises at the next plausible start.
std::size_t refusedLength(const unsigned char* p, std::size_t left, Source source) {
  if (left == 0) return 1;
  if (source == Source::gbk)
    return charLength(std::string_view(reinterpret_cast<const char*>(p), left), 0);
  if (source != Source::utf8) return 1;
  const unsigned char lead = p[0];
  std::size_t len = lead >= 0xF0 && lead <= 0xF4 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 && lead < 0xE0 ? 2 : 1;
  if (lead >= 0xF5) len = 1;
  if (len > left) return 1;
  for (std::size_t k = 1; k < len; ++k)
    if ((p[k] & 0xC0) != 0x80) return 1;
  return len;
}

}  // namespace

Bytes ConvertEncoding(std::string_view bytes, const char* from, const char* to) {
  const iconv_t cd = cachedConverter(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) return {};
  const Source source = isUtf8Name(from) ? Source::utf8 : isGbkName(from) ? Source::gbk : Source::other;
  if (source == Source::utf8 && bytes.starts_with("\xEF\xBB\xBF")) bytes.remove_prefix(3);
  // GBK input is read by the program's pair rule, not by iconv's idea of GBK (which takes 0x80
  // for the euro sign): what the program holds as a stray byte converts as "?".
  Bytes mendedInput;
  if (source == Source::gbk && holdsInvalidGbk(bytes)) {
    mendedInput = mendGbk(bytes);
    bytes = mendedInput;
  }
  if (bytes.empty()) return {};

  Bytes out;
  out.resize(bytes.size() + 16);
  std::size_t used = 0;
  char* in = const_cast<char*>(bytes.data());
  std::size_t inLeft = bytes.size();

  auto grow = [&] { out.resize(out.size() + bytes.size() / 2 + 128); };
  auto putQuestionMark = [&] {
    if (used == out.size()) grow();
    out[used++] = '?';
  };

  while (inLeft > 0) {
    char* dst = out.data() + used;
    std::size_t dstLeft = out.size() - used;
    const std::size_t r = iconv(cd, &in, &inLeft, &dst, &dstLeft);
    used = out.size() - dstLeft;
    if (r != static_cast<std::size_t>(-1)) break;
    if (errno == E2BIG) {
      grow();
    } else if (errno == EILSEQ) {
      const std::size_t skip =
          refusedLength(reinterpret_cast<const unsigned char*>(in), inLeft, source);
      in += skip;
      inLeft -= skip;
      putQuestionMark();
    } else if (errno == EINVAL) {  // incomplete sequence at the very end
      putQuestionMark();
      inLeft = 0;
    } else {
      return {};
    }
  }
  // Flush any shift state (none for these sets, but iconv asks for it).
  for (;;) {
    char* dst = out.data() + used;
    std::size_t dstLeft = out.size() - used;
    if (iconv(cd, nullptr, nullptr, &dst, &dstLeft) != static_cast<std::size_t>(-1)) {
      used = out.size() - dstLeft;
      break;
    }
    if (errno != E2BIG) break;
    grow();
  }
  out.resize(used);
  if (isGbkName(to) && holdsInvalidGbk(out)) return mendGbk(out);
  return out;
}

}  // namespace pinlan

namespace pinlan {

Text gbkFromUtf8(std::string_view utf8) { return ConvertEncoding(utf8, "UTF-8", "GBK"); }
Text utf8FromGbk(std::string_view gbk) { return ConvertEncoding(gbk, "GBK", "UTF-8"); }

}  // namespace pinlan
