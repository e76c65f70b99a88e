/*
 * Turns a GBK search query, a category parent or a link into the parameter list of one
 * current-platform call, converting text to UTF-8 and blanking any value the platform would
 * refuse. signTopCall then puts the system parameters first, appends the call's own and signs that
 * list. It serializes the result as a form body that skips every empty value, so a blanked filter
 * is simply not sent.
 */
#include "client/current_requests.h"

#include <algorithm>

#include "client/encoding.h"
#include "client/url_encode.h"

namespace pinlan {

namespace {

bool isWholeNumber(std::string_view s) {
  // Only plain ASCII digits count: "12" passes, while "", "1.5", "-3" and " 12" do not. Callers
  // trim first.
  return !s.empty() && std::all_of(s.begin(), s.end(), isAsciiDigit);
}

// GBK as typed or chosen, trimmed, as the UTF-8 the platform decodes.
Text utf8Value(const Text& gbk) { return asText(utf8FromGbk(trimBlanks(gbk))); }

// The price boxes send their labels: the digits of a whole yuan amount, or "价格不限" (no bound)
// which the platform would refuse as a price.
Text priceValue(const std::optional<Text>& price) {
  if (!price) return {};
  const Text trimmed = trimBlanks(*price);
  // " 50 " gives "50". "价格不限" or "10.5" gives empty text, which signTopCall leaves out of the
  // body.
  return isWholeNumber(trimmed) ? trimmed : Text();
}

}  // namespace

Text currentSortValue(const Text& designedSort) {
  // Only the designed price and sales sorts have a counterpart. "credit_desc" and any unknown
  // value fall through to empty text, and then no sort is sent.
  static constexpr std::pair<std::string_view, const char*> kSorts[] = {
      {"price_desc", "price_des"},
      {"price_asc", "price_asc"},
      {"commissionNum_desc", "total_sales_des"},
      {"commissionNum_asc", "total_sales_asc"},
  };
  for (const auto& [designed, current] : kSorts)
    if (designedSort == designed) return current;
  return {};
}

TopCall currentSearchCall(const SearchQuery& query, const Text& adzoneId) {
  const SearchFilters& f = query.filters;
  // An absent category or one that is not all digits ends up as an empty "cat", so no category
  // filter is sent.
  const Text cat = f.cid ? trimBlanks(*f.cid) : Text();
  // page_no is clamped so that a page number of 0 or below asks for page 1.
  return {kMaterialSearchMethod,
          {
              {"adzone_id", adzoneId},
              {"q", utf8Value(query.keyword)},
              {"cat", isWholeNumber(cat) ? cat : Text()},
              {"page_no", decimal(std::max(query.pageNumber, 1))},
              {"page_size", decimal(kCurrentPageSize)},
              {"start_price", priceValue(f.startPrice)},
              {"end_price", priceValue(f.endPrice)},
              {"itemloc", f.area ? utf8Value(*f.area) : Text()},
              {"sort", f.sort ? currentSortValue(*f.sort) : Text()},
          }};
}

TopCall currentCategoriesCall(long parentCid) {
  return {kItemCatsMethod,
          {{"parent_cid", decimal(parentCid)}, {"fields", kCurrentCategoryFields}}};
}

TopCall tpwdCreateCall(const Text& link) {
  return {kTpwdCreateMethod, {{"url", asText(utf8FromGbk(link))}}};
}

TopPost signTopCall(const Text& gatewayUrl, const TopCall& call,
                    const PlatformCredentials& credentials, const RequestTimestamp& ts,
                    SignMethod method) {
  std::vector<RequestParam> params = {
      {"method", call.method},
      {"app_key", credentials.appKey},
      {"timestamp", ts.date + " " + ts.time},
      {"v", "2.0"},
      {"format", "json"},
      {"sign_method", signMethodName(method)},
  };
  // The method's own parameters follow the system ones in the call's order. The body is written in
  // this same order.
  params.insert(params.end(), call.params.begin(), call.params.end());
  // The signature is computed over the list before "sign" itself is added, and it uses the secret
  // only as its key.
  params.push_back({"sign", topSign(params, credentials.appSecret, method)});

  TopPost post{gatewayUrl, {}};
  for (const RequestParam& p : params) {
    // Empty values are dropped here, e.g. an unset "itemloc" or "cat", and "&" is written only
    // between kept pairs.
    if (p.value.empty()) continue;
    if (!post.body.empty()) post.body += '&';
    post.body += p.name;
    post.body += '=';
    post.body += PercentEncode(p.value);
  }
  return post;
}

}  // namespace pinlan
