/*
 * Builds the signed item search request: the common parameters, the field list, the trimmed UTF-8
 * nick and keyword, each filter that is present, the page number and a fixed page size of 40. All
 * of them go to signAndLayOut, which signs them and writes the URL in this order.
 */
#include "client/search_request.h"

#include "client/url_encode.h"

namespace pinlan {

namespace {

void addFilter(std::vector<RequestParam>& params, const char* name, const std::optional<Text>& v) {
  if (!v) return;
  // A copy, since EncodeWholeValue trims its argument in place and the filter is const.
  Text value = *v;
  params.push_back({name, EncodeWholeValue(value, false)});
}

}  // namespace

SignedRequest buildItemsRequest(const SearchQuery& query, const RequestTimestamp& ts,
                                const Text& gatewayUrl) {
  Text nick = query.nick;
  Text keyword = query.keyword;
  std::vector<RequestParam> params = commonParams("taobao.taobaoke.items.get", ts);
  params.push_back({"fields", kItemFields});
  params.push_back({"nick", EncodeWholeValue(nick, false)});
  params.push_back({"keyword", EncodeWholeValue(keyword, false)});
  const SearchFilters& f = query.filters;
  addFilter(params, "cid", f.cid);
  addFilter(params, "start_price", f.startPrice);
  addFilter(params, "end_price", f.endPrice);
  addFilter(params, "area", f.area);
  addFilter(params, "start_credit", f.startCredit);
  addFilter(params, "end_credit", f.endCredit);
  addFilter(params, "sort", f.sort);
  params.push_back({"page_no", decimal(query.pageNumber)});
  params.push_back({"page_size", "40"});
  return signAndLayOut(gatewayUrl, params);
}

}  // namespace pinlan
