// The HTTP layer against servers on 127.0.0.1: what goes on the wire, cookies, POST rules,
// failures and time-outs.
#include "client/http_client.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <future>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "support/loopback_server.h"
#include "support/platform/environment.h"

namespace pinlan {
namespace {

using namespace std::chrono_literals;
using test::httpResponse;
using test::LoopbackConnection;
using test::LoopbackRequest;

// The exact User-Agent line the client sends by default; the tests compare whole lines, so this
// must match the client's text byte for byte.
constexpr const char* kAgent =
    "User-Agent: Mozilla/4.0 (compatible; MSIE 8.0; Windows NT 5.1; Trident/4.0; QQDownload 618)";
// Long enough that a client whose time-out or cancel does not work gets the whole answer (and
// so fails the test) instead of a server that gives up by itself.
constexpr auto kHoldCap = 20s;

// One LoopbackServer per test; its /echo route answers with the head of the request it got, as the
// first test checks.
class HttpClientTest : public ::testing::Test {
 protected:
  void SetUp() override { server.route("/echo", test::echoRoute()); }

  // An empty request on none, so the caller's checks fail instead of indexing an empty list.
  LoopbackRequest lastRequest() {
    const auto seen = server.requests();
    if (seen.empty()) {
      ADD_FAILURE() << "the server saw no request";
      return {};
    }
    return seen.back();
  }

  // The Host line carries the server's port, so it differs from run to run and is built here
  // rather than written out.
  std::string host() { return "Host: 127.0.0.1:" + std::to_string(server.port()); }

  // Other tests' cookies go to this host as well (cookies ignore the port), so a Cookie line
  // may be there; every other line must be exactly as expected.
  static std::vector<std::string> linesWithoutCookie(const LoopbackRequest& r) {
    std::vector<std::string> lines;
    // Only Cookie lines are dropped; order and spelling of all other lines stay as received.
    for (std::string& line : r.headerLines())
      if (!line.starts_with("Cookie: ")) lines.push_back(std::move(line));
    return lines;
  }

  test::LoopbackServer server;
};

TEST_F(HttpClientTest, PlainGetSendsTheDefaultLinesAfterHostAndAgent) {
  const std::string url = server.url("/echo?q=1");
  // Only the url is set: every other field takes its default, which is a GET with the default
  // lines and no proxy.
  const HttpResult r = HttpClient::Request({.url = url});
  ASSERT_TRUE(r.succeeded);
  const LoopbackRequest seen = lastRequest();
  EXPECT_TRUE(seen.head.starts_with("GET /echo?q=1 HTTP/1.1\r\n"));
  EXPECT_EQ(linesWithoutCookie(seen),
            (std::vector<std::string>{host(), kAgent, "Accept: */*", "Referer: " + url,
                                      "Accept-Language: zh-cn"}));
  EXPECT_EQ(r.body, seen.head);
  // rawHeaders stays empty unless wantRawHeaders asks for it.
  EXPECT_TRUE(r.rawHeaders.empty());
}

TEST_F(HttpClientTest, ExtraHeadersGoFirstAndSuppressDefaultsOfTheSameName) {
  const std::string url = server.url("/echo");
  struct Case {
    const char* extra;
    std::vector<std::string> after;  // the lines after Host and User-Agent
  };
  const Case cases[] = {
      {"accept: text/xml\r\nX-Trace: 7\r\n",
       {"accept: text/xml", "X-Trace: 7", "Referer: " + url, "Accept-Language: zh-cn"}},
      {"REFERER: http://r/\r\nACCEPT-LANGUAGE: en\r\n",
       {"REFERER: http://r/", "ACCEPT-LANGUAGE: en", "Accept: */*"}},
      // The name is searched anywhere in the block: "X-Accept: " holds "Accept: ".
      {"X-Accept: 1\r\n", {"X-Accept: 1", "Referer: " + url, "Accept-Language: zh-cn"}},
      // A last line without its line ending is still a line of its own.
      {"X-Last: 1", {"X-Last: 1", "Accept: */*", "Referer: " + url, "Accept-Language: zh-cn"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.extra);
    ASSERT_TRUE(HttpClient::Request({.url = url, .extraHeaders = c.extra}).succeeded);
    std::vector<std::string> expected{host(), kAgent};
    expected.insert(expected.end(), c.after.begin(), c.after.end());
    EXPECT_EQ(linesWithoutCookie(lastRequest()), expected);
  }
}

// The defaults are decided on the caller's lines as sent: a name inside a GBK pair is not one,
// a name without its space is not the one searched for, though libcurl still reads it as a line
// of that name.
TEST_F(HttpClientTest, CallerLinesDecideOnTheDefaultsCharacterByCharacter) {
  const std::string url = server.url("/echo");
  struct Case {
    const char* extra;
    std::vector<std::string> after;
  };
  // 0x81 is a GBK lead byte, so it pairs with the 'A' after it and "ccept: 1" is left: no "Accept:
  // " begins there, and the default Accept is still sent. Without the space no name matches
  // either, and empty lines are not sent.
  const Case cases[] = {
      {"X-Note: \x81" "Accept: 1\r\n",
       {"X-Note: \x81" "Accept: 1", "Accept: */*", "Referer: " + url, "Accept-Language: zh-cn"}},
      {"accept:text/xml\r\n",
       {"accept:text/xml", "Accept: */*", "Referer: " + url, "Accept-Language: zh-cn"}},
      {"\r\n\r\nX-Gap: 1\r\n\r\n", {"X-Gap: 1", "Accept: */*", "Referer: " + url,
                                       "Accept-Language: zh-cn"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.extra);
    ASSERT_TRUE(HttpClient::Request({.url = url, .extraHeaders = c.extra}).succeeded);
    std::vector<std::string> expected{host(), kAgent};
    expected.insert(expected.end(), c.after.begin(), c.after.end());
    EXPECT_EQ(linesWithoutCookie(lastRequest()), expected);
  }
}

TEST_F(HttpClientTest, CredentialsGoOutAsBasicAuthorization) {
  ASSERT_TRUE(
      HttpClient::Request({.url = server.url("/echo"), .userName = "user", .password = "pa:ss"})
          .succeeded);
  // The Basic scheme joins name, colon and password and Base64-encodes them; a colon inside the
  // password is carried as it is.
  EXPECT_EQ(lastRequest().header("Authorization"), "Basic dXNlcjpwYTpzcw==");
}

TEST_F(HttpClientTest, PostAddsFormHeadersOnlyForABody) {
  const std::string url = server.url("/echo");
  // 2 MiB, large enough that libcurl would otherwise wait on an "Expect: 100-continue" answer.
  const std::string large(2 * 1024 * 1024, 'z');
  struct Case {
    const char* method;
    std::string body;
    const char* extra;
    std::vector<std::string> after;
  };
  // The method matches in any case; the form Content-Type is added only for a non-empty body the
  // caller gave no type for, Content-Length always equals the body size (9 for "a=1&b=%E4"), and
  // an empty POST gets neither.
  const Case cases[] = {
      {"POST",
       "a=1&b=%E4",
       "",
       {"Accept: */*", "Referer: " + url, "Accept-Language: zh-cn",
        "Content-Type: application/x-www-form-urlencoded", "Content-Length: 9"}},
      {"post",
       "x=1",
       "content-type: text/plain\r\n",
       {"content-type: text/plain", "Accept: */*", "Referer: " + url, "Accept-Language: zh-cn",
        "Content-Length: 3"}},
      {"Post", "", "", {"Accept: */*", "Referer: " + url, "Accept-Language: zh-cn"}},
      // No "Expect: 100-continue" pause before a large body.
      {"POST",
       large,
       "",
       {"Accept: */*", "Referer: " + url, "Accept-Language: zh-cn",
        "Content-Type: application/x-www-form-urlencoded", "Content-Length: 2097152"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.method) + " of " + std::to_string(c.body.size()) + " bytes");
    const HttpResult r = HttpClient::Request(
        {.url = url, .method = c.method, .extraHeaders = c.extra, .postBody = c.body});
    ASSERT_TRUE(r.succeeded);
    const LoopbackRequest seen = lastRequest();
    // Whatever case the caller used, the request line says POST.
    EXPECT_EQ(seen.method, "POST");
    EXPECT_EQ(seen.body, c.body);
    std::vector<std::string> expected{host(), kAgent};
    expected.insert(expected.end(), c.after.begin(), c.after.end());
    EXPECT_EQ(linesWithoutCookie(seen), expected);
  }
}

TEST_F(HttpClientTest, OtherMethodsFailWithoutSendingAnything) {
  // "GET " fails for its trailing space: a method is compared whole, only its case ignored.
  for (const char* method : {"PUT", "delete", "HEAD", "OPTIONS", "GET "}) {
    SCOPED_TRACE(method);
    const HttpResult r = HttpClient::Request({.url = server.url("/echo"), .method = method});
    EXPECT_FALSE(r.succeeded);
    EXPECT_TRUE(r.body.empty());
  }
  // No connection at all shows the method is turned down before any network work.
  EXPECT_EQ(server.connectionCount(), 0u);
  // The count does see a request that is sent (here a lower-case GET).
  EXPECT_TRUE(HttpClient::Request({.url = server.url("/echo"), .method = "get"}).succeeded);
  EXPECT_EQ(server.connectionCount(), 1u);
}

TEST_F(HttpClientTest, RawHeadersAreTheFinalResponseAfterRedirects) {
  server.route("/hop", [](const LoopbackRequest&, LoopbackConnection& c) {
    c.send(httpResponse(302, "moved", "Location: /final\r\nX-Hop: 1\r\n"));
  });
  server.route("/final", [](const LoopbackRequest&, LoopbackConnection& c) {
    c.send(httpResponse(200, "done", "X-Final: yes\r\n"));
  });
  // The 302's head is not kept: only the head of the final response, in the order the server wrote
  // it.
  const HttpResult asked = HttpClient::Request({.url = server.url("/hop"), .wantRawHeaders = true});
  EXPECT_TRUE(asked.succeeded);
  EXPECT_EQ(asked.body, "done");
  EXPECT_EQ(asked.rawHeaders, "HTTP/1.1 200 OK\r\nX-Final: yes\r\nContent-Length: 4\r\n\r\n");

  const HttpResult notAsked = HttpClient::Request({.url = server.url("/hop")});
  EXPECT_EQ(notAsked.body, "done");
  EXPECT_TRUE(notAsked.rawHeaders.empty());
}

TEST_F(HttpClientTest, AnErrorStatusStillCountsAsABodyReadToItsEnd) {
  // /missing has no route, so the server answers with an error status; succeeded speaks of the
  // transfer, not the status, so it is still true.
  const HttpResult r = HttpClient::Request({.url = server.url("/missing")});
  EXPECT_TRUE(r.succeeded);
  EXPECT_EQ(r.body, "no route for /missing\n");
}

TEST_F(HttpClientTest, RawSpaceAndHighBytesInTheUrlGoOutEscaped) {
  // The raw space becomes %20 and each high byte %XX, while the colons and the %41 already there
  // go out unchanged.
  const HttpResult r =
      HttpClient::Request({.url = server.url("/echo?t=2024-01-02 10:11:12&k=\xC4\xE3&p=%41")});
  ASSERT_TRUE(r.succeeded);
  const LoopbackRequest seen = lastRequest();
  EXPECT_EQ(seen.target, "/echo?t=2024-01-02%2010:11:12&k=%C4%E3&p=%41");
  // The default Referer is the URL as escaped, not as given.
  EXPECT_EQ(seen.header("Referer"), server.url("/echo?t=2024-01-02%2010:11:12&k=%C4%E3&p=%41"));
}

TEST_F(HttpClientTest, ProxyIsUsedWhenGivenAndTheEnvironmentNever) {
  // A ".invalid" name never resolves, so success proves the request went to the proxy, which sees
  // the absolute URL as its target.
  const HttpResult viaProxy =
      HttpClient::Request({.url = "http://pinlan.invalid/echo?x=1",
                           .proxy = "127.0.0.1:" + std::to_string(server.port())});
  ASSERT_TRUE(viaProxy.succeeded);
  EXPECT_EQ(lastRequest().target, "http://pinlan.invalid/echo?x=1");

  // A proxy of blanks only (ASCII and full-width) means direct, whatever the environment says.
  const std::string deadProxy = "http://127.0.0.1:" + std::to_string(test::closedLoopbackPort());
  const char* saved = std::getenv("http_proxy");
  const std::optional<std::string> previous =
      saved ? std::optional<std::string>(saved) : std::nullopt;
  // The environment proxy points at a closed port: were the client to read it, the request below
  // would fail.
  test::setVariable("http_proxy", deadProxy.c_str());
  const HttpResult direct =
      HttpClient::Request({.url = server.url("/echo"), .proxy = " \xA1\xA1 "});
  // The variable is restored before any assertion, since a failing ASSERT returns at once and
  // would leave it changed for later tests.
  if (previous) {
    test::setVariable("http_proxy", previous->c_str());
  } else {
    test::unsetVariable("http_proxy");
  }
  ASSERT_TRUE(direct.succeeded);
  EXPECT_EQ(lastRequest().target, "/echo");
}

TEST_F(HttpClientTest, CookiesReachLaterRequestsFromAnyThread) {
  server.route("/set", [](const LoopbackRequest&, LoopbackConnection& c) {
    c.send(httpResponse(200, "set",
                        "Set-Cookie: pinlan_plain=1; path=/\r\nSet-Cookie: pinlan_second=2\r\n"));
  });
  // The cookie is set on another thread and read on this one, so the store is shared by all
  // threads.
  std::thread setter([&] { HttpClient::Request({.url = server.url("/set")}); });
  setter.join();
  ASSERT_TRUE(HttpClient::Request({.url = server.url("/echo")}).succeeded);
  const std::string cookies = lastRequest().header("Cookie");
  EXPECT_NE(cookies.find("pinlan_plain=1"), std::string::npos) << cookies;
  EXPECT_NE(cookies.find("pinlan_second=2"), std::string::npos) << cookies;
}

TEST_F(HttpClientTest, ThePassStoresACookieForTheHostEvenWhenItNamesAnotherDomain) {
  // libcurl's own engine refuses a cookie for a foreign domain; the pass stores it for the
  // host that sent it.
  server.route("/foreign", [](const LoopbackRequest&, LoopbackConnection& c) {
    // The domain attribute names a domain other than the one that sent the cookie.
    c.send(httpResponse(200, "", "Set-Cookie: pinlan_foreign=3; domain=elsewhere.example\r\n"));
  });
  ASSERT_TRUE(HttpClient::Request({.url = server.url("/foreign")}).succeeded);
  ASSERT_TRUE(HttpClient::Request({.url = server.url("/echo")}).succeeded);
  EXPECT_NE(lastRequest().header("Cookie").find("pinlan_foreign=3"), std::string::npos);
}

TEST_F(HttpClientTest, ACookieTheServerDeletesStaysDeleted) {
  server.route("/give", [](const LoopbackRequest&, LoopbackConnection& c) {
    c.send(httpResponse(200, "", "Set-Cookie: pinlan_gone=1\r\n"));
  });
  server.route("/take", [](const LoopbackRequest&, LoopbackConnection& c) {
    // Max-Age=0 is the usual way a server deletes a cookie.
    c.send(httpResponse(200, "", "Set-Cookie: pinlan_gone=; Max-Age=0\r\n"));
  });
  ASSERT_TRUE(HttpClient::Request({.url = server.url("/give")}).succeeded);
  ASSERT_TRUE(HttpClient::Request({.url = server.url("/echo")}).succeeded);
  ASSERT_NE(lastRequest().header("Cookie").find("pinlan_gone=1"), std::string::npos);
  ASSERT_TRUE(HttpClient::Request({.url = server.url("/take")}).succeeded);
  ASSERT_TRUE(HttpClient::Request({.url = server.url("/echo")}).succeeded);
  EXPECT_EQ(lastRequest().header("Cookie").find("pinlan_gone"), std::string::npos);
}

TEST_F(HttpClientTest, ConcurrentRequestsShareOneCookieStore) {
  server.route("/mark", [](const LoopbackRequest& r, LoopbackConnection& c) {
    // The number after '=' becomes the body and the cookie's name and value, so each thread can
    // check its own answer.
    const std::string n = r.target.substr(r.target.find('=') + 1);
    c.send(httpResponse(200, n, "Set-Cookie: pinlan_thread" + n + "=" + n + "\r\n"));
  });
  std::vector<std::thread> threads;
  std::atomic<int> succeeded{0};
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < 5; ++i) {
        const HttpResult r =
            HttpClient::Request({.url = server.url("/mark?n=" + std::to_string(t))});
        // Counted only when the body is this thread's number, so answers crossed between threads
        // would lower the count.
        if (r.succeeded && r.body == std::to_string(t)) ++succeeded;
      }
    });
  }
  for (std::thread& t : threads) t.join();
  // 4 threads times 5 requests.
  EXPECT_EQ(succeeded.load(), 20);
  ASSERT_TRUE(HttpClient::Request({.url = server.url("/echo")}).succeeded);
  const std::string cookies = lastRequest().header("Cookie");
  for (int t = 0; t < 4; ++t) {
    const std::string mark = "pinlan_thread" + std::to_string(t) + "=" + std::to_string(t);
    EXPECT_NE(cookies.find(mark), std::string::npos) << cookies;
  }
}

TEST_F(HttpClientTest, AStallInTheBodyEndsWithTheBytesSoFar) {
  server.route("/stall", [](const LoopbackRequest&, LoopbackConnection& c) {
    const std::string head = "HTTP/1.1 200 OK\r\nContent-Length: 100000\r\n\r\n";
    // hold returns false once the client has gone, which ends the route early.
    if (!c.send(head + std::string(5000, 'x'))) return;
    if (c.hold(kHoldCap)) c.send(std::string(95000, 'y'));
  });
  const HttpResult r = HttpClient::Request({.url = server.url("/stall"), .timeoutSeconds = 1});
  // The time-out ends the exchange as a failure, yet the 5000 bytes read so far are kept in body.
  EXPECT_FALSE(r.succeeded);
  EXPECT_EQ(r.body, std::string(5000, 'x'));
}

TEST_F(HttpClientTest, AServerThatNeverAnswersEndsTheCall) {
  server.route("/silent", [](const LoopbackRequest&, LoopbackConnection& c) {
    if (c.hold(kHoldCap)) c.send(httpResponse(200, "late"));
  });
  const HttpResult r = HttpClient::Request({.url = server.url("/silent"), .timeoutSeconds = 1});
  EXPECT_FALSE(r.succeeded);
  EXPECT_TRUE(r.body.empty());
}

TEST_F(HttpClientTest, TheTimeOutNeverEndsAnExchangeBeforeItsLimit) {
  // How close after the limit it ends is measured by the benchmark; here only that it waits the
  // whole limit, from the start and from the last piece alike.
  server.route("/silent", [](const LoopbackRequest&, LoopbackConnection& c) {
    if (c.hold(kHoldCap)) c.send(httpResponse(200, "late"));
  });
  server.route("/pause", [](const LoopbackRequest&, LoopbackConnection& c) {
    // Half the announced body, a 150 ms pause, one more byte, then silence.
    if (!c.send("HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\n12345") || !c.hold(150ms)) return;
    if (c.send("6") && c.hold(kHoldCap)) c.send("7890");
  });
  using Clock = std::chrono::steady_clock;
  for (const char* path : {"/silent", "/pause"}) {
    SCOPED_TRACE(path);
    const auto start = Clock::now();
    const HttpResult r =
        HttpClient::Request({.url = server.url(path), .timeoutMilliseconds = 300});
    const auto elapsed = Clock::now() - start;
    EXPECT_FALSE(r.succeeded);
    EXPECT_GE(elapsed, 300ms);
    // The pause gets its limit again after the piece that came 150 ms in.
    if (std::string_view(path) == "/pause") {
      EXPECT_EQ(r.body, "123456");
      // The last byte came 150 ms in, so the 300 ms limit runs from there: at least 450 ms in all.
      EXPECT_GE(elapsed, 450ms);
    }
  }
}

TEST_F(HttpClientTest, ASlowAnswerThatKeepsComingIsNotCutOff) {
  // Every gap is shorter than the time-out, the whole answer much longer.
  server.route("/slow", [](const LoopbackRequest&, LoopbackConnection& c) {
    // Each gap is 600 ms, under the 1-second time-out, while the whole answer takes about 2.4
    // seconds.
    if (!c.hold(600ms) || !c.send("HTTP/1.1 200 OK\r\nContent-Length: 3000\r\n\r\n")) return;
    for (char piece : {'a', 'b', 'c'})
      if (!c.hold(600ms) || !c.send(std::string(1000, piece))) return;
  });
  const HttpResult r = HttpClient::Request({.url = server.url("/slow"), .timeoutSeconds = 1});
  EXPECT_TRUE(r.succeeded);
  EXPECT_EQ(r.body, std::string(1000, 'a') + std::string(1000, 'b') + std::string(1000, 'c'));
}

TEST_F(HttpClientTest, ABodyShorterThanAnnouncedIsAFailureWithItsBytes) {
  server.route("/short", [](const LoopbackRequest&, LoopbackConnection& c) {
    c.send("HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n\r\n" + std::string(400, 's'));
    c.close();
  });
  const HttpResult r = HttpClient::Request({.url = server.url("/short")});
  // Content-Length says 1000, only 400 arrive before the close: a failure, with the 400 bytes
  // kept.
  EXPECT_FALSE(r.succeeded);
  EXPECT_EQ(r.body, std::string(400, 's'));
}

TEST_F(HttpClientTest, ARefusedConnectionFails) {
  const HttpResult r = HttpClient::Request(
      {.url = "http://127.0.0.1:" + std::to_string(test::closedLoopbackPort()) + "/"});
  EXPECT_FALSE(r.succeeded);
  EXPECT_TRUE(r.body.empty());
}

TEST_F(HttpClientTest, TheCancelFlagAbandonsTheExchange) {
  server.route("/silent", [](const LoopbackRequest&, LoopbackConnection& c) {
    if (c.hold(kHoldCap)) c.send(httpResponse(200, "late"));
  });
  std::atomic<bool> cancel{true};
  EXPECT_FALSE(HttpClient::Request({.url = server.url("/silent"), .cancel = &cancel}).succeeded);
  // A flag already set stops the request before any connection is made.
  EXPECT_EQ(server.connectionCount(), 0u);

  cancel = false;
  std::thread canceller([&] {
    // The cancel comes only after the server has the request, so it must end an exchange already
    // waiting on a silent server.
    if (server.waitForRequests(1, kHoldCap)) HttpClient::cancel(cancel);
  });
  // A time-out far beyond the server's hold: only the flag can end this exchange early.
  const HttpResult r =
      HttpClient::Request({.url = server.url("/silent"), .timeoutSeconds = 60, .cancel = &cancel});
  canceller.join();
  EXPECT_FALSE(r.succeeded);
  EXPECT_TRUE(r.body.empty());
}

TEST_F(HttpClientTest, ATenMegabyteBodyArrivesWhole) {
  std::string big(10 * 1024 * 1024, '\0');
  // Values cycle through 0 to 250 and include zero bytes, so a body cut at a zero or altered
  // anywhere would differ.
  for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>((i * 7) % 251);
  server.route("/big", [&big](const LoopbackRequest&, LoopbackConnection& c) {
    c.send(httpResponse(200, big));
  });
  const HttpResult r = HttpClient::Request({.url = server.url("/big")});
  EXPECT_TRUE(r.succeeded);
  EXPECT_EQ(r.body.size(), big.size());
  // EXPECT_TRUE instead of EXPECT_EQ, so a failure does not print 10 MiB.
  EXPECT_TRUE(r.body == big);
}

TEST_F(HttpClientTest, AnAnswerPastTheCapFailsAndKeepsNothing) {
  // The default cap, at its edge: the announced length decides before the body is read, and a
  // body without a length is stopped as it passes the cap.
  const std::string capped(kMaxAnswerBytes, 'c');
  server.route("/at-cap", [&](const LoopbackRequest&, LoopbackConnection& c) {
    c.send(httpResponse(200, capped));
  });
  server.route("/announced", [&](const LoopbackRequest&, LoopbackConnection& c) {
    c.send(httpResponse(200, capped + "!"));
  });
  server.route("/unannounced", [&](const LoopbackRequest&, LoopbackConnection& c) {
    // No length and a close: the client learns the size only by counting as it reads.
    if (c.send("HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n") && c.send(capped)) c.send("!");
    c.close();
  });
  const HttpResult whole = HttpClient::Request({.url = server.url("/at-cap")});
  EXPECT_TRUE(whole.succeeded);
  EXPECT_EQ(whole.body.size(), kMaxAnswerBytes);
  for (const char* path : {"/announced", "/unannounced"}) {
    SCOPED_TRACE(path);
    const HttpResult r = HttpClient::Request({.url = server.url(path)});
    EXPECT_FALSE(r.succeeded);
    EXPECT_TRUE(r.body.empty());
    // A capacity equal to an empty Bytes' shows the memory was given back, not just cleared.
    EXPECT_EQ(r.body.capacity(), Bytes().capacity()) << "the bytes taken are let go";
  }
}

TEST_F(HttpClientTest, AnEndlessAnswerEndsAtTheCap) {
  // Sends until the client goes away; the count (64 MiB) only keeps a client that reads on from
  // running the test forever.
  std::promise<bool> clientLeft;
  std::future<bool> left = clientLeft.get_future();
  server.route("/endless", [&clientLeft](const LoopbackRequest&, LoopbackConnection& c) {
    // Chunked encoding: the hex size 1000 is 4096, followed by that many bytes; 16 * 1024 pieces
    // give the 64 MiB limit.
    const std::string piece = "1000\r\n" + std::string(4096, 'e') + "\r\n";
    bool sending = c.send("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n");
    for (int i = 0; sending && i < 16 * 1024; ++i) sending = c.send(piece);
    // True when a send failed, that is, when the client closed the connection before the end.
    clientLeft.set_value(!sending);
  });
  const HttpResult r =
      HttpClient::Request({.url = server.url("/endless"), .maxBodyBytes = 64 * 1024});
  EXPECT_FALSE(r.succeeded);
  EXPECT_TRUE(r.body.empty());
  ASSERT_EQ(left.wait_for(kHoldCap), std::future_status::ready);
  EXPECT_TRUE(left.get()) << "the client read the whole stream";
}

// ---- Answers taken piece by piece (the download's road) ----------------------------------

// gzip of "abcdefghijklmnopqrstuvwxyz" 800 times (20800 bytes): one piece of it decoded is far
// more than a read.
const std::string packedAlphabet(
    "\x1f\x8b\x08\x00\x00\x00\x00\x00\x02\x03\xed\xc9\xb7\x01\x80\x20\x00\x00\xb0\x5b\xb1\x77"
    "\x11\xec\xd7\xfb\x86\x43\xb2\x26\x14\x65\x55\x37\x6d\xd7\x0f\xe3\x34\x2f\x6b\xdc\x52\xde"
    "\x8f\xf3\xba\x9f\x37\x18\x63\x8c\x31\xc6\x18\x63\x8c\x31\xc6\x18\x63\x8c\x31\xc6\x18\x63"
    "\x8c\x31\xc6\x18\x63\x8c\x31\xc6\x18\x63\x8c\x31\xc6\x18\x63\x8c\x31\xc6\x18\x63\x8c\x31"
    "\xc6\x18\x63\x8c\x31\xc6\x18\x63\x8c\x31\xc6\xfc\x62\x3e\x87\x7a\x32\xbf\x40\x51\x00\x00",
    110);

TEST_F(HttpClientTest, ASinkTakesTheFinalAnswerDecodedInPiecesOfTheSizeAsked) {
  server.route("/hop", [](const LoopbackRequest&, LoopbackConnection& c) {
    c.send(httpResponse(302, "moved", "Location: /packed\r\n"));
  });
  server.route("/packed", [](const LoopbackRequest&, LoopbackConnection& c) {
    c.send(httpResponse(200, packedAlphabet, "Content-Encoding: gzip\r\n"));
  });
  // What checkAnswer was shown, what the sink took and in what sizes, and each progress report.
  std::vector<HttpAnswerHead> judged;
  std::string taken;
  std::vector<std::size_t> pieces;
  std::vector<HttpProgress> told;
  // chunkBytes bounds each piece handed to the sink; the 110 gzip bytes decode to 20800, so many
  // pieces come from a single read.
  const HttpResult r = HttpClient::Request(
      {.url = server.url("/hop"),
       .extraHeaders = "Accept-Encoding: gzip\r\n",
       .chunkBytes = 1024,
       .checkAnswer = [&](const HttpAnswerHead& head) { judged.push_back(head); return true; },
       .sink = [&](std::string_view piece) {
         taken.append(piece);
         pieces.push_back(piece.size());
         return true;
       },
       .progress = [&](const HttpProgress& p) { told.push_back(p); }});
  ASSERT_TRUE(r.succeeded);
  EXPECT_EQ(r.failure, HttpFailure::none);
  EXPECT_EQ(lastRequest().header("Accept-Encoding"), "gzip");
  std::string alphabet;
  for (int i = 0; i < 800; ++i) alphabet += "abcdefghijklmnopqrstuvwxyz";
  EXPECT_TRUE(taken == alphabet);
  // A request with a sink leaves body empty: the data went to the sink.
  EXPECT_TRUE(r.body.empty());
  // Only the final answer is judged, once, before any of its body.
  ASSERT_EQ(judged.size(), 1u);
  EXPECT_EQ(judged[0].status, 200);
  // announced is the Content-Length on the wire, the 110 packed bytes, not the decoded size.
  EXPECT_EQ(judged[0].announced, 110);
  EXPECT_EQ(r.head.status, 200);
  EXPECT_EQ(r.head.announced, 110);
  EXPECT_EQ(r.wireBytes, 110);
  // One progress report per piece; received is the running sum of decoded bytes, while announced
  // stays 110.
  ASSERT_EQ(told.size(), pieces.size());
  std::int64_t received = 0;
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    EXPECT_LE(pieces[i], 1024u);
    received += static_cast<std::int64_t>(pieces[i]);
    EXPECT_EQ(told[i].received, received);
    EXPECT_EQ(told[i].announced, 110);
  }
}

TEST_F(HttpClientTest, AFailureSaysWhatEndedTheExchange) {
  server.route("/empty", [](const LoopbackRequest&, LoopbackConnection& c) {
    c.send(httpResponse(200, ""));
  });
  server.route("/short", [](const LoopbackRequest&, LoopbackConnection& c) {
    c.send("HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n\r\n" + std::string(400, 's'));
    c.close();
  });
  std::atomic<bool> cancelled{true};
  // Turns down any answer whose status is not 200.
  const auto onlyOk = [](const HttpAnswerHead& head) { return head.status == 200; };
  const auto noRoom = [](std::string_view) { return false; };
  const std::string closed = "http://127.0.0.1:" + std::to_string(test::closedLoopbackPort()) + "/";
  struct Case {
    const char* what;
    HttpRequest request;
    HttpFailure failure;
    long status;
  };
  // Each way an exchange ends, with the HttpFailure it must report and the status seen, 0 where no
  // answer came.
  const Case cases[] = {
      {"a method of neither kind", {.url = server.url("/echo"), .method = "PUT"},
       HttpFailure::notSent, 0},
      {"a cancel already set", {.url = server.url("/echo"), .cancel = &cancelled},
       HttpFailure::cancelled, 0},
      {"no server", {.url = closed}, HttpFailure::transfer, 0},
      {"a body that breaks off", {.url = server.url("/short")}, HttpFailure::transfer, 200},
      {"an answer past the cap", {.url = server.url("/echo"), .maxBodyBytes = 10},
       HttpFailure::tooLarge, 200},
      {"an answer turned down", {.url = server.url("/missing"), .checkAnswer = onlyOk},
       HttpFailure::refused, 404},
      // Judged once it has ended: no body byte ever asks.
      {"an empty answer turned down",
       {.url = server.url("/empty"), .checkAnswer = [](const HttpAnswerHead&) { return false; }},
       HttpFailure::refused, 200},
      {"a sink that takes nothing", {.url = server.url("/echo"), .sink = noRoom},
       HttpFailure::refused, 200},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const HttpResult r = HttpClient::Request(c.request);
    EXPECT_FALSE(r.succeeded);
    EXPECT_EQ(r.failure, c.failure);
    EXPECT_EQ(r.head.status, c.status);
    if (c.failure == HttpFailure::refused) {
      EXPECT_TRUE(r.body.empty());
    }
  }
  // checkAnswer runs once even for an answer with no body, and announced 0 lets this one pass.
  int judged = 0;
  const HttpResult empty = HttpClient::Request(
      {.url = server.url("/empty"),
       .checkAnswer = [&judged](const HttpAnswerHead& head) { return ++judged, head.announced == 0; }});
  EXPECT_TRUE(empty.succeeded);
  EXPECT_EQ(judged, 1);
}

TEST_F(HttpClientTest, WithoutDefaultLinesOnlyTheCallersGoOutAndTheirAgentWins) {
  // With defaultHeaders off, only Host and the caller's lines go out, and the caller's User-Agent
  // replaces the client's own.
  ASSERT_TRUE(HttpClient::Request({.url = server.url("/echo"),
                                   .extraHeaders = "User-Agent: Other/1.0\r\nRange:bytes=2-\r\n",
                                   .defaultHeaders = false})
                  .succeeded);
  EXPECT_EQ(linesWithoutCookie(lastRequest()),
            (std::vector<std::string>{host(), "User-Agent: Other/1.0", "Range:bytes=2-"}));
}

TEST_F(HttpClientTest, TheEnvironmentsProxyOnlyWhenAskedFor) {
  // http_proxy points at the loopback server, which then sees any request sent through it.
  const std::string viaServer = "http://127.0.0.1:" + std::to_string(server.port());
  const char* saved = std::getenv("http_proxy");
  const std::optional<std::string> previous =
      saved ? std::optional<std::string>(saved) : std::nullopt;
  test::setVariable("http_proxy", viaServer.c_str());
  // Only this request reads the environment; the direct one goes to a ".invalid" name and fails
  // within 5 seconds.
  const HttpResult viaEnvironment = HttpClient::Request(
      {.url = "http://pinlan.invalid/echo?env=1", .proxyFromEnvironment = true, .timeoutSeconds = 5});
  const HttpResult direct =
      HttpClient::Request({.url = "http://pinlan.invalid/echo?env=0", .timeoutSeconds = 5});
  if (previous) {
    test::setVariable("http_proxy", previous->c_str());
  } else {
    test::unsetVariable("http_proxy");
  }
  EXPECT_TRUE(viaEnvironment.succeeded);
  EXPECT_FALSE(direct.succeeded);
  const auto seen = server.requests();
  // A single request reached the server: the direct one never passed through it.
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].target, "http://pinlan.invalid/echo?env=1");
}

// The support server itself: ending it must not wait for a client that still waits for it.
TEST(LoopbackServerStop, EndsHeldConnectionsAtOnce) {
  // Held in an optional so reset can destroy the server while its client still waits.
  std::optional<test::LoopbackServer> server(std::in_place);
  server->route("/hold", [](const LoopbackRequest&, LoopbackConnection& c) {
    if (c.hold(kHoldCap)) c.send(httpResponse(200, "late"));
  });
  HttpResult result;
  // A 60-second time-out, so only stopping the server can end this request soon.
  std::thread client([&, url = server->url("/hold")] {
    result = HttpClient::Request({.url = url, .timeoutSeconds = 60});
  });
  EXPECT_TRUE(server->waitForRequests(1, kHoldCap));
  // Destroying the server must close the held connection; if it waited for the handler, this would
  // take the full kHoldCap.
  server.reset();
  client.join();
  EXPECT_FALSE(result.succeeded);
  EXPECT_TRUE(result.body.empty());
}

}  // namespace
}  // namespace pinlan
