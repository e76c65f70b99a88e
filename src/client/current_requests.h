// The requests of today's platform methods: what each sends, and the signed form it goes in.
#pragma once

#include <vector>

#include "client/platform_credentials.h"
#include "client/request_timestamp.h"
#include "client/search_request.h"
#include "client/signed_request.h"
#include "client/top_signature.h"

namespace pinlan {

inline constexpr const char* kMaterialSearchMethod = "taobao.tbk.dg.material.optional.upgrade";
inline constexpr const char* kItemCatsMethod = "taobao.itemcats.get";
inline constexpr const char* kTpwdCreateMethod = "taobao.tbk.tpwd.create";
inline constexpr int kCurrentPageSize = 40;
inline constexpr const char* kCurrentCategoryFields = "cid,parent_cid,name,is_parent";

// One call before the system parameters: the method and its own parameters, values UTF-8 as the
// platform decodes them. A parameter with an empty value is neither sent nor signed.
struct TopCall {
  Text method;
  std::vector<RequestParam> params;
};

// A search page as today's search method takes it. From the query (GBK): the keyword trimmed
// ("q"), the category ("cat", when it is a number), the page ("page_no", at least 1), the price
// range ("start_price"/"end_price", each only when it is a whole number of yuan: "价格不限" is no
// bound), the location ("itemloc") and the sort order mapped to the method's own values. The
// credit range has no counterpart and is left out, as is an unknown sort.
TopCall currentSearchCall(const SearchQuery& query, const Text& adzoneId);

// The method's sort value for a sort of the designed search ("price_desc" gives "price_des");
// empty for "credit_desc" and anything unknown.
Text currentSortValue(const Text& designedSort);

// The categories under `parentCid` (0: the top level).
TopCall currentCategoriesCall(long parentCid);

// A sharing password for `link` (GBK, ASCII in practice), sent as given.
TopCall tpwdCreateCall(const Text& link);

// A call ready for the wire as a form POST: the gateway address unchanged and a body holding
// every parameter (system ones first, then the method's, then "sign"), each value percent-encoded
// UTF-8. Long keywords stay out of URL limits, and the address (which the transport repeats as
// the Referer) carries nothing of the request. The secret only keys the signature: it is in
// neither part.
struct TopPost {
  Text url;
  Text body;
};

// The system parameters are method, app_key, timestamp ("yyyy-MM-dd HH:mm:ss" of `ts`), v=2.0,
// format=json and sign_method.
TopPost signTopCall(const Text& gatewayUrl, const TopCall& call,
                    const PlatformCredentials& credentials, const RequestTimestamp& ts,
                    SignMethod method = SignMethod::hmacSha256);

}  // namespace pinlan
