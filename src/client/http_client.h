// The one HTTP operation of the program: a GET or form POST over http or https, with an
// inactivity time-out and one cookie store shared by every request of the process. The answer
// is either kept in memory or handed piece by piece to the caller (the download of a new
// version writes it to a file).
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>

#include "client/text.h"

namespace pinlan {

// The largest answer a request takes by default: far above any platform answer or notice page
// (a whole page of items is some tens of kilobytes), far below what would strain memory.
inline constexpr std::size_t kMaxAnswerBytes = 16 * 1024 * 1024;

// The final answer's status and length, as its header block gave them.
struct HttpAnswerHead {
  long status = 0;              // 0 when no answer arrived
  std::int64_t announced = -1;  // the Content-Length; -1 when the answer gave none
  std::chrono::steady_clock::time_point headEnded{};  // when its header block was complete
};

// How far the body has come, told after every piece handed over.
struct HttpProgress {
  std::int64_t announced = -1;  // the Content-Length; -1 when the answer gave none
  std::int64_t received = 0;    // body bytes handed over so far, as stored (decoded)
  std::chrono::steady_clock::duration sinceHead{};  // since the header block was complete
};

struct HttpRequest {
  // The empty initialisers let callers name only the fields they set ({.url = u}) without
  // -Wextra's missing-initialiser warning.
  Text url{};           // http:// or https://
  Text method{};        // "", "GET" or "POST" (compared in ASCII upper case); empty = GET
  Text proxy{};         // host:port of an HTTP proxy; empty (after removing ASCII and A1A1
                        // spaces) = direct
  Text userName{}, password{};
  Text extraHeaders{};  // lines each ending "\r\n", sent before the defaults
  bool defaultHeaders = true;  // false: no Accept, Referer or Accept-Language lines of ours
  bool proxyFromEnvironment = false;  // true: `proxy` is unused, the environment names one
  Text postBody{};
  int timeoutSeconds = 0;  // inactivity time-out; 0 = 10 s
  int timeoutMilliseconds = 0;  // when above 0, the time-out in milliseconds instead
  bool wantRawHeaders = false;
  // Set by the caller to abandon the exchange; through HttpClient::cancel() it is seen at once.
  const std::atomic<bool>* cancel = nullptr;
  std::size_t maxBodyBytes = kMaxAnswerBytes;  // a longer body fails the exchange
  long chunkBytes = 8192;  // the read size, and the largest piece `sink` is handed
  // Judges the final answer before any of its body is taken; false fails the exchange.
  std::function<bool(const HttpAnswerHead&)> checkAnswer{};
  // When set, takes the body in order instead of HttpResult::body; false fails the exchange.
  std::function<bool(std::string_view piece)> sink{};
  // Told after every piece of the body taken, to the sink or into HttpResult::body.
  std::function<void(const HttpProgress&)> progress{};
};

// Why an exchange did not succeed.
enum class HttpFailure {
  none,
  notSent,    // refused or not set up before anything went out (a method other than GET or
              // POST, no memory for the handle)
  cancelled,  // the cancel flag was set
  tooLarge,   // the answer announced more than `maxBodyBytes`, or its body grew past it
  refused,    // checkAnswer or the sink said no
  transfer,   // no connection, no answer, a time-out, a body that broke off
};

struct HttpResult {
  Bytes body;              // every body byte received, in order (after a failure: those so far,
                           // except past the size cap: then none); empty with a sink
  bool succeeded = false;  // the body was read to its end; the HTTP status is not examined
  Text rawHeaders;         // when asked for: the final response's header block as received
  HttpFailure failure = HttpFailure::notSent;  // none exactly when `succeeded`
  HttpAnswerHead head;     // of the final answer, as far as it arrived
  std::int64_t wireBytes = 0;  // body bytes as they came, before any decoding
};

namespace HttpClient {

// Runs the exchange on the calling thread and blocks until it ends; never throws, never shows
// anything. Environment proxy settings are ignored unless `proxyFromEnvironment` asks for them
// (libcurl's rule: http_proxy, https_proxy, no_proxy).
//
// Sent: the agent "Mozilla/4.0 (compatible; MSIE 8.0; Windows NT 5.1; Trident/4.0; QQDownload
// 618)" (a User-Agent line of `extraHeaders` goes out instead); after the Host and User-Agent
// lines, `extraHeaders`, then, with `defaultHeaders`, each of "Accept: */*", "Referer: " + the
// URL as sent, "Accept-Language: zh-cn" whose name (with its ": ") the text so far does not hold
// anywhere, in any letter case. An "Accept-Encoding:" line of `extraHeaders` goes out through
// libcurl, which then takes the body decoded: an encoded body is never handed over as it came.
// A POST with a body adds "Content-Type: application/x-www-form-urlencoded" (unless
// "Content-Type: " is there) and "Content-Length: "; a POST without body sends neither. Any
// other method fails at once, sending nothing; so does a cancel flag already set. Bytes of the
// URL outside 0x21..0x7E go out as %XX. Redirects are followed (at most 10).
//
// The time-out (`timeoutSeconds`, 10 s when 0 or less) runs from the start and again from
// every piece of the answer received or of the request sent; it ends a hanging connect, a server
// that never answers and a body that stops half-way alike, within a few milliseconds of the
// limit. A cancel flag set through cancel() ends the exchange at once; one set directly is seen
// within a second.
//
// The body: `checkAnswer`, when set, is asked once, about the final answer only (not a redirect
// on the way), before the first body byte is taken, or, for an answer whose body is empty, once
// it has ended whole. Then each piece goes into `body`, or with a `sink` to the sink in pieces of
// at most `chunkBytes`; `progress` is told after each.
//
// A body that announces more than `maxBodyBytes`, or grows past it, fails the exchange as soon as
// that is known: reading stops there, and the bytes already taken are let go (`body` empty), so
// no answer ever holds more than the cap. The announced length is refused as the header block
// arrives; the growth is checked on the bytes as stored, so a decoded body is held to the cap too.
//
// `rawHeaders`, when asked for, is the last response's block once it has arrived whole (also
// when its body then fails), with the line endings the server used. Cookies set by the
// exchange go into the process-wide store, those of the last response also for its host
// whatever domain they name, and travel with later requests to that host.
HttpResult Request(const HttpRequest& request);

// Sets `flag` and wakes every exchange under way that watches it (and every download), so each
// ends now rather than at its next wake-up. Safe from any thread.
void cancel(std::atomic<bool>& flag);

}  // namespace HttpClient

}  // namespace pinlan
