// Loading and reading one page of search results, against pugixml parsing the same bytes.
//
// The goal: the program's own item-list read (ReadItemList40: readItemList from the answer's
// bytes to its item records, every allocation included) takes no longer than pugixml's parse
// alone (PugixmlParse), both run here side by side. PugixmlParse is what a user of pugixml
// writes: load_buffer on the caller's bytes with parse_default, which copies them into the
// document (load_buffer_inplace would not) and decodes entities; it builds the tree and reads
// nothing, allocates no record and makes no string. The XmlDoc rows below show the parts.
#include <benchmark/benchmark.h>

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "client/item_list.h"
#include "client/xml_doc.h"

// The comparison needs pugixml; without it the XmlDoc figures still run on their own.
#if __has_include(<pugixml.hpp>)
#include <pugixml.hpp>
#define PINLAN_BENCH_PUGIXML 1
#endif

namespace {

// A taobao.taobaoke.items.get answer after conversion to GBK: 40 items of 11 fields, about
// 30 KB, with highlighted titles (escaped markup) and Chinese text as the platform sends them.
std::string itemsAnswer(int items) {
  const std::string phone = "\xca\xd6\xbb\xfa";                   // 手机
  const std::string dress = "\xc5\xae\xd7\xb0";                   // 女装
  const std::string place = "\xd5\xe3\xbd\xad \xba\xbc\xd6\xdd";  // 浙江 杭州
  std::string xml =
      "<?xml version=\"1.0\" encoding=\"utf-8\" ?><taobaoke_items_get_response>"
      "<taobaoke_items list=\"true\">";
  for (int i = 1; i <= items; ++i) {
    const std::string n = std::to_string(i);
    xml += "<taobaoke_item>";
    xml +=
        "<click_url>http://s.click.taobao.com/t_8?e=7HZ6jHSTbIWuRnVt%2FKrhOnd1O%2BvkOm3bu6"
        "Q9y7WKXkTmBo4fM1H0v4eRaGaSxgAKc7Sr3bIoB5H0MqKW2c8KnEOfKZlmRxIPjDNkx9YbOv0Tm8ySB" +
        n +
        "Dq%2BswWJuygKqZsj3GSr3H0xGkOnCZi0gR5%2F0pSqqDxZmNsGAK1Vne1A%3D%3D&amp;p=mm_"
        "12345678_0_0&amp;n=19</click_url>";
    xml += "<commission>" + std::to_string(i % 9) + ".60</commission>";
    xml += "<commission_num>" + std::to_string(i * 7) + "</commission_num>";
    xml += "<commission_rate>" + std::to_string(500 + i) + ".00</commission_rate>";
    xml += "<commission_volume>" + std::to_string(i * 13) + ".20</commission_volume>";
    xml += "<item_location>" + place + "</item_location>";
    xml += "<nick>\xcc\xd4\xb1\xa6seller_" + n + "</nick>";  // 淘宝seller_n
    xml += "<num_iid>" + std::to_string(4105163224LL + i) + "</num_iid>";
    xml += "<pic_url>http://img0" + std::to_string(i % 4 + 1) +
           ".taobaocdn.com/bao/uploaded/i1/T1" + n + "XlHXlXmXXXXXXXX_!!0-item_pic.jpg</pic_url>";
    xml += "<price>" + std::to_string(100 + i) + ".00</price>";
    xml += "<title>2011\xd0\xc2\xbf\xee &lt;span class=H&gt;" + phone + "&lt;/span&gt; " + dress +
           " \xd5\xfd\xc6\xb7\xd0\xd0\xbb\xf5 " + phone + dress + " No." + n + "</title>";
    xml += "</taobaoke_item>";
  }
  xml += "</taobaoke_items><total_results>" + std::to_string(items * 25) +
         "</total_results></taobaoke_items_get_response>";
  return xml;
}

const std::string& answer() {
  static const std::string text = itemsAnswer(40);
  return text;
}

constexpr const char* kFields[] = {"/click_url", "/commission", "/item_location", "/nick",
                                   "/pic_url",   "/price",      "/title"};
constexpr std::size_t kFieldCount = sizeof(kFields) / sizeof(kFields[0]);
using Row = std::array<pinlan::Text, kFieldCount>;

// The item list's reads, paths written out once: building them is the reader's cost, not the
// document's.
const std::vector<std::string>& readPaths() {
  static const std::vector<std::string> paths = [] {
    std::vector<std::string> all;
    for (int n = 1; n <= 40; ++n) {
      for (const char* field : kFields) {
        all.push_back("@1/taobaoke_items/@" + std::to_string(n) + field);
      }
    }
    return all;
  }();
  return paths;
}

// The program's real read of a result page: the answer's bytes to 40 item records.
void BM_ReadItemList40(benchmark::State& state) {
  const std::string& text = answer();
  for (auto _ : state) {
    std::optional<std::vector<pinlan::ItemRecord>> items = pinlan::readItemList(text);
    if (!items || items->size() != 40 || (*items)[39].title.empty()) {
      state.SkipWithError("bad read");
    }
    benchmark::DoNotOptimize(items);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ReadItemList40);

// The item list's reads as one parse makes them: seven slots, fresh for the parse and reused
// from item to item.
void BM_XmlDocLoadAndRead(benchmark::State& state) {
  const std::string& text = answer();
  const std::vector<std::string>& paths = readPaths();
  for (auto _ : state) {
    pinlan::XmlDoc doc;
    const bool ok = doc.load(text);
    Row slots;
    int count = 0;
    doc.childCount("@1/taobaoke_items/", count);
    std::size_t p = 0;
    for (int n = 0; n < count; ++n) {
      for (pinlan::Text& value : slots) doc.readText(paths[p++], value);
      benchmark::DoNotOptimize(slots.data());
    }
    if (!ok || count != 40 || slots[6].empty()) state.SkipWithError("bad read");
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_XmlDocLoadAndRead);

// The same with a record of its own for every item: each long value is a fresh allocation.
void BM_XmlDocLoadAndReadRecords(benchmark::State& state) {
  const std::string& text = answer();
  const std::vector<std::string>& paths = readPaths();
  for (auto _ : state) {
    pinlan::XmlDoc doc;
    const bool ok = doc.load(text);
    int count = 0;
    doc.childCount("@1/taobaoke_items/", count);
    std::vector<Row> rows(static_cast<std::size_t>(count));
    std::size_t p = 0;
    for (Row& row : rows) {
      for (pinlan::Text& value : row) doc.readText(paths[p++], value);
    }
    if (!ok || rows.size() != 40 || rows[39][6].empty()) state.SkipWithError("bad read");
    benchmark::DoNotOptimize(rows.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_XmlDocLoadAndReadRecords);

// The reads alone, on a document loaded once.
void BM_XmlDocReadOnly(benchmark::State& state) {
  const std::vector<std::string>& paths = readPaths();
  pinlan::XmlDoc doc;
  if (!doc.load(answer())) state.SkipWithError("load failed");
  Row slots;
  for (auto _ : state) {
    for (std::size_t p = 0; p < paths.size(); ++p) doc.readText(paths[p], slots[p % kFieldCount]);
    benchmark::DoNotOptimize(slots.data());
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * paths.size()));
}
BENCHMARK(BM_XmlDocReadOnly);

void BM_XmlDocLoadOnly(benchmark::State& state) {
  const std::string& text = answer();
  for (auto _ : state) {
    pinlan::XmlDoc doc;
    benchmark::DoNotOptimize(doc.load(text));
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_XmlDocLoadOnly);

#ifdef PINLAN_BENCH_PUGIXML
void BM_PugixmlParse(benchmark::State& state) {
  const std::string& text = answer();
  for (auto _ : state) {
    pugi::xml_document doc;
    const pugi::xml_parse_result result =
        doc.load_buffer(text.data(), text.size(), pugi::parse_default);
    if (!result) state.SkipWithError("pugixml refused the answer");
    benchmark::DoNotOptimize(doc.first_child().internal_object());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_PugixmlParse);

// For scale only: pugixml with the same reads done through its own tree.
void BM_PugixmlParseAndRead(benchmark::State& state) {
  const std::string& text = answer();
  for (auto _ : state) {
    pugi::xml_document doc;
    doc.load_buffer(text.data(), text.size(), pugi::parse_default);
    std::vector<Row> rows;
    for (pugi::xml_node item : doc.first_child().child("taobaoke_items").children()) {
      Row& row = rows.emplace_back();
      for (std::size_t f = 0; f < kFieldCount; ++f) row[f] = item.child_value(kFields[f] + 1);
    }
    if (rows.size() != 40) state.SkipWithError("bad read");
    benchmark::DoNotOptimize(rows.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_PugixmlParseAndRead);
#endif

}  // namespace
