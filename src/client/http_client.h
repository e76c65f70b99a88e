// The one HTTP operation of the program: a GET or form POST over http or https, with an
// inactivity time-out and one cookie store shared by every request of the process.
#pragma once

#include <atomic>
#include <cstddef>

#include "client/text.h"

namespace pinlan {

// The largest answer a request takes by default: far above any platform answer or notice page
// (a whole page of items is some tens of kilobytes), far below what would strain memory.
inline constexpr std::size_t kMaxAnswerBytes = 16 * 1024 * 1024;

struct HttpRequest {
  // The empty initialisers let callers name only the fields they set ({.url = u}) without
  // -Wextra's missing-initialiser warning.
  Text url{};           // http:// or https://
  Text method{};        // "", "GET" or "POST" (compared in ASCII upper case); empty = GET
  Text proxy{};         // host:port of an HTTP proxy; empty (after removing ASCII and A1A1
                        // spaces) = direct
  Text userName{}, password{};
  Text extraHeaders{};  // lines each ending "\r\n", sent before the defaults
  Text postBody{};
  int timeoutSeconds = 0;  // inactivity time-out; 0 = 10 s
  int timeoutMilliseconds = 0;  // when above 0, the time-out in milliseconds instead
  bool wantRawHeaders = false;
  // Set by the caller to abandon the exchange; through HttpClient::cancel() it is seen at once.
  const std::atomic<bool>* cancel = nullptr;
  std::size_t maxBodyBytes = kMaxAnswerBytes;  // a longer body fails the exchange
};

struct HttpResult {
  Bytes body;              // every body byte received, in order (after a failure: those so far,
                           // except past the size cap: then none)
  bool succeeded = false;  // the body was read to its end; the HTTP status is not examined
  Text rawHeaders;         // when asked for: the final response's header block as received
};

namespace HttpClient {

// Runs the exchange on the calling thread and blocks until it ends; never throws, never shows
// anything. Environment proxy settings are ignored.
//
// Sent: the agent "Mozilla/4.0 (compatible; MSIE 8.0; Windows NT 5.1; Trident/4.0; QQDownload
// 618)"; after the Host and User-Agent lines, `extraHeaders`, then each of "Accept: */*",
// "Referer: " + the URL as sent, "Accept-Language: zh-cn" whose name (with its ": ") the text
// so far does not hold anywhere, in any letter case. A POST with a body adds "Content-Type:
// application/x-www-form-urlencoded" (unless "Content-Type: " is there) and "Content-Length: ";
// a POST without body sends neither. Any other method fails at once, sending nothing; so does
// a cancel flag already set. Bytes of the URL outside 0x21..0x7E go out as %XX. Redirects are
// followed (at most 10).
//
// The time-out (`timeoutSeconds`, 10 s when 0 or less) runs from the start and again from
// every piece of the answer received or of the request sent; it ends a hanging connect, a server
// that never answers and a body that stops half-way alike, within a few milliseconds of the
// limit. A cancel flag set through cancel() ends the exchange at once; one set directly is seen
// within a second.
//
// A body that announces more than `maxBodyBytes`, or grows past it, fails the exchange as soon as
// that is known: reading stops there, and the bytes already taken are let go (`body` empty), so
// no answer ever holds more than the cap.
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
