// libcurl's process-wide state and the owner of one transfer handle. Private to the HTTP layer.
#pragma once

#include <curl/curl.h>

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

}  // namespace pinlan
