#include "client/platform_exchange.h"

#include "client/encoding.h"
#include "client/http_client.h"

namespace pinlan {

Bytes fetchPlatformAnswer(const ExchangeContext& exchange, const Text& url) {
  HttpRequest http;
  http.url = url;
  http.timeoutSeconds = exchange.timeoutSeconds;
  http.cancel = exchange.cancel;
  Bytes answer = ConvertEncoding(HttpClient::Request(http).body, "UTF-8", "GBK");
  // The conversion sizes its buffer for the UTF-8 input, a third or so more than the GBK that
  // comes out; the answer is held through the whole parse and longer, so it gives the rest back.
  answer.shrink_to_fit();
  return answer;
}

}  // namespace pinlan
