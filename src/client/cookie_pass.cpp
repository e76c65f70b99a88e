/*
 * Reads Set-Cookie lines out of a raw header block and rewrites each as a Netscape cookie-file
 * line. cookiePass only splits the name from the rest of the line; cookieStoreLine then parses the
 * attributes, turns max-age or expires into an absolute expiry, and refuses any cookie whose tabs
 * or line breaks would break the tab-separated line format.
 */
#include "client/cookie_pass.h"

#include <curl/curl.h>

#include <climits>
#include <optional>

namespace pinlan {

namespace {

// Only spaces and tabs are trimmed; the attribute loop calls this on each attribute, its name and
// its argument.
std::string_view trimSpaces(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// A tab would split the cookie-file line into extra fields, and a line break would start a new
// line.
bool storable(std::string_view s) { return s.find_first_of("\t\r\n") == std::string_view::npos; }

std::optional<long long> parseSeconds(std::string_view s) {
  bool negative = false;
  if (!s.empty() && (s.front() == '-' || s.front() == '+')) {
    negative = s.front() == '-';
    s.remove_prefix(1);
  }
  if (s.empty()) return std::nullopt;
  long long v = 0;
  for (const char c : s) {
    if (c < '0' || c > '9') return std::nullopt;
    // Once v reaches LLONG_MAX / 20 it stops growing while the remaining digits are still checked,
    // so v stays below about half of LLONG_MAX and now plus v cannot overflow; a bare sign or any
    // non-digit gives no value.
    if (v < LLONG_MAX / 20) v = v * 10 + (c - '0');
  }
  return negative ? -v : v;
}

}  // namespace

std::vector<CookieLine> cookiePass(std::string_view rawHeaders) {
  constexpr std::string_view kMarker = "\nSet-Cookie: ";
  std::vector<CookieLine> cookies;
  std::size_t pos = 0;
  for (;;) {
    const std::size_t p = rawHeaders.find(kMarker, pos);
    if (p == std::string_view::npos) break;
    const std::size_t start = p + kMarker.size();
    const std::size_t e = rawHeaders.find('\r', start);
    if (e == std::string_view::npos) break;
    const std::size_t q = rawHeaders.find('=', start);
    if (q == std::string_view::npos) break;
    // An "=" beyond the line's end belongs to a later line: this line sets no cookie.
    if (q < e) {
      cookies.push_back(
          {Text(rawHeaders.substr(start, q - start)), Text(rawHeaders.substr(q + 1, e - q - 1))});
    }
    // The next search starts at this line's "\r", so the marker's "\n" right after it is still
    // found.
    pos = e;
  }
  return cookies;
}

Text cookieStoreLine(const CookieLine& cookie, std::string_view host, std::time_t now) {
  const std::string_view data = cookie.data;
  const std::size_t semicolon = data.find(';');
  const std::string_view value = data.substr(0, semicolon);
  if (host.empty() || cookie.name.empty() || cookie.name.front() == '#' || !storable(cookie.name) ||
      !storable(value) || !storable(host))
    return {};

  std::string_view path = "/";
  bool secure = false;
  std::optional<long long> maxAge;
  std::optional<long long> expires;
  std::string_view rest =
      semicolon == std::string_view::npos ? std::string_view{} : data.substr(semicolon + 1);
  while (!rest.empty()) {
    const std::size_t end = rest.find(';');
    const std::string_view attribute = trimSpaces(rest.substr(0, end));
    rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end + 1);
    const std::size_t eq = attribute.find('=');
    const std::string_view name = trimSpaces(attribute.substr(0, eq));
    const std::string_view arg =
        eq == std::string_view::npos ? std::string_view{} : trimSpaces(attribute.substr(eq + 1));
    if (equalsNoCase(name, "path")) {
      if (!arg.empty() && arg.front() == '/' && storable(arg)) path = arg;
    } else if (equalsNoCase(name, "secure")) {
      secure = true;
    } else if (equalsNoCase(name, "max-age")) {
      maxAge = parseSeconds(arg);
    } else if (equalsNoCase(name, "expires")) {
      // curl_getdate gives -1 for a date it cannot read; such an expires attribute is ignored.
      const time_t t = curl_getdate(Text(arg).c_str(), nullptr);
      if (t != -1) expires = t;
    }
  }

  // A deletion ("max-age=0" or a past date) must reach the store as an expired cookie; stored
  // as a session cookie it would bring back the very cookie the server just removed.
  long long expiry = 0;
  if (maxAge) {
    // Max-age wins over expires when both appear; e.g. max-age=3600 with now 1000 gives 4600, and
    // max-age=0 or a negative one gives 1.
    expiry = *maxAge <= 0 ? 1 : static_cast<long long>(now) + *maxAge;
  } else if (expires) {
    expiry = *expires <= 0 ? 1 : *expires;
  }

  Text line;
  line.append(host).append("\tFALSE\t").append(path).append(secure ? "\tTRUE\t" : "\tFALSE\t");
  line.append(decimal(expiry)).append("\t").append(cookie.name).append("\t").append(value);
  return line;
}

}  // namespace pinlan
