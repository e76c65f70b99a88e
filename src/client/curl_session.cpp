#include "client/curl_session.h"

#include <algorithm>
#include <map>
#include <mutex>

namespace pinlan {

namespace {

struct CurlSession {
  CURLSH* share = nullptr;
  std::mutex locks[CURL_LOCK_DATA_LAST];
};

void lockShared(CURL*, curl_lock_data data, curl_lock_access, void* session) {
  static_cast<CurlSession*>(session)->locks[data].lock();
}

void unlockShared(CURL*, curl_lock_data data, void* session) {
  static_cast<CurlSession*>(session)->locks[data].unlock();
}

CurlSession* makeSession() {
  curl_global_init(CURL_GLOBAL_DEFAULT);
  auto* session = new CurlSession;
  session->share = curl_share_init();
  if (session->share) {
    curl_share_setopt(session->share, CURLSHOPT_LOCKFUNC, lockShared);
    curl_share_setopt(session->share, CURLSHOPT_UNLOCKFUNC, unlockShared);
    curl_share_setopt(session->share, CURLSHOPT_USERDATA, session);
    curl_share_setopt(session->share, CURLSHOPT_SHARE, CURL_LOCK_DATA_COOKIE);
    curl_share_setopt(session->share, CURLSHOPT_SHARE, CURL_LOCK_DATA_DNS);
  }
  return session;
}

using Clock = std::chrono::steady_clock;

// A cancel seen only by the transfer itself (a flag set without a wake) waits at most this long.
constexpr Clock::duration kLongestSleep = std::chrono::seconds(1);

// The transfers under way, by the cancel flag each watches. Never freed, like the share.
struct Watchers {
  std::mutex mutex;
  std::multimap<const std::atomic<bool>*, CURLM*> byFlag;
};

Watchers& watchers() {
  static Watchers* const all = new Watchers;
  return *all;
}

// Listed while the transfer runs; off the list before its multi handle goes, and a waker holds the
// lock while it wakes, so no wake reaches a handle that is gone.
class WatchEntry {
 public:
  WatchEntry(const std::atomic<bool>* flag, CURLM* multi) {
    if (!flag) return;
    std::lock_guard lock(watchers().mutex);
    at_ = watchers().byFlag.emplace(flag, multi);
    listed_ = true;
  }
  ~WatchEntry() {
    if (!listed_) return;
    std::lock_guard lock(watchers().mutex);
    watchers().byFlag.erase(at_);
  }
  WatchEntry(const WatchEntry&) = delete;
  WatchEntry& operator=(const WatchEntry&) = delete;

 private:
  std::multimap<const std::atomic<bool>*, CURLM*>::iterator at_;
  bool listed_ = false;
};

class CurlMulti {
 public:
  CurlMulti() : handle_(curl_multi_init()) {}
  ~CurlMulti() {
    if (handle_) curl_multi_cleanup(handle_);
  }
  CurlMulti(const CurlMulti&) = delete;
  CurlMulti& operator=(const CurlMulti&) = delete;
  CURLM* get() const { return handle_; }

 private:
  CURLM* handle_;
};

CURLcode finishedResult(CURLM* multi, CURL* easy) {
  int left = 0;
  while (CURLMsg* msg = curl_multi_info_read(multi, &left))
    if (msg->msg == CURLMSG_DONE && msg->easy_handle == easy) return msg->data.result;
  return CURLE_OK;
}

}  // namespace

CURLcode performWatched(CURL* easy, const Clock::time_point& lastActivity,
                        Clock::duration idleLimit, const std::atomic<bool>* cancel) {
  CurlMulti multi;
  CURLM* m = multi.get();
  if (!m) return CURLE_OUT_OF_MEMORY;
  if (curl_multi_add_handle(m, easy) != CURLM_OK) return CURLE_FAILED_INIT;
  CURLcode result = CURLE_OK;
  {
    // Listed before the flag is first read: a cancel from then on is either seen by that read or
    // wakes the sleep after it.
    const WatchEntry watched(cancel, m);
    for (;;) {
      int running = 0;
      if (curl_multi_perform(m, &running) != CURLM_OK) {
        result = CURLE_OUT_OF_MEMORY;
        break;
      }
      if (running == 0) {
        result = finishedResult(m, easy);
        break;
      }
      if (cancel && cancel->load()) {
        result = CURLE_ABORTED_BY_CALLBACK;
        break;
      }
      const Clock::duration left = lastActivity + idleLimit - Clock::now();
      if (left <= Clock::duration::zero()) {
        result = CURLE_OPERATION_TIMEDOUT;
        break;
      }
      // Rounded up, at most a millisecond late: rounded down, the last fraction of a millisecond
      // would spin through waits of no length.
      const auto sleep =
          std::chrono::ceil<std::chrono::milliseconds>(std::min(left, kLongestSleep));
      if (curl_multi_poll(m, nullptr, 0, static_cast<int>(sleep.count()), nullptr) != CURLM_OK) {
        result = CURLE_OUT_OF_MEMORY;
        break;
      }
    }
  }
  curl_multi_remove_handle(m, easy);
  return result;
}

void wakeTransfersWatching(const std::atomic<bool>* flag) {
  std::lock_guard lock(watchers().mutex);
  const auto [first, last] = watchers().byFlag.equal_range(flag);
  for (auto it = first; it != last; ++it) curl_multi_wakeup(it->second);
}

CURLSH* curlShare() {
  // Never freed. Jobs joins the program's request threads before its owner goes, but the order
  // of destructors at exit is not ours to choose (a static owner, a caller's own thread), and a
  // share torn down then could go from under a transfer; the process gives the memory back anyway.
  static CurlSession* const session = makeSession();
  return session->share;
}

CurlEasy::CurlEasy() {
  CURLSH* share = curlShare();
  handle_ = curl_easy_init();
  if (handle_ && share) curl_easy_setopt(handle_, CURLOPT_SHARE, share);
}

CurlEasy::~CurlEasy() {
  // The handle points at the list until it is gone, so it goes first.
  if (handle_) curl_easy_cleanup(handle_);
  curl_slist_free_all(headers_);
}

bool CurlEasy::addHeader(const char* line) {
  curl_slist* grown = curl_slist_append(headers_, line);
  if (!grown) return false;
  headers_ = grown;
  return true;
}

}  // namespace pinlan
