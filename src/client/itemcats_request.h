// The category request (taobao.itemcats.get).
#pragma once

#include "client/signed_request.h"

namespace pinlan {

inline constexpr const char* kCategoryFields = "cid,parent_cid,name,is_parent,status,sort_order";

// parentCid 0 asks for the top-level categories.
SignedRequest buildItemCatsRequest(long parentCid, const RequestTimestamp& ts,
                                   const Text& gatewayUrl);

}  // namespace pinlan
