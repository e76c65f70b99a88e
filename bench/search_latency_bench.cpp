// One whole search against the stand-in on loopback (request, answer, credit lookup, page written)
// beside plain libcurl fetching the same two exchanges: what the program adds to the network's
// own cost. The keyword is chosen so the credit lookup is one request.
#include <benchmark/benchmark.h>
#include <curl/curl.h>

#include "client/encoding.h"
#include "core/search.h"
#include "core/search_state.h"
#include "client/search_request.h"
#include "client/users_request.h"
#include "present/steps.h"
#include "support/fake_controls.h"
#include "support/standin_process.h"
#include "support/temp_dir.h"

namespace {

using namespace pinlan;

test::StandinProcess& standin() {
  static test::StandinProcess s;
  return s;
}

const Text& keyword() {
  static const Text k = gbkFromUtf8("耳机");
  return k;
}

void BM_SearchEnterToPageWritten(benchmark::State& state) {
  const test::ScopedTempDir tmp("bench");
  test::FakeControls controls;
  Session session(controls, Endpoints::onServer(standin().baseUrl()));
  installDefaultSteps(session);
  controls.setText(Control::keywordBox, keyword());
  for (auto _ : state) {
    startSearch(session);
    session.jobs.waitIdle();
  }
  state.counters["items"] = static_cast<double>(session.state.with([](SearchState& s) { return s.items.size(); }));
}
BENCHMARK(BM_SearchEnterToPageWritten)->Unit(benchmark::kMillisecond)->UseRealTime();

size_t append(char* data, size_t size, size_t count, void* out) {
  static_cast<std::string*>(out)->append(data, size * count);
  return size * count;
}

std::string fetch(const std::string& url) {
  std::string body;
  CURL* h = curl_easy_init();
  std::string u = url;
  for (std::size_t p = u.find(' '); p != std::string::npos; p = u.find(' ')) u.replace(p, 1, "%20");
  curl_easy_setopt(h, CURLOPT_URL, u.c_str());
  curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, append);
  curl_easy_setopt(h, CURLOPT_WRITEDATA, &body);
  curl_easy_setopt(h, CURLOPT_PROXY, "");
  curl_easy_perform(h);
  curl_easy_cleanup(h);
  return body;
}

// The floor: the same two exchanges (items, then the sellers of those items) by plain libcurl,
// with freshly signed URLs as the platform demands.
void BM_PlainCurlSameTwoExchanges(benchmark::State& state) {
  const Text gateway = standin().baseUrl() + "/router/rest";
  SearchQuery q;
  q.keyword = keyword();
  q.nick = Text(kBuiltInNick);
  q.pageNumber = 1;
  // The nicks the search will ask for, once, outside the timing.
  Text nicks;
  {
    const std::string answer = fetch(buildItemsRequest(q, currentTimestamp(), gateway).url);
    for (std::size_t p = answer.find("<nick>"); p != std::string::npos; p = answer.find("<nick>", p + 1)) {
      const std::size_t end = answer.find("</nick>", p);
      nicks += (nicks.empty() ? "" : ",") + gbkFromUtf8(answer.substr(p + 6, end - p - 6));
    }
  }
  for (auto _ : state) {
    benchmark::DoNotOptimize(fetch(buildItemsRequest(q, currentTimestamp(), gateway).url));
    benchmark::DoNotOptimize(fetch(buildUsersRequest(nicks, currentTimestamp(), gateway).url));
  }
}
BENCHMARK(BM_PlainCurlSameTwoExchanges)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
