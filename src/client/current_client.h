// The platform as it stands today: the affiliate search taobao.tbk.dg.material.optional.upgrade,
// taobao.itemcats.get and taobao.tbk.tpwd.create, signed (HMAC-SHA256) with the user's own app
// key and secret, answered in JSON.
#pragma once

#include "client/platform_client.h"
#include "client/platform_credentials.h"

namespace pinlan {

class CurrentClient final : public PlatformClient {
 public:
  // `credentials` should have passed firstBadField; the platform refuses anything else.
  explicit CurrentClient(PlatformCredentials credentials);

  // Each exchange is a form POST to exchange.gatewayUrl with a fresh timestamp, within the
  // exchange's time-out and cancel flag.
  //
  // The answer kept is opaque: the gateway's scheme (which protocol-relative links of the answer
  // take) and the JSON as received; empty when no answer came (not reachable, cut short, timed
  // out, cancelled), which readItems reports as unreachableGatewayProblem().
  Bytes fetchItems(const ExchangeContext& exchange, const SearchQuery& query) const override;
  ItemsReading readItems(const Bytes& answer) const override;

  std::vector<Category> fetchCategories(const ExchangeContext& exchange,
                                        long parentCid) const override;

  // The shop-type mark of each item ("天猫", "淘宝", "特价版", or empty), GBK; no exchange.
  std::vector<Text> decorate(const ExchangeContext& exchange,
                             const std::vector<ItemRecord>& items) const override;

  bool filtersByCredit() const override { return false; }

  // The password is made for the https form of `link` (an item's share_link or click_url).
  TaoPassword taoPassword(const ExchangeContext& exchange, const Text& link) const override;

 private:
  PlatformCredentials credentials_;
};

}  // namespace pinlan
