#include "client/current_answers.h"

#include <simdjson.h>

#include <charconv>

#include "client/encoding.h"

namespace pinlan {

namespace {

namespace sj = simdjson::dom;
// A look-up carries its failure along: a member of a missing member, or of something that is no
// object, is missing too, so a chain of look-ups needs one check at its end.
using Found = simdjson::simdjson_result<sj::element>;

constexpr const char* kSearchResponse = "tbk_dg_material_optional_upgrade_response";
constexpr const char* kItemCatsResponse = "itemcats_get_response";
constexpr const char* kTpwdResponse = "tbk_tpwd_create_response";

// A string as it is, a number as its decimal text (the platform sends prices and ids either
// way); anything else - absent, null, true, an object - is no value. UTF-8.
Text valueText(const Found& found) {
  sj::element value;
  if (found.get(value) != simdjson::SUCCESS) return {};
  switch (value.type()) {
    case sj::element_type::STRING: {
      std::string_view s;
      if (value.get(s) != simdjson::SUCCESS) return {};
      return asText(s);  // a "\u0000" inside must not carry what follows it into the page
    }
    case sj::element_type::INT64:
      return decimal(static_cast<long long>(int64_t(value)));
    case sj::element_type::UINT64:
      return std::to_string(uint64_t(value));
    case sj::element_type::DOUBLE: {
      char buffer[32];
      const auto end = std::to_chars(buffer, buffer + sizeof buffer, double(value)).ptr;
      return Text(buffer, end);
    }
    default:
      return {};
  }
}

Text gbkValue(const Found& found) { return asText(gbkFromUtf8(valueText(found))); }

bool isObject(const Found& found) {
  sj::object object;
  return found.get(object) == simdjson::SUCCESS;
}

bool isPresent(const Found& found) { return found.error() == simdjson::SUCCESS; }

// The whole answer parsed, or nothing: the parser owns the tree the root points into.
struct Parsed {
  sj::parser parser;
  sj::element root;
  bool ok = false;
  explicit Parsed(std::string_view json) {
    // The parser checks UTF-8 and refuses nesting deeper than its limit (1024): a hostile answer
    // costs a refusal, never the stack.
    ok = parser.parse(json.data(), json.size()).get(root) == simdjson::SUCCESS && root.is_object();
  }
};

// The platform's refusal, when the answer is one: "开放平台返回错误：" + why + " (" + code + ")"
// (why: sub_msg, which names the actual fault, else msg).
std::optional<Text> refusal(const Parsed& answer) {
  const Found error = answer.root["error_response"];
  if (!isPresent(error)) return std::nullopt;
  if (!isObject(error)) return unreadableAnswerProblem();
  Text why = valueText(error["sub_msg"]);
  if (why.empty()) why = valueText(error["msg"]);
  if (why.empty()) why = valueText(error["sub_code"]);
  return gbkFromUtf8("开放平台返回错误：") + asText(gbkFromUtf8(why)) + " (" +
         asText(gbkFromUtf8(valueText(error["code"]))) + ")";
}

Text shopType(const Text& userType) {
  if (userType == "1") return gbkFromUtf8("天猫");
  if (userType == "0") return gbkFromUtf8("淘宝");
  if (userType == "3") return gbkFromUtf8("特价版");
  return {};
}

// The first step of the price's promotion path, "单品券 5元"; the path is documented as an object
// holding the list, and taken as the bare list too.
Text promotionText(const Found& priceInfo) {
  const Found path = priceInfo["final_promotion_path_list"];
  Found first = path["final_promotion_path_map_data"].at(0);
  if (!isPresent(first)) first = path.at(0);
  const Text title = trimBlanks(valueText(first["promotion_title"]));
  const Text fee = trimBlanks(valueText(first["promotion_fee"]));
  Text shown = title;
  if (!fee.empty()) shown += (shown.empty() ? "" : " ") + fee + "元";
  return asText(gbkFromUtf8(shown));
}

ItemRecord readEntry(sj::element entry, std::string_view scheme) {
  const Found basic = entry["item_basic_info"];
  const Found price = entry["price_promotion_info"];
  const Found publish = entry["publish_info"];
  ItemRecord r;
  r.item_id = gbkValue(entry["item_id"]);
  r.title = gbkValue(basic["title"]);
  r.pic_url = asText(gbkFromUtf8(resolveLink(valueText(basic["pict_url"]), scheme)));
  r.shop_title = gbkValue(basic["shop_title"]);
  r.shop_type = shopType(valueText(basic["user_type"]));
  r.item_location = gbkValue(basic["provcity"]);
  Text shownPrice = valueText(price["final_promotion_price"]);
  if (shownPrice.empty()) shownPrice = valueText(price["zk_final_price"]);
  r.price = asText(gbkFromUtf8(shownPrice));
  r.promotion = promotionText(price);
  // The coupon link leads through the coupon to the item, so it is the one to follow and share.
  Text link = valueText(publish["coupon_share_url"]);
  if (resolveLink(link, scheme).empty()) link = valueText(publish["click_url"]);
  r.click_url = asText(gbkFromUtf8(resolveLink(link, scheme)));
  r.share_link = asText(gbkFromUtf8(httpsForm(link)));
  r.commission = gbkValue(publish["income_info"]["commission_amount"]);
  return r;
}

}  // namespace

Text unreachableGatewayProblem() { return gbkFromUtf8("无法连接开放平台网关"); }
Text unreadableAnswerProblem() { return gbkFromUtf8("开放平台的回答无法读取"); }

Text resolveLink(std::string_view link, std::string_view scheme) {
  if (link.starts_with("//")) return Text(scheme) + ":" + Text(link);
  if (startsWithNoCase(link, "http://") || startsWithNoCase(link, "https://")) return Text(link);
  // javascript:, data: and the like would run or show in the page; nothing else is a link.
  return {};
}

Text httpsForm(std::string_view link) {
  if (link.starts_with("//")) return "https:" + Text(link);
  if (startsWithNoCase(link, "http://")) return "https://" + Text(link.substr(7));
  if (startsWithNoCase(link, "https://")) return "https://" + Text(link.substr(8));
  return {};
}

ItemsReading readCurrentItems(std::string_view json, std::string_view linkScheme) {
  const Parsed answer(json);
  if (!answer.ok) return {std::nullopt, unreadableAnswerProblem()};
  if (auto refused = refusal(answer)) return {std::nullopt, *refused};
  const Found response = answer.root[kSearchResponse];
  if (!isObject(response)) return {std::nullopt, unreadableAnswerProblem()};
  // The platform leaves result_list out when nothing matched: that is "nothing found".
  const Found resultList = response["result_list"];
  if (!isPresent(resultList)) return {};
  if (!isObject(resultList)) return {std::nullopt, unreadableAnswerProblem()};
  const Found mapData = resultList["map_data"];
  if (!isPresent(mapData)) return {};
  sj::array entries;
  if (mapData.get(entries) != simdjson::SUCCESS) return {std::nullopt, unreadableAnswerProblem()};

  std::vector<ItemRecord> items;
  for (sj::element entry : entries) {
    if (items.size() == kMaxCurrentItems) break;
    if (entry.is_object()) items.push_back(readEntry(entry, linkScheme));
  }
  if (items.empty()) return {};
  return {std::move(items), Text()};
}

CategoriesReading readCurrentCategories(std::string_view json) {
  const Parsed answer(json);
  if (!answer.ok) return {{}, unreadableAnswerProblem()};
  if (auto refused = refusal(answer)) return {{}, *refused};
  const Found response = answer.root[kItemCatsResponse];
  if (!isObject(response)) return {{}, unreadableAnswerProblem()};
  const Found itemCats = response["item_cats"];
  if (!isPresent(itemCats)) return {};
  sj::array entries;
  if (itemCats["item_cat"].get(entries) != simdjson::SUCCESS)
    return {{}, unreadableAnswerProblem()};
  CategoriesReading reading;
  for (sj::element entry : entries) {
    Category c{valueText(entry["cid"]), gbkValue(entry["name"])};
    if (!c.cid.empty() && !c.name.empty()) reading.categories.push_back(std::move(c));
  }
  return reading;
}

TaoPassword readTaoPassword(std::string_view json) {
  const Parsed answer(json);
  if (!answer.ok) return {std::nullopt, unreadableAnswerProblem()};
  if (auto refused = refusal(answer)) return {std::nullopt, *refused};
  const Found data = answer.root[kTpwdResponse]["data"];
  Text password = trimBlanks(gbkValue(data["password_simple"]));
  if (password.empty()) password = trimBlanks(gbkValue(data["model"]));
  if (password.empty()) return {std::nullopt, unreadableAnswerProblem()};
  return {std::move(password), Text()};
}

}  // namespace pinlan
