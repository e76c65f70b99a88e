// The host of a URL, URL byte escaping, and the cookie pass over raw response headers.
#include "client/url_split.h"

#include <gtest/gtest.h>

#include "client/cookie_pass.h"

namespace pinlan {
namespace {

struct SplitCase {
  const char* url;
  const char* host;
  const char* hostWithPort;
};

TEST(UrlSplit, Table) {
  const SplitCase cases[] = {
      // Upper-case host, a port and a query string.
      {"http://WWW.Example.COM:8080/Path/X?q=A&b=http://other/", "www.example.com",
       "www.example.com:8080"},
      // Host only.
      {"http://gw.api.taobao.com", "gw.api.taobao.com", "gw.api.taobao.com"},
      {"http://gw.api.taobao.com/", "gw.api.taobao.com", "gw.api.taobao.com"},
      // https is understood too.
      {"https://Secure.Example.com/a?b", "secure.example.com", "secure.example.com"},
      {"https://h:8443", "h", "h:8443"},
      // An "http://" inside the query of an https URL does not move the host.
      {"https://h/x?u=http://g/y", "h", "h"},
      // The host ends before the first ":", whatever follows it.
      {"http://h:/x", "h", "h:"},
      {"http://h:abc/x", "h", "h:abc"},
      {"http://h:12ab/x", "h", "h:12ab"},
      {"http://h:99999999999/x", "h", "h:99999999999"},
      // No scheme: the authority starts at the first character.
      {"example.com:81/x", "example.com", "example.com:81"},
      {"example.com", "example.com", "example.com"},
      // The scheme is matched in exact case only.
      {"HTTP://Upper/x", "http", "http:"},
      // A host that also occurs inside the scheme is still read from after the scheme.
      {"http://ttp/x", "ttp", "ttp"},
  };
  for (const SplitCase& c : cases) {
    SCOPED_TRACE(c.url);
    EXPECT_EQ(UrlHost(c.url, false), c.host);
    EXPECT_EQ(UrlHost(c.url, true), c.hostWithPort);
  }
}

TEST(UrlSplit, LowerCasesOnlySingleByteLetters) {
  // "\xC4\x41" is one GBK character whose second byte is 'A': it must stay as it is.
  EXPECT_EQ(UrlHost("http://AB\xC4\x41.cn/", false), "ab\xC4\x41.cn");
}

TEST(EscapeUrlBytes, EscapesControlSpaceAndHighBytesOnly) {
  EXPECT_EQ(escapeUrlBytes("http://h/p?t=2024-01-02 10:11:12&k=\xC4\xE3&e=%41"),
            "http://h/p?t=2024-01-02%2010:11:12&k=%C4%E3&e=%41");
  EXPECT_EQ(escapeUrlBytes(std::string_view("\x01\x1F\x20\x21\x7E\x7F\xFF", 7)),
            "%01%1F%20!~%7F%FF");
}

TEST(EscapeUrlBytes, RunsBetweenEscapesComeOutAsEscapingEachByteWould) {
  const auto byteByByte = [](std::string_view url) {
    std::string out;
    for (const char ch : url) {
      const auto b = static_cast<unsigned char>(ch);
      if (b <= 0x20 || b >= 0x7F) {
        static constexpr char kHex[] = "0123456789ABCDEF";
        out += '%';
        out += kHex[b >> 4];
        out += kHex[b & 15];
      } else {
        out += ch;
      }
    }
    return out;
  };
  const std::string_view cases[] = {
      "",
      "http://h/p?q=1",
      " leading",
      "trailing ",
      "  ",
      "\xC4\xE3",
      "a\xC4\xE3" "b \x7F~!",
      std::string_view("nul\0inside\x20", 11),
      "%20 %",
  };
  for (const std::string_view url : cases) {
    SCOPED_TRACE(url);
    EXPECT_EQ(escapeUrlBytes(url), byteByByte(url));
  }
}

struct PassCase {
  const char* label;
  std::string_view headers;
  std::vector<std::pair<const char*, const char*>> cookies;
};

TEST(CookiePass, Table) {
  const PassCase cases[] = {
      {"two lines, the first keeping its attributes",
       "HTTP/1.1 200 OK\r\nSet-Cookie: a=1; path=/x; HttpOnly\r\nContent-Type: text/xml\r\n"
       "Set-Cookie: b=2\r\n\r\n",
       {{"a", "1; path=/x; HttpOnly"}, {"b", "2"}}},
      {"other letter cases and a missing space are not the marker",
       "HTTP/1.1 200 OK\r\nset-cookie: c=3\r\nSET-COOKIE: d=4\r\nSet-Cookie:e=5\r\n"
       "Set-Cookie: f=6\r\n\r\n",
       {{"f", "6"}}},
      {"the marker needs the line feed before it", "Set-Cookie: a=1\r\n\r\n", {}},
      {"data runs to the line end and may hold '='",
       "X\r\nSet-Cookie: t=a=b; domain=x\r\n\r\n",
       {{"t", "a=b; domain=x"}}},
      {"empty name and empty data",
       "X\r\nSet-Cookie: =v\r\nSet-Cookie: n=\r\n",
       {{"", "v"}, {"n", ""}}},
      {"a line without its \\r ends the pass",
       "X\r\nSet-Cookie: a=1\r\nSet-Cookie: b=2",
       {{"a", "1"}}},
      {"a line without '=' sets nothing and the next still counts",
       "X\r\nSet-Cookie: flag\r\nSet-Cookie: b=2\r\n\r\n",
       {{"b", "2"}}},
      {"no '=' anywhere after the marker ends the pass", "X\r\nSet-Cookie: flag\r\n\r\n", {}},
      {"empty block", "", {}},
  };
  for (const PassCase& c : cases) {
    SCOPED_TRACE(c.label);
    const std::vector<CookieLine> got = cookiePass(c.headers);
    ASSERT_EQ(got.size(), c.cookies.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(got[i].name, c.cookies[i].first);
      EXPECT_EQ(got[i].data, c.cookies[i].second);
    }
  }
}

TEST(CookieStoreLine, Table) {
  const std::time_t now = 1000000;
  struct Case {
    CookieLine cookie;
    const char* host;
    const char* line;
  };
  const Case cases[] = {
      {{"a", "1"}, "h.cn", "h.cn\tFALSE\t/\tFALSE\t0\ta\t1"},
      // Attributes: path, secure; others such as HttpOnly and domain are not part of the line.
      {{"a", "1; Path=/x; HttpOnly; domain=.h.cn"}, "h.cn", "h.cn\tFALSE\t/x\tFALSE\t0\ta\t1"},
      {{"a", "v w;path = /p ;SECURE"}, "h", "h\tFALSE\t/p\tTRUE\t0\ta\tv w"},
      {{"a", "1; path=relative"}, "h", "h\tFALSE\t/\tFALSE\t0\ta\t1"},
      // Expiry: max-age wins over expires; a deletion becomes an already expired cookie.
      {{"a", "1; Max-Age=60"}, "h", "h\tFALSE\t/\tFALSE\t1000060\ta\t1"},
      {{"a", "1; expires=Wed, 21 Oct 2037 07:28:00 GMT"},
       "h",
       "h\tFALSE\t/\tFALSE\t2139722880\ta\t1"},
      {{"a", "1; expires=Wed, 21 Oct 2037 07:28:00 GMT; max-age=5"},
       "h",
       "h\tFALSE\t/\tFALSE\t1000005\ta\t1"},
      {{"a", "; Max-Age=0"}, "h", "h\tFALSE\t/\tFALSE\t1\ta\t"},
      {{"a", "x; expires=Thu, 01 Jan 1970 00:00:00 GMT"}, "h", "h\tFALSE\t/\tFALSE\t1\ta\tx"},
      {{"a", "1; expires=not a date"}, "h", "h\tFALSE\t/\tFALSE\t0\ta\t1"},
      // Lines the store could not read back.
      {{"", "1"}, "h", ""},
      {{"a\tb", "1"}, "h", ""},
      {{"a", "1\t2"}, "h", ""},
      {{"#a", "1"}, "h", ""},
      {{"a", "1"}, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cookie.name + "=" + c.cookie.data);
    EXPECT_EQ(cookieStoreLine(c.cookie, c.host, now), c.line);
  }
}

}  // namespace
}  // namespace pinlan
