// Building the result page of 40 items, against plain concatenation of the same bytes: the
// ratio shows what escaping and layout cost over copying. The build includes everything
// renderResultPage does (trimming and converting the nicks, percent-encoding them, checking the
// addresses, escaping every value, the fixed text); the floor appends the finished page's bytes
// into a buffer reserved to its size, in as many pieces as the builder appends. Every item holds
// the same values, and nothing in the builder keeps anything from one item or page to the next.
#include <benchmark/benchmark.h>

#include "client/encoding.h"
#include "present/result_page.h"

namespace {

std::vector<pinlan::ItemRecord> fortyItems() {
  std::vector<pinlan::ItemRecord> items;
  for (int i = 0; i < 40; ++i) {
    items.push_back({"http://s.click.taobao.com/t_8?e=7HZ6jHSTbIWHgBsQ&p=mm_" + std::to_string(i),
                     "12.35", pinlan::gbkFromUtf8("浙江 杭州"), pinlan::gbkFromUtf8("蓝天优品专卖店"),
                     "http://img01.taobaocdn.com/bao/uploaded/i1/T1" + std::to_string(i) + ".jpg",
                     "129.00",
                     pinlan::gbkFromUtf8("<span class=H>话费充值</span> 移动联通电信 全国通用 快充")});
  }
  return items;
}

const std::vector<pinlan::Text> kBadges(40, "http://pics.taobaocdn.com/newrank/s_blue_3.gif");
const pinlan::Text kChat = "http://amos1.taobao.com";

void BM_BuildPage40(benchmark::State& state) {
  const auto items = fortyItems();
  const pinlan::Text nick = "mynick";
  std::size_t bytes = 0;
  for (auto _ : state) {
    const pinlan::Text page = pinlan::renderResultPage(
        {items, kBadges, nick, pinlan::DisplayMode::largePictures, kChat});
    bytes = page.size();
    benchmark::DoNotOptimize(page.data());
  }
  state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_BuildPage40);

// The floor: the same page's bytes appended in as many pieces as the builder appends.
void BM_ConcatSameBytes(benchmark::State& state) {
  const auto items = fortyItems();
  const pinlan::Text page = pinlan::renderResultPage(
      {items, kBadges, "mynick", pinlan::DisplayMode::largePictures, kChat});
  const std::size_t pieces = 40 * 40;
  const std::size_t step = page.size() / pieces;
  for (auto _ : state) {
    pinlan::Text out;
    out.reserve(page.size());
    for (std::size_t i = 0; i < pieces; ++i) out.append(page, i * step, step);
    out.append(page, pieces * step, std::string::npos);
    benchmark::DoNotOptimize(out.data());
  }
}
BENCHMARK(BM_ConcatSameBytes);

}  // namespace
