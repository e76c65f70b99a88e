#include "client/platform/charset.h"

#include <iconv.h>

#include <cerrno>
#include <memory>
#include <string>
#include <vector>

namespace pinlan::platform {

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

}  // namespace

std::optional<Bytes> convertCharset(std::string_view bytes, const char* from, const char* to) {
  const iconv_t cd = cachedConverter(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
  const Charset source = charsetOf(from);

  Bytes out;
  out.resize(bytes.size() + 16);
  std::size_t used = 0;
  char* in = const_cast<char*>(bytes.data());
  std::size_t inLeft = bytes.size();

  auto grow = [&] { out.resize(out.size() + bytes.size() / 2 + 128); };

  while (inLeft > 0) {
    char* dst = out.data() + used;
    std::size_t dstLeft = out.size() - used;
    const std::size_t r = iconv(cd, &in, &inLeft, &dst, &dstLeft);
    used = out.size() - dstLeft;
    if (r != static_cast<std::size_t>(-1)) break;
    if (errno == E2BIG) {
      grow();
    } else if (errno == EILSEQ || errno == EINVAL) {  // EINVAL: cut off at the very end
      const std::size_t skip = refusedLength(std::string_view(in, inLeft), source);
      in += skip;
      inLeft -= skip;
      if (used == out.size()) grow();
      out[used++] = '?';
    } else {
      return std::nullopt;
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
  return out;
}

}  // namespace pinlan::platform
