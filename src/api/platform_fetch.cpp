#include "api/platform_fetch.h"

#include "api/encoding.h"
#include "api/http_client.h"

namespace pinlan {

// Fetches a platform URL with the session's time-out and cancel flag; the body, even a partial one
// after a failure, is converted to GBK.
Bytes fetchPlatformAnswer(const Session& session, const Text& url) {
  HttpRequest http;
  http.url = url;
  http.timeoutSeconds = session.requestTimeoutSeconds;
  http.cancel = &session.cancelRequests;
  return ConvertEncoding(HttpClient::Request(http).body, "UTF-8", "GBK");
}

}  // namespace pinlan
