// The item search request (taobao.taobaoke.items.get).
#pragma once

#include <optional>

#include "client/signed_request.h"

namespace pinlan {

// The optional filters of one search, GBK; an absent filter is not sent at all, a present but
// empty one is sent with an empty value (a credit range open at one end, for instance).
struct SearchFilters {
  std::optional<Text> area;
  std::optional<Text> cid;
  std::optional<Text> startPrice, endPrice;
  std::optional<Text> startCredit, endCredit;
  std::optional<Text> sort;
};

struct SearchQuery {
  Text keyword;  // GBK, trimmed when encoded
  Text nick;     // the affiliate account, GBK, trimmed when encoded
  int pageNumber = 0;
  SearchFilters filters;
};

inline constexpr const char* kItemFields =
    "iid,item_location,title,nick,pic_url,price,click_url,commission,commission_rate,"
    "commission_num,commission_volume";

SignedRequest buildItemsRequest(const SearchQuery& query, const RequestTimestamp& ts,
                                const Text& gatewayUrl);

}  // namespace pinlan
