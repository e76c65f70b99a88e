// Signing and laying out the three platform requests: the work a search does before it sends.
#include <benchmark/benchmark.h>

#include "client/encoding.h"
#include "client/itemcats_request.h"
#include "client/search_request.h"
#include "client/users_request.h"
#include "core/search_state.h"

namespace {

// Gateway and timestamp are fixed, so every iteration signs the same input and no clock reading
// falls inside the timing.
const pinlan::Text kGateway = "http://gw.api.taobao.com/router/rest";
const pinlan::RequestTimestamp kTs{"2011-07-10", "09:05:07"};

void BM_ItemsRequest(benchmark::State& state) {
  // Paging, area and price filters and a sort are all set, so the timed build lays out more
  // parameters than a bare keyword search would.
  pinlan::SearchQuery q;
  q.keyword = pinlan::gbkFromUtf8("话费充值");
  q.nick = pinlan::Text(pinlan::kBuiltInNick);
  q.pageNumber = 2;
  q.filters.area = pinlan::gbkFromUtf8("江苏,浙江,上海");
  q.filters.startPrice = "10";
  q.filters.endPrice = "100";
  q.filters.sort = "price_desc";
  // Keeps the built request from being optimized away.
  for (auto _ : state) benchmark::DoNotOptimize(pinlan::buildItemsRequest(q, kTs, kGateway));
}
BENCHMARK(BM_ItemsRequest);

void BM_UsersRequest40Nicks(benchmark::State& state) {
  pinlan::Text nicks;
  // Forty GBK nicks joined by commas, one before each but the first, as for one page of 40 items.
  for (int i = 0; i < 40; ++i) nicks += (i ? "," : "") + pinlan::gbkFromUtf8("蓝天优品专卖店");
  for (auto _ : state) benchmark::DoNotOptimize(pinlan::buildUsersRequest(nicks, kTs, kGateway));
}
BENCHMARK(BM_UsersRequest40Nicks);

void BM_ItemCatsRequest(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(pinlan::buildItemCatsRequest(16, kTs, kGateway));
}
BENCHMARK(BM_ItemCatsRequest);

}  // namespace
