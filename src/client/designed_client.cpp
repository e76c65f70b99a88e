/*
 * Drives the designed platform. Each method builds a signed request with a fresh timestamp for
 * exchange.gatewayUrl, fetches it through fetchPlatformAnswer and passes the answer text to an XML
 * reader.
 */
#include "client/designed_client.h"

#include "client/item_list.h"
#include "client/itemcats_request.h"
#include "client/platform_exchange.h"
#include "client/request_timestamp.h"
#include "client/seller_badges.h"
#include "client/users_request.h"

namespace pinlan {

Bytes DesignedClient::fetchItems(const ExchangeContext& exchange, const SearchQuery& query) const {
  // The keyword is read once by the caller: signing one reading and sending another would fail
  // the signature.
  const SignedRequest request = buildItemsRequest(query, currentTimestamp(), exchange.gatewayUrl);
  return fetchPlatformAnswer(exchange, request.url);
}

ItemsReading DesignedClient::readItems(const Bytes& answer) const {
  // Never reports a problem: an unreadable answer reads as an empty result.
  return {readItemList(asText(answer)), Text()};
}

std::vector<Category> DesignedClient::fetchCategories(const ExchangeContext& exchange,
                                                      long parentCid) const {
  const SignedRequest request =
      buildItemCatsRequest(parentCid, currentTimestamp(), exchange.gatewayUrl);
  return readCategories(asText(fetchPlatformAnswer(exchange, request.url)));
}

std::vector<Text> DesignedClient::decorate(const ExchangeContext& exchange,
                                           const std::vector<ItemRecord>& items) const {
  std::vector<Text> badges;
  // Badges are appended batch by batch, keeping batch order. No batches means no requests and an
  // empty result.
  for (const Text& batch : nickBatches(items)) {
    const SignedRequest request =
        buildUsersRequest(batch, currentTimestamp(), exchange.gatewayUrl);
    std::vector<Text> more =
        readBadges(asText(fetchPlatformAnswer(exchange, request.url)), pictureBase_);
    badges.insert(badges.end(), more.begin(), more.end());
  }
  return badges;
}

}  // namespace pinlan
