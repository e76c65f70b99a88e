// Reading one page of today's search answer (JSON, 40 items) with each JSON library the system
// offers, beside the designed answer's XML reader (xml_bench.cpp: BM_XmlDocLoadAndReadRecords,
// the same 40 items read into records).
//
// Every candidate parses the answer and reads every field the current reader takes into a record
// of its own per item, tolerating numbers given as strings and the reverse, as the reader must.
// BM_CurrentItemsReader is the program's reader itself (which also converts every field to GBK).
#include <benchmark/benchmark.h>

#include <charconv>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "client/current_answers.h"

#if __has_include(<nlohmann/json.hpp>)
#include <nlohmann/json.hpp>
// Each macro is defined only when its header is found, so a candidate's helpers and benchmark
// compile in only on a system that has that library; the same holds for the two below.
#define PINLAN_BENCH_NLOHMANN 1
#endif
#if __has_include(<simdjson.h>)
#include <simdjson.h>
#define PINLAN_BENCH_SIMDJSON 1
#endif
#if __has_include(<rapidjson/document.h>)
#include <rapidjson/document.h>
#define PINLAN_BENCH_RAPIDJSON 1
#endif

namespace {

// An answer of the stand-in (tools/standin/current_gateway.py) for 40 items.
const std::string& answer() {
  // Read once on first call and kept for the life of the process, so reading the file stays
  // outside every timed loop; if the file cannot be opened the text is empty, and each JSON
  // candidate then ends in a bad read.
  static const std::string text = [] {
    // The directory macro is pasted to the file name by the preprocessor, so it must expand to a
    // string literal; binary mode hands the bytes over unchanged.
    std::ifstream in(PINLAN_TEST_DATA_DIR "/current_search_40.json", std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }();
  return text;
}

// The fields the current reader takes from each entry, as UTF-8.
struct Entry {
  std::string itemId, title, pictUrl, shopTitle, userType, provcity;
  std::string zkFinalPrice, finalPromotionPrice, promotionTitle, promotionFee;
  std::string clickUrl, couponShareUrl, commissionAmount;
};

// Passes only when exactly 40 records were made and the last one has a title and a click link, a
// cheap sign that the walk reached the end of the list; the fields of the other items are not
// checked.
bool goodRead(const std::vector<Entry>& entries) {
  return entries.size() == 40 && !entries.back().title.empty() && !entries.back().clickUrl.empty();
}

std::string numberText(double d) {
  char buffer[32];
  const auto end = std::to_chars(buffer, buffer + sizeof buffer, d).ptr;
  return std::string(buffer, end);
}

#ifdef PINLAN_BENCH_NLOHMANN
using nlohmann::json;

// Empty for a missing member, a non-object holder, or a value that is neither string nor number;
// integers are printed by std::to_string, so an id given as a number reads the same as one given
// as a string.
std::string text(const json& object, const char* name) {
  if (!object.is_object()) return {};
  const auto at = object.find(name);
  if (at == object.end()) return {};
  if (at->is_string()) return at->get_ref<const std::string&>();
  if (at->is_number_integer()) return std::to_string(at->get<long long>());
  if (at->is_number_float()) return numberText(at->get<double>());
  return {};
}

// Returns a shared null when the holder is not an object or lacks the name; a null is no object,
// so every further step of a chain also yields null and no check is needed between steps.
const json& member(const json& object, const char* name) {
  static const json none;
  if (!object.is_object()) return none;
  const auto at = object.find(name);
  return at == object.end() ? none : *at;
}

void BM_JsonNlohmann(benchmark::State& state) {
  const std::string& body = answer();
  for (auto _ : state) {
    // With no callback and exceptions off, a malformed answer yields a discarded value instead of
    // throwing; the member chain treats it as missing, which ends in a bad read.
    const json doc = json::parse(body, nullptr, false);
    std::vector<Entry> entries;
    const json& list = member(member(member(doc, "tbk_dg_material_optional_upgrade_response"),
                                     "result_list"), "map_data");
    if (list.is_array()) {
      entries.reserve(list.size());
      for (const json& item : list) {
        const json& basic = member(item, "item_basic_info");
        const json& price = member(item, "price_promotion_info");
        const json& publish = member(item, "publish_info");
        // The record is added before its fields are read, so an item lacking every field still
        // counts toward the 40, with all fields empty.
        Entry& e = entries.emplace_back();
        e.itemId = text(item, "item_id");
        e.title = text(basic, "title");
        e.pictUrl = text(basic, "pict_url");
        e.shopTitle = text(basic, "shop_title");
        e.userType = text(basic, "user_type");
        e.provcity = text(basic, "provcity");
        e.zkFinalPrice = text(price, "zk_final_price");
        e.finalPromotionPrice = text(price, "final_promotion_price");
        const json& path = member(member(price, "final_promotion_path_list"),
                                  "final_promotion_path_map_data");
        // Only the first promotion path is read; an absent or empty list leaves both promotion
        // fields empty.
        if (path.is_array() && !path.empty()) {
          e.promotionTitle = text(path[0], "promotion_title");
          e.promotionFee = text(path[0], "promotion_fee");
        }
        e.clickUrl = text(publish, "click_url");
        e.couponShareUrl = text(publish, "coupon_share_url");
        e.commissionAmount = text(member(publish, "income_info"), "commission_amount");
      }
    }
    if (!goodRead(entries)) state.SkipWithError("bad read");
    // Keeps the compiler from dropping the building of records that nothing else reads.
    benchmark::DoNotOptimize(entries.data());
  }
  // Counts the answer's bytes per iteration, so every candidate reports throughput over the same
  // input.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * body.size()));
}
BENCHMARK(BM_JsonNlohmann);
#endif

#ifdef PINLAN_BENCH_SIMDJSON
namespace sj = simdjson::dom;
// A look-up result carries its error along: a member of a missing member is missing too.
using Found = simdjson::simdjson_result<sj::element>;

// Any error carried from an earlier step (missing key, wrong type, index past the end) makes get
// fail and the result empty; signed and unsigned 64-bit integers are distinct types here and both
// are printed in full.
std::string text(Found found) {
  sj::element value;
  if (found.get(value) != simdjson::SUCCESS) return {};
  switch (value.type()) {
    case sj::element_type::STRING:
      return std::string(std::string_view(value));
    case sj::element_type::INT64:
      return std::to_string(int64_t(value));
    case sj::element_type::UINT64:
      return std::to_string(uint64_t(value));
    case sj::element_type::DOUBLE:
      return numberText(double(value));
    default:
      return {};
  }
}

void BM_JsonSimdjson(benchmark::State& state) {
  const std::string& body = answer();
  for (auto _ : state) {
    // A parser per answer, as the reader makes one per call (calls come from any thread).
    sj::parser parser;
    std::vector<Entry> entries;
    sj::array list;
    // One check covers a failed parse, a missing key at any of the three levels and a value that
    // is not an array, since each error is carried along to get.
    if (parser.parse(body)["tbk_dg_material_optional_upgrade_response"]["result_list"]["map_data"]
            .get(list) == simdjson::SUCCESS) {
      entries.reserve(list.size());
      // Elements are light handles into the parser's document and stay valid only while this
      // iteration's parser lives.
      for (sj::element item : list) {
        Entry& e = entries.emplace_back();
        const Found basic = item["item_basic_info"];
        const Found price = item["price_promotion_info"];
        const Found publish = item["publish_info"];
        e.itemId = text(item["item_id"]);
        e.title = text(basic["title"]);
        e.pictUrl = text(basic["pict_url"]);
        e.shopTitle = text(basic["shop_title"]);
        e.userType = text(basic["user_type"]);
        e.provcity = text(basic["provcity"]);
        e.zkFinalPrice = text(price["zk_final_price"]);
        e.finalPromotionPrice = text(price["final_promotion_price"]);
        const Found first =
            price["final_promotion_path_list"]["final_promotion_path_map_data"].at(0);
        e.promotionTitle = text(first["promotion_title"]);
        e.promotionFee = text(first["promotion_fee"]);
        e.clickUrl = text(publish["click_url"]);
        e.couponShareUrl = text(publish["coupon_share_url"]);
        e.commissionAmount = text(publish["income_info"]["commission_amount"]);
      }
    }
    if (!goodRead(entries)) state.SkipWithError("bad read");
    benchmark::DoNotOptimize(entries.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * body.size()));
}
BENCHMARK(BM_JsonSimdjson);
#endif

#ifdef PINLAN_BENCH_RAPIDJSON
const rapidjson::Value& member(const rapidjson::Value& object, const char* name) {
  // A default-constructed value is null, so chains of look-ups behave as in the nlohmann version
  // above.
  static const rapidjson::Value none;
  if (!object.IsObject()) return none;
  const auto at = object.FindMember(name);
  return at == object.MemberEnd() ? none : at->value;
}

// IsInt64 is tried before IsUint64, so a value fitting both prints as signed; IsDouble holds only
// for numbers stored as floating point, so integers never reach numberText.
std::string text(const rapidjson::Value& object, const char* name) {
  const rapidjson::Value& v = member(object, name);
  if (v.IsString()) return std::string(v.GetString(), v.GetStringLength());
  if (v.IsInt64()) return std::to_string(v.GetInt64());
  if (v.IsUint64()) return std::to_string(v.GetUint64());
  if (v.IsDouble()) return numberText(v.GetDouble());
  return {};
}

void BM_JsonRapidjson(benchmark::State& state) {
  const std::string& body = answer();
  for (auto _ : state) {
    rapidjson::Document doc;
    // Iterative, so a deeply nested answer cannot run the stack out; UTF-8 checked as the
    // other two check it.
    doc.Parse<rapidjson::kParseIterativeFlag | rapidjson::kParseValidateEncodingFlag>(body.data(),
                                                                                       body.size());
    std::vector<Entry> entries;
    const rapidjson::Value& list =
        member(member(member(doc, "tbk_dg_material_optional_upgrade_response"), "result_list"),
               "map_data");
    // The list is looked up before the error check, but the check comes first here, so on a failed
    // parse no record is read whatever the list holds.
    if (!doc.HasParseError() && list.IsArray()) {
      entries.reserve(list.Size());
      for (const rapidjson::Value& item : list.GetArray()) {
        const rapidjson::Value& basic = member(item, "item_basic_info");
        const rapidjson::Value& price = member(item, "price_promotion_info");
        const rapidjson::Value& publish = member(item, "publish_info");
        Entry& e = entries.emplace_back();
        e.itemId = text(item, "item_id");
        e.title = text(basic, "title");
        e.pictUrl = text(basic, "pict_url");
        e.shopTitle = text(basic, "shop_title");
        e.userType = text(basic, "user_type");
        e.provcity = text(basic, "provcity");
        e.zkFinalPrice = text(price, "zk_final_price");
        e.finalPromotionPrice = text(price, "final_promotion_price");
        const rapidjson::Value& path =
            member(member(price, "final_promotion_path_list"), "final_promotion_path_map_data");
        if (path.IsArray() && !path.Empty()) {
          e.promotionTitle = text(path[0], "promotion_title");
          e.promotionFee = text(path[0], "promotion_fee");
        }
        e.clickUrl = text(publish, "click_url");
        e.couponShareUrl = text(publish, "coupon_share_url");
        e.commissionAmount = text(member(publish, "income_info"), "commission_amount");
      }
    }
    if (!goodRead(entries)) state.SkipWithError("bad read");
    benchmark::DoNotOptimize(entries.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * body.size()));
}
BENCHMARK(BM_JsonRapidjson);
#endif

// The program's own reader: simdjson as above, plus the conversion of every field to GBK and the
// links made absolute.
void BM_CurrentItemsReader(benchmark::State& state) {
  const std::string& body = answer();
  for (auto _ : state) {
    pinlan::ItemsReading reading = pinlan::readCurrentItems(body, "https");
    // Passes only when the reader gives items and exactly 40 of them.
    if (!reading.items || reading.items->size() != 40) state.SkipWithError("bad read");
    benchmark::DoNotOptimize(reading.items->data());
  }
  // The same byte count as the other candidates, so the reader's added conversions show in its
  // throughput.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * body.size()));
}
BENCHMARK(BM_CurrentItemsReader);

}  // namespace
