// libcurl's process-wide state and the owner of one transfer handle. Private to the HTTP layer.
#pragma once

#include <curl/curl.h>

#include <atomic>
#include <chrono>

namespace pinlan {

// The share handle every transfer joins: one cookie store and one DNS cache for all threads.
// The first call initialises libcurl for the process (safe from any thread); the handle lives
// until the process ends.
CURLSH* curlShare();

// One easy handle, joined to curlShare(), and the header list it sends. Frees both.
class CurlEasy {
 public:
  CurlEasy();
  ~CurlEasy();
  CurlEasy(const CurlEasy&) = delete;
  CurlEasy& operator=(const CurlEasy&) = delete;

  // False when libcurl could not make the handle (out of memory).
  explicit operator bool() const { return handle_ != nullptr; }
  CURL* get() const { return handle_; }

  // Appends one header line (no line ending); false when out of memory.
  bool addHeader(const char* line);
  curl_slist* headers() const { return headers_; }

 private:
  CURL* handle_ = nullptr;
  curl_slist* headers_ = nullptr;
};

// Runs the transfer of `easy` on the calling thread until it ends, and ends it early when
// nothing has moved for `idleLimit` since `lastActivity` (which the transfer's own callbacks push
// forward as pieces come and go), or when `cancel` is set. Between steps the thread sleeps in
// the kernel on the transfer's sockets, never past the idle deadline, so an idle transfer ends
// within a few milliseconds of its limit without waking up in between. A cancel wakes it at once
// when the canceller goes through wakeTransfersWatching(); a flag set without that is still seen
// within a second.
//
// Returns the transfer's own result; CURLE_OPERATION_TIMEDOUT when it went idle,
// CURLE_ABORTED_BY_CALLBACK when cancelled. `easy` is free again (in no multi handle) on return.
CURLcode performWatched(CURL* easy, const std::chrono::steady_clock::time_point& lastActivity,
                        std::chrono::steady_clock::duration idleLimit,
                        const std::atomic<bool>* cancel);

// Wakes every transfer under performWatched() that watches `flag`, so that it sees the flag now.
// Safe from any thread; set the flag first.
void wakeTransfersWatching(const std::atomic<bool>* flag);

}  // namespace pinlan
