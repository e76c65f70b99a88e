#include "client/current_client.h"

#include <cstdlib>

#include "client/current_answers.h"
#include "client/current_requests.h"
#include "client/encoding.h"
#include "client/http_client.h"

namespace pinlan {

namespace {

// The JSON of one exchange; nothing when no whole answer came.
std::optional<Bytes> exchangeCall(const ExchangeContext& exchange, const TopCall& call,
                                  const PlatformCredentials& credentials) {
  // A fresh timestamp each time: the platform refuses one more than ten minutes off, and a
  // session runs for hours.
  const TopPost post = signTopCall(exchange.gatewayUrl, call, credentials, currentTimestamp());
  HttpResult result = HttpClient::Request({.url = post.url,
                                           .method = "POST",
                                           .postBody = post.body,
                                           .timeoutSeconds = exchange.timeoutSeconds,
                                           .cancel = exchange.cancel});
  if (!result.succeeded) return std::nullopt;
  return std::move(result.body);
}

// What protocol-relative links of the gateway's answers take: the scheme the gateway was reached
// with (https in production; a local http stand-in serves its pictures over http).
Text schemeOf(const Text& gatewayUrl) {
  return startsWithNoCase(gatewayUrl, "http://") ? "http" : "https";
}

}  // namespace

CurrentClient::CurrentClient(PlatformCredentials credentials)
    : credentials_(std::move(credentials)) {}

Bytes CurrentClient::fetchItems(const ExchangeContext& exchange, const SearchQuery& query) const {
  std::optional<Bytes> json =
      exchangeCall(exchange, currentSearchCall(query, adzoneOf(credentials_.pid)), credentials_);
  if (!json) return {};
  // The answer is read again from the page store when paging back, so it carries the scheme its
  // links resolve with.
  return schemeOf(exchange.gatewayUrl) + "\n" + *json;
}

ItemsReading CurrentClient::readItems(const Bytes& answer) const {
  if (answer.empty()) return {std::nullopt, unreachableGatewayProblem()};
  const std::size_t newline = answer.find('\n');
  const std::string_view scheme = std::string_view(answer).substr(0, newline);
  if (newline == Bytes::npos || (scheme != "http" && scheme != "https"))
    return {std::nullopt, unreadableAnswerProblem()};
  return readCurrentItems(std::string_view(answer).substr(newline + 1), scheme);
}

std::vector<Category> CurrentClient::fetchCategories(const ExchangeContext& exchange,
                                                     long parentCid) const {
  const std::optional<Bytes> json =
      exchangeCall(exchange, currentCategoriesCall(parentCid), credentials_);
  if (!json) return {};
  return readCurrentCategories(*json).categories;
}

std::vector<Text> CurrentClient::decorate(const ExchangeContext& exchange,
                                          const std::vector<ItemRecord>& items) const {
  (void)exchange;
  std::vector<Text> marks;
  marks.reserve(items.size());
  for (const ItemRecord& item : items) marks.push_back(item.shop_type);
  return marks;
}

TaoPassword CurrentClient::taoPassword(const ExchangeContext& exchange, const Text& link) const {
  // The platform makes passwords only for https links.
  const Text https = httpsForm(link);
  if (https.empty()) return {std::nullopt, gbkFromUtf8("这个商品没有可以分享的链接")};
  const std::optional<Bytes> json = exchangeCall(exchange, tpwdCreateCall(https), credentials_);
  if (!json) return {std::nullopt, unreachableGatewayProblem()};
  return readTaoPassword(*json);
}

}  // namespace pinlan
