// One whole search against the stand-in on loopback (request, answer, credit lookup, page written)
// beside plain libcurl fetching the same two exchanges: what the program adds to the network's
// own cost. The keyword is chosen so the credit lookup is one request.
#include <benchmark/benchmark.h>
#include <curl/curl.h>

#include <stdlib.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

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

// A runtime folder on tmpfs for as long as it lives, as $XDG_RUNTIME_DIR; the value before
// comes back after.
class TmpfsRuntimeFolder {
 public:
  TmpfsRuntimeFolder() {
    char name[] = "/dev/shm/pinlan-bench-XXXXXX";
    if (::mkdtemp(name) == nullptr) return;  // made 0700
    path_ = name;
    if (const char* old = std::getenv("XDG_RUNTIME_DIR")) previous_ = old;
    ::setenv("XDG_RUNTIME_DIR", name, 1);
  }
  ~TmpfsRuntimeFolder() {
    if (path_.empty()) return;
    if (previous_) ::setenv("XDG_RUNTIME_DIR", previous_->c_str(), 1);
    else ::unsetenv("XDG_RUNTIME_DIR");
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  TmpfsRuntimeFolder(const TmpfsRuntimeFolder&) = delete;
  TmpfsRuntimeFolder& operator=(const TmpfsRuntimeFolder&) = delete;
  bool made() const { return !path_.empty(); }

 private:
  std::string path_;
  std::optional<std::string> previous_;
};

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

// The floor's two exchanges: items, then the sellers of those items, by plain libcurl with
// freshly signed URLs as the platform demands.
struct PlainExchanges {
  Text gateway = standin().baseUrl() + "/router/rest";
  SearchQuery q;
  Text nicks;  // the nicks the search will ask for, learnt once, outside the timing

  PlainExchanges() {
    q.keyword = keyword();
    q.nick = Text(kBuiltInNick);
    q.pageNumber = 1;
    const std::string answer = fetch(buildItemsRequest(q, currentTimestamp(), gateway).url);
    for (std::size_t p = answer.find("<nick>"); p != std::string::npos; p = answer.find("<nick>", p + 1)) {
      const std::size_t end = answer.find("</nick>", p);
      nicks += (nicks.empty() ? "" : ",") + gbkFromUtf8(answer.substr(p + 6, end - p - 6));
    }
  }
  void run() const {
    benchmark::DoNotOptimize(fetch(buildItemsRequest(q, currentTimestamp(), gateway).url));
    benchmark::DoNotOptimize(fetch(buildUsersRequest(nicks, currentTimestamp(), gateway).url));
  }
};

void BM_PlainCurlSameTwoExchanges(benchmark::State& state) {
  const PlainExchanges plain;
  for (auto _ : state) plain.run();
}
BENCHMARK(BM_PlainCurlSameTwoExchanges)->Unit(benchmark::kMillisecond)->UseRealTime();

// Enter to the page with badges over the floor's two exchanges, alternating inside one loop so
// drift of the machine hits both alike, with the gateway answering range(0) ms after each
// request (the stand-in's delay, the same for both sides): on loopback with no delay the
// network's share is small, against a real gateway it is most of the wait. The program's side
// includes everything from the keyword read to the page file written and navigated to; the
// floor's only the signing of both requests and the two transfers. "ratio" is the first over the
// second.
//
// range(1) = 1 keeps the page on tmpfs (/dev/shm) as a desktop session's $XDG_RUNTIME_DIR
// (/run/user/UID) does; 0 in the temporary folder, on disk on a machine whose /tmp is.
void BM_SearchOverPlainCurl(benchmark::State& state) {
  using Clock = std::chrono::steady_clock;
  const test::ScopedTempDir tmp("bench");
  const std::optional<TmpfsRuntimeFolder> tmpfs =
      state.range(1) == 1 ? std::make_optional<TmpfsRuntimeFolder>() : std::nullopt;
  if (tmpfs && !tmpfs->made()) state.SkipWithError("no /dev/shm to hold the page");
  test::FakeControls controls;
  Session session(controls, Endpoints::onServer(standin().baseUrl()));
  installDefaultSteps(session);
  controls.setText(Control::keywordBox, keyword());
  const PlainExchanges plain;
  if (state.range(0) > 0 &&
      !standin().fault("delay", std::to_string(static_cast<double>(state.range(0)) / 1000.0)))
    state.SkipWithError("the stand-in refused the delay");
  Clock::duration program{}, floor{};
  for (auto _ : state) {
    const auto t0 = Clock::now();
    startSearch(session);
    session.jobs.waitIdle();
    const auto t1 = Clock::now();
    plain.run();
    const auto t2 = Clock::now();
    program += t1 - t0;
    floor += t2 - t1;
  }
  standin().fault("none");
  if (controls.navigations().empty()) state.SkipWithError("no page was shown");
  const double p = std::chrono::duration<double, std::milli>(program).count();
  const double f = std::chrono::duration<double, std::milli>(floor).count();
  const double n = static_cast<double>(state.iterations());
  state.counters["program_ms"] = p / n;
  state.counters["plain_ms"] = f / n;
  state.counters["ratio"] = f > 0 ? p / f : 0;
}
BENCHMARK(BM_SearchOverPlainCurl)
    ->Args({0, 0})
    ->Args({50, 0})
    ->Args({50, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
