// replaceAll over a nick list of growing length: the time per byte must stay flat (the users
// request turns every "%2C" of its encoded nick list back into ",").
#include <benchmark/benchmark.h>

#include "client/encoding.h"
#include "client/text.h"

namespace {

void BM_ReplaceAllNickList(benchmark::State& state) {
  const pinlan::Text nick = "%E8%93%9D%E5%A4%A9%E4%BC%98%E5%93%81";
  pinlan::Text list;
  for (long i = 0; i < state.range(0); ++i) list += (i ? "%2C" : "") + nick;
  for (auto _ : state) benchmark::DoNotOptimize(pinlan::replaceAll(list, "%2C", ","));
  state.SetComplexityN(state.range(0));
  state.SetBytesProcessed(state.iterations() * static_cast<long>(list.size()));
}
BENCHMARK(BM_ReplaceAllNickList)->RangeMultiplier(10)->Range(100, 100000)->Complexity();

// GBK text of Chinese characters, where every byte is part of a pair.
void BM_ReplaceAllGbkText(benchmark::State& state) {
  const pinlan::Text word = pinlan::gbkFromUtf8("蓝天优品专卖店") + ",";
  pinlan::Text list;
  for (long i = 0; i < state.range(0); ++i) list += word;
  for (auto _ : state) benchmark::DoNotOptimize(pinlan::replaceAll(list, ",", "%2C"));
  state.SetComplexityN(state.range(0));
  state.SetBytesProcessed(state.iterations() * static_cast<long>(list.size()));
}
BENCHMARK(BM_ReplaceAllGbkText)->RangeMultiplier(10)->Range(100, 100000)->Complexity();

}  // namespace
