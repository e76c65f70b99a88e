/*
 * Builds the search form's option tables, each once on first call as a function-local static:
 * label and value pairs written in UTF-8 are converted to GBK, and the two price lists share the
 * same steps after different first entries.
 */
#include "client/option_tables.h"

#include <initializer_list>
#include <utility>

#include "client/encoding.h"

namespace pinlan {

namespace {

using Row = std::pair<const char*, const char*>;

// Label and value are converted separately; reserving the row count keeps the pushes from
// reallocating.
std::vector<OptionRow> toGbk(std::initializer_list<Row> rows) {
  std::vector<OptionRow> out;
  out.reserve(rows.size());
  for (const auto& [label, value] : rows) out.push_back({gbkFromUtf8(label), gbkFromUtf8(value)});
  return out;
}

// The steps are ASCII digits, the same bytes in UTF-8 and GBK, so priceList stores them without
// conversion.
const char* const kPrices[] = {"10",   "20",   "50",   "100",   "200",    "300",
                               "500",  "800",  "1000", "2000",  "3000",   "5000",
                               "8000", "10000", "100000", "1000000"};

// Only `first` can be non-ASCII and is converted; the list holds it and then the 16 steps, 17
// entries in all.
std::vector<Text> priceList(const char* first) {
  std::vector<Text> out{gbkFromUtf8(first)};
  for (const char* p : kPrices) out.emplace_back(p);
  return out;
}

}  // namespace

// Each table opens with a heading row whose value is empty; a row covering several provinces has
// their names joined by commas as its value.
const std::vector<OptionRow>& AreaTable() {
  static const std::vector<OptionRow> table = toGbk({
      {"所在地", ""},          {"江浙沪", "江苏,浙江,上海"}, {"港澳台", "香港,澳门,台湾"},
      {"海外", "海外"},        {"江苏", "江苏"},             {"浙江", "浙江"},
      {"上海", "上海"},        {"北京", "北京"},             {"福建", "福建"},
      {"江西", "江西"},        {"广西", "广西"},             {"海南", "海南"},
      {"贵州", "贵州"},        {"云南", "云南"},             {"四川", "四川"},
      {"湖北", "湖北"},        {"广东", "广东"},             {"陕西", "陕西"},
      {"甘肃", "甘肃"},        {"青海", "青海"},             {"宁夏", "宁夏"},
      {"重庆", "重庆"},        {"湖南", "湖南"},             {"河南", "河南"},
      {"河北", "河北"},        {"安徽", "安徽"},             {"山西", "山西"},
      {"山东", "山东"},        {"吉林", "吉林"},             {"辽宁", "辽宁"},
      {"黑龙江", "黑龙江"},    {"内蒙古", "内蒙古"},         {"新疆", "新疆"},
      {"西藏", "西藏"},
  });
  return table;
}

const std::vector<OptionRow>& SortTable() {
  static const std::vector<OptionRow> table = toGbk({
      {"默认排序", ""},
      {"价格从高到低", "price_desc"},
      {"价格从低到高", "price_asc"},
      {"信用等级从高到低", "credit_desc"},
      {"成交量从高到低", "commissionNum_desc"},
      {"成交量从低到高", "commissionNum_asc"},
  });
  return table;
}

// Labels are converted to GBK, while the values are ASCII codes whose bytes the conversion leaves
// as they are.
const std::vector<OptionRow>& CreditTable() {
  static const std::vector<OptionRow> table = toGbk({
      {"信用排序", ""},
      {"一心", "1heart"},          {"两心", "2heart"},          {"三心", "3heart"},
      {"四心", "4heart"},          {"五心", "5heart"},          {"一钻", "1diamond"},
      {"两钻", "2diamond"},        {"三钻", "3diamond"},        {"四钻", "4diamond"},
      {"五钻", "5diamond"},        {"一皇冠", "1crown"},        {"两皇冠", "2crown"},
      {"三皇冠", "3crown"},        {"四皇冠", "4crown"},        {"五皇冠", "5crown"},
      {"一黄冠", "1goldencrown"},  {"两黄冠", "2goldencrown"},  {"三黄冠", "3goldencrown"},
      {"四黄冠", "4goldencrown"},  {"五黄冠", "5goldencrown"},
  });
  return table;
}

// Same steps as MaxPriceList; only the first entry differs.
const std::vector<Text>& MinPriceList() {
  static const std::vector<Text> list = priceList("0");
  return list;
}

const std::vector<Text>& MaxPriceList() {
  static const std::vector<Text> list = priceList("价格不限");
  return list;
}

}  // namespace pinlan
