// The one HTTP operation of the program: a GET or form POST over http or https, with an
// inactivity time-out and one cookie store shared by every request of the process.
#pragma once

#include <atomic>

#include "api/text.h"

namespace pinlan {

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
  bool wantRawHeaders = false;
  const std::atomic<bool>* cancel = nullptr;  // set by the caller to abandon the exchange
};

struct HttpResult {
  Bytes body;              // every body byte received, in order (after a failure: those so far)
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
// every piece of the answer received; it ends a hanging connect, a server that never answers
// and a body that stops half-way alike. The cancel flag is seen within about a second.
//
// `rawHeaders`, when asked for, is the last response's block once it has arrived whole (also
// when its body then fails), with the line endings the server used. Cookies set by the
// exchange go into the process-wide store, those of the last response also for its host
// whatever domain they name, and travel with later requests to that host.
HttpResult Request(const HttpRequest& request);

}  // namespace HttpClient

}  // namespace pinlan
