// The seller lookup request (taobao.users.get).
#pragma once

#include "client/signed_request.h"

namespace pinlan {

inline constexpr const char* kUserFields =
    "sex,seller_credit,location.country,location.zip,birthday,type,has_more_pic,item_img_num,"
    "item_img_size,prop_img_num,prop_img_size,auto_repost,promoted_type,status,alipay_bind";

// `nicks`: GBK nicks joined by ",". The URL carries the commas of the fields and of the nick list
// unescaped, as the platform's own examples do.
SignedRequest buildUsersRequest(const Text& nicks, const RequestTimestamp& ts,
                                const Text& gatewayUrl);

}  // namespace pinlan
