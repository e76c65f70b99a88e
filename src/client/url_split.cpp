#include "client/url_split.h"

#include <algorithm>

namespace pinlan {

namespace {

struct Authority {
  std::size_t begin = 0;
  std::size_t end = 0;
};

Authority findAuthority(std::string_view url) {
  constexpr std::string_view kHttp = "http://";
  constexpr std::string_view kHttps = "https://";
  const long http = findText(url, kHttp);
  const long https = findText(url, kHttps);
  Authority a;
  // Whichever scheme comes first wins, so an "http://" inside the query of an https URL is
  // not taken for the start of the host.
  if (http > 0 && (https < 0 || http < https))
    a.begin = static_cast<std::size_t>(http - 1) + kHttp.size();
  else if (https > 0)
    a.begin = static_cast<std::size_t>(https - 1) + kHttps.size();
  const long slash = findText(url, "/", static_cast<long>(a.begin) + 1);
  a.end = slash > 0 ? static_cast<std::size_t>(slash - 1) : url.size();
  return a;
}

}  // namespace

Text UrlHost(std::string_view url, bool keepPort) {
  const Authority a = findAuthority(url);
  std::string_view host = url.substr(a.begin, a.end - a.begin);
  if (!keepPort) {
    const long colon = findText(host, ":");
    if (colon > 0) host = host.substr(0, static_cast<std::size_t>(colon - 1));
  }
  Text out(host);
  // Only single-byte characters are letters: the second byte of a GBK pair may fall in 'A'..'Z'.
  for (std::size_t i = 0; i < out.size(); i += charLength(out, i)) {
    if (charLength(out, i) == 1) out[i] = lowerAscii(out[i]);
  }
  return out;
}

Text escapeUrlBytes(std::string_view url) {
  // Most URLs need nothing or a byte or two escaped: the runs between go over whole.
  const auto needsEscape = [](char ch) {
    const auto b = static_cast<unsigned char>(ch);
    return b <= 0x20 || b >= 0x7F;
  };
  auto at = std::find_if(url.begin(), url.end(), needsEscape);
  if (at == url.end()) return Text(url);
  Text out;
  out.reserve(url.size() + 8);
  auto from = url.begin();
  while (at != url.end()) {
    out.append(from, at);
    appendPercentEscape(out, static_cast<unsigned char>(*at));
    from = at + 1;
    at = std::find_if(from, url.end(), needsEscape);
  }
  out.append(from, url.end());
  return out;
}

}  // namespace pinlan
