#include "api/curl_session.h"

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

}  // namespace

CURLSH* curlShare() {
  // Never freed: request threads are detached and may still be inside a transfer while the
  // process exits, so tearing the share down at exit would pull it from under them.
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
