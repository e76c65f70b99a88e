// Cost of one HttpClient::Request against plain libcurl doing the same GET on loopback: a fresh
// easy handle per request with the same options, so the difference is the layer's own work
// (URL escaping, header block, shared cookie store, callbacks, cookie pass).
#include <benchmark/benchmark.h>
#include <curl/curl.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <string>

#include "client/http_client.h"
#include "support/loopback_server.h"

namespace {

using pinlan::test::LoopbackConnection;
using pinlan::test::LoopbackRequest;
using pinlan::test::LoopbackServer;

constexpr const char* kAgent =
    "Mozilla/4.0 (compatible; MSIE 8.0; Windows NT 5.1; Trident/4.0; QQDownload 618)";

// About the size of one page of search results.
const std::string& pageBody() {
  static const std::string body = [] {
    std::string b;
    while (b.size() < 30 * 1024) b += "<item><title>pinlan</title><price>12.50</price></item>\n";
    return b;
  }();
  return body;
}

LoopbackServer& server() {
  static LoopbackServer s;
  static const bool routed = [] {
    const std::string response = pinlan::test::httpResponse(200, pageBody());
    s.route("/page",
            [response](const LoopbackRequest&, LoopbackConnection& c) { c.send(response); });
    return true;
  }();
  (void)routed;
  return s;
}

const std::string& pageUrl() {
  static const std::string url = server().url("/page?q=1");
  return url;
}

size_t appendBody(char* data, size_t size, size_t count, void* out) {
  static_cast<std::string*>(out)->append(data, size * count);
  return size * count;
}

bool plainCurlGet(const std::string& url) {
  std::string body;
  CURL* h = curl_easy_init();
  curl_slist* headers = nullptr;
  headers = curl_slist_append(headers, "Accept: */*");
  headers = curl_slist_append(headers, ("Referer: " + url).c_str());
  headers = curl_slist_append(headers, "Accept-Language: zh-cn");
  curl_easy_setopt(h, CURLOPT_URL, url.c_str());
  curl_easy_setopt(h, CURLOPT_USERAGENT, kAgent);
  curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers);
  curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(h, CURLOPT_MAXREDIRS, 10L);
  curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(h, CURLOPT_BUFFERSIZE, 8192L);
  curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, 10000L);
  curl_easy_setopt(h, CURLOPT_PROXY, "");
  curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, appendBody);
  curl_easy_setopt(h, CURLOPT_WRITEDATA, &body);
  const bool ok = curl_easy_perform(h) == CURLE_OK && body.size() == pageBody().size();
  curl_easy_cleanup(h);
  curl_slist_free_all(headers);
  return ok;
}

bool clientGet(const std::string& url) {
  pinlan::HttpRequest request;
  request.url = url;
  const pinlan::HttpResult r = pinlan::HttpClient::Request(request);
  return r.succeeded && r.body.size() == pageBody().size();
}

void BM_HttpClientGet(benchmark::State& state) {
  const std::string& url = pageUrl();
  for (auto _ : state)
    if (!clientGet(url)) state.SkipWithError("request failed");
}
BENCHMARK(BM_HttpClientGet)->UseRealTime();

void BM_PlainCurlGet(benchmark::State& state) {
  const std::string& url = pageUrl();
  for (auto _ : state)
    if (!plainCurlGet(url)) state.SkipWithError("request failed");
}
BENCHMARK(BM_PlainCurlGet)->UseRealTime();

// Both fetches alternate inside one loop, so drift of the machine hits both alike; "ratio" is
// the layer's time over plain libcurl's.
void BM_HttpClientOverPlainCurl(benchmark::State& state) {
  using Clock = std::chrono::steady_clock;
  const std::string& url = pageUrl();
  Clock::duration client{}, plain{};
  for (auto _ : state) {
    const auto t0 = Clock::now();
    const bool a = clientGet(url);
    const auto t1 = Clock::now();
    const bool b = plainCurlGet(url);
    const auto t2 = Clock::now();
    if (!a || !b) state.SkipWithError("request failed");
    client += t1 - t0;
    plain += t2 - t1;
  }
  const double c = std::chrono::duration<double, std::micro>(client).count();
  const double p = std::chrono::duration<double, std::micro>(plain).count();
  const double n = static_cast<double>(state.iterations());
  state.counters["client_us"] = c / n;
  state.counters["curl_us"] = p / n;
  state.counters["ratio"] = p > 0 ? c / p : 0;
}
BENCHMARK(BM_HttpClientOverPlainCurl)->UseRealTime();

// How late the inactivity time-out ends an exchange: each iteration is one request with a
// time-out of range(1) ms. With range(0) = 0 the server never answers; otherwise it sends a piece
// of the body range(0) ms in and then nothing, so the limit runs from that piece (a wait that
// only looks once a second would overshoot by up to a second here). "max_over_ms" is the worst
// overshoot past the limit, counted from the moment the server sent its last piece (so a late
// wake-up of the server itself does not count), "mean_over_ms" the average.
void BM_IdleTimeOutOvershoot(benchmark::State& state) {
  using Clock = std::chrono::steady_clock;
  static std::atomic<Clock::rep> lastPiece{0};
  static const bool routed = [] {
    server().route("/stall", [](const LoopbackRequest& r, LoopbackConnection& c) {
      const std::string after = r.target.substr(r.target.find('=') + 1);
      const auto pieceAfter = std::chrono::milliseconds(std::stoi(after));
      if (pieceAfter.count() > 0) {
        if (!c.send("HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\n12345") || !c.hold(pieceAfter))
          return;
        if (!c.send("6")) return;
        lastPiece = Clock::now().time_since_epoch().count();
      }
      c.hold(std::chrono::seconds(30));
    });
    return true;
  }();
  (void)routed;
  const auto pieceAfter = std::chrono::milliseconds(state.range(0));
  const auto limit = std::chrono::milliseconds(state.range(1));
  const std::string url = server().url("/stall?after=" + std::to_string(pieceAfter.count()));
  double worst = 0, total = 0;
  for (auto _ : state) {
    pinlan::HttpRequest request;
    request.url = url;
    request.timeoutMilliseconds = static_cast<int>(limit.count());
    lastPiece = 0;
    const auto start = Clock::now();
    if (pinlan::HttpClient::Request(request).succeeded) state.SkipWithError("the server answered");
    const auto end = Clock::now();
    const auto from = std::max(start, Clock::time_point(Clock::duration(lastPiece.load())));
    const double over = std::chrono::duration<double, std::milli>(end - from - limit).count();
    worst = std::max(worst, over);
    total += over;
  }
  state.counters["max_over_ms"] = worst;
  state.counters["mean_over_ms"] = total / static_cast<double>(state.iterations());
}
BENCHMARK(BM_IdleTimeOutOvershoot)
    ->Args({0, 300})
    ->Args({137, 300})
    ->Iterations(20)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
