#include "client/itemcats_request.h"

#include "client/url_encode.h"

namespace pinlan {

SignedRequest buildItemCatsRequest(long parentCid, const RequestTimestamp& ts,
                                   const Text& gatewayUrl) {
  std::vector<RequestParam> params = commonParams("taobao.itemcats.get", ts);
  params.push_back({"parent_cid", decimal(parentCid)});
  params.push_back({"fields", kCategoryFields});
  // The category request has always escaped its time with its own encoder; for a time of digits
  // and colons both encoders agree.
  return signAndLayOut(gatewayUrl, params, encodeForCategoryUrl);
}

}  // namespace pinlan
