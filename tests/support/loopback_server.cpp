/*
 * Serves HTTP/1.1 on loopback for tests: one accept thread waits on the listening socket and the
 * wake socket and starts a thread per connection. That thread parses requests one after another
 * from a buffered byte stream and hands each to the route for its path, or answers 404. One mutex
 * guards routes, open sockets, counters and the recent-request deque, and the condition variable
 * signals both start-up and each arriving request. Shutdown writes the wake socket once so every
 * wait returns, then shuts down open sockets and joins every thread.
 */
#include "support/loopback_server.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "client/text.h"

namespace pinlan::test {

namespace {

// Caps recent_ so long sessions stay bounded; requestTotal_ keeps counting past it.
constexpr std::size_t kRecentLimit = 256;

std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// An unknown status gets the generic reason phrase, so the status line stays well formed.
const char* reason(int status) {
  switch (status) {
    case 200: return "OK";
    case 204: return "No Content";
    case 206: return "Partial Content";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 304: return "Not Modified";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 416: return "Range Not Satisfiable";
    case 500: return "Internal Server Error";
    case 503: return "Service Unavailable";
    default: return "Status";
  }
}

}  // namespace

std::string LoopbackRequest::path() const {
  std::string_view t = target;
  if (t.starts_with("http://") || t.starts_with("https://")) {
    t.remove_prefix(t.find("//") + 2);
    const auto slash = t.find('/');
    t = slash == std::string_view::npos ? std::string_view("/") : t.substr(slash);
  }
  return std::string(t.substr(0, t.find('?')));
}

std::string LoopbackRequest::header(std::string_view name) const {
  for (const auto& [n, v] : headers)
    if (equalsNoCase(n, name)) return v;
  return {};
}

std::vector<std::string> LoopbackRequest::headerLines() const {
  std::vector<std::string> lines;
  // Begins after the request line's CRLF; each header line lies between two CRLFs, and two
  // adjacent CRLFs mark the blank line that ends the loop.
  std::size_t pos = head.find("\r\n");
  while (pos != std::string::npos) {
    const std::size_t next = head.find("\r\n", pos + 2);
    if (next == std::string::npos || next == pos + 2) break;
    lines.push_back(head.substr(pos + 2, next - pos - 2));
    pos = next;
  }
  return lines;
}

bool LoopbackConnection::send(std::string_view bytes) {
  while (!bytes.empty()) {
    const long n = net::sendSome(fd_, wakeFd_, bytes.data(), bytes.size());
    // sendSome may write only part; zero or less means the socket failed or the server was woken.
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

bool LoopbackConnection::hold(std::chrono::milliseconds limit) {
  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + limit;
  for (;;) {
    // Rounding up keeps a sub-millisecond remainder from becoming a 0 ms wait that spins; at or
    // past the deadline the client is still connected, so true.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0) return true;
    bool readable = false;
    bool woken = false;
    const int r = net::waitReadable(fd_, wakeFd_, static_cast<int>(left.count()), readable, woken);
    if (r < 0) return false;
    // A timeout only re-enters the loop, where the recomputed remainder ends it.
    if (r == 0) continue;
    if (woken) return false;
    if (readable) {
      char buf[4096];
      const long n = net::receiveSome(fd_, buf, sizeof buf);
      if (n <= 0) return false;  // the client gave up
      // Bytes the client sends meanwhile, such as a next request, are kept for the next
      // readRequest rather than lost.
      pending_.append(buf, static_cast<std::size_t>(n));
    }
  }
}

bool LoopbackConnection::readMore() {
  for (;;) {
    bool readable = false;
    bool woken = false;
    // -1 waits without limit: only data, a failed socket or the wake socket ends it.
    const int r = net::waitReadable(fd_, wakeFd_, -1, readable, woken);
    if (r == 0) continue;
    if (r < 0 || woken) return false;
    char buf[65536];
    const long n = net::receiveSome(fd_, buf, sizeof buf);
    if (n <= 0) return false;
    pending_.append(buf, static_cast<std::size_t>(n));
    return true;
  }
}

bool LoopbackConnection::readRequest(LoopbackRequest& request) {
  std::size_t headEnd;
  // Bytes past the blank line may belong to the body or to a next pipelined request, so they stay
  // in pending_.
  while ((headEnd = pending_.find("\r\n\r\n")) == std::string::npos)
    if (!readMore()) return false;
  headEnd += 4;
  request = LoopbackRequest{};
  request.head = pending_.substr(0, headEnd);

  const std::string_view head = request.head;
  const std::string_view firstLine = head.substr(0, head.find("\r\n"));
  const std::size_t sp1 = firstLine.find(' ');
  // With no first space, the second search also starts at npos and finds nothing: the whole line
  // becomes the method and target stays empty. "GET /a HTTP/1.1" gives sp1 3, sp2 6, target "/a".
  const std::size_t sp2 = firstLine.find(' ', sp1 == std::string_view::npos ? sp1 : sp1 + 1);
  request.method = std::string(firstLine.substr(0, sp1));
  if (sp1 != std::string_view::npos)
    request.target = std::string(firstLine.substr(
        sp1 + 1, sp2 == std::string_view::npos ? std::string_view::npos : sp2 - sp1 - 1));
  std::size_t contentLength = 0;
  for (const std::string& line : request.headerLines()) {
    const std::size_t colon = line.find(':');
    if (colon == std::string::npos) continue;
    std::string name = line.substr(0, colon);
    std::string value(trim(std::string_view(line).substr(colon + 1)));
    if (equalsNoCase(name, "Content-Length"))
      contentLength = std::strtoull(value.c_str(), nullptr, 10);
    request.headers.emplace_back(std::move(name), std::move(value));
  }
  while (pending_.size() < headEnd + contentLength)
    if (!readMore()) return false;
  request.body = pending_.substr(headEnd, contentLength);
  // Only this request's bytes are consumed, so pipelined data stays buffered.
  pending_.erase(0, headEnd + contentLength);
  return true;
}

LoopbackServer::LoopbackServer() {
  // On failure the constructor returns with no thread started; the destructor's kNoSocket and
  // joinable checks then skip what was never made.
  if (!net::makeWakePair(wake_)) {
    ADD_FAILURE() << "loopback server: wake pair: " << net::lastError();
    return;
  }
  listenFd_ = net::listenOnLoopback(128);
  if (listenFd_ == net::kNoSocket) {
    ADD_FAILURE() << "loopback server: cannot listen: " << net::lastError();
    return;
  }
  port_ = net::localPort(listenFd_);
  acceptThread_ = std::thread([this] { acceptLoop(); });
  std::unique_lock lock(mutex_);
  // Returns only once the accept thread has started and set accepting_.
  changed_.wait(lock, [this] { return accepting_; });
}

LoopbackServer::~LoopbackServer() {
  // The wake pair is never drained: once written, every wait of every thread returns.
  if (wake_[1] != net::kNoSocket) net::writeWake(wake_[1]);
  // The accept thread is joined first, because it is the only other writer of workers_.
  if (acceptThread_.joinable()) acceptThread_.join();
  {
    // A route blocked in send() to a client that stopped reading wakes only this way.
    std::lock_guard lock(mutex_);
    // shutdownBoth makes blocked sends and receives fail; each socket is then closed by its own
    // serve thread.
    for (const net::Socket fd : openFds_) net::shutdownBoth(fd);
  }
  // Includes workers never reaped because their connections were still open.
  for (Worker& w : workers_) w.thread.join();
  if (listenFd_ != net::kNoSocket) net::closeSocket(listenFd_);
  for (const net::Socket fd : wake_)
    if (fd != net::kNoSocket) net::closeSocket(fd);
}

std::string LoopbackServer::url(std::string_view target) const {
  return "http://127.0.0.1:" + std::to_string(port_) + std::string(target);
}

void LoopbackServer::route(std::string path, Route handler) {
  std::lock_guard lock(mutex_);
  routes_[std::move(path)] = std::move(handler);
}

std::size_t LoopbackServer::connectionCount() const {
  std::lock_guard lock(mutex_);
  return connections_;
}

std::size_t LoopbackServer::requestCount() const {
  std::lock_guard lock(mutex_);
  return requestTotal_;
}

std::vector<LoopbackRequest> LoopbackServer::requests() const {
  std::lock_guard lock(mutex_);
  return {recent_.begin(), recent_.end()};
}

bool LoopbackServer::waitForRequests(std::size_t count, std::chrono::milliseconds limit) const {
  std::unique_lock lock(mutex_);
  return changed_.wait_for(lock, limit, [&] { return requestTotal_ >= count; });
}

void LoopbackServer::acceptLoop() {
  {
    std::lock_guard lock(mutex_);
    accepting_ = true;
  }
  changed_.notify_all();
  for (;;) {
    bool incoming = false;
    bool woken = false;
    const int r = net::waitReadable(listenFd_, wake_[0], -1, incoming, woken);
    if (r == 0) continue;
    if (r < 0 || woken) return;
    const net::Socket fd = net::acceptConnection(listenFd_);
    if (fd == net::kNoSocket) continue;
    // Joining finished workers on each accept keeps the list from growing with every connection.
    reapFinishedWorkers();
    {
      std::lock_guard lock(mutex_);
      ++connections_;
      // Registered before the worker starts, so the destructor can always shut the socket down.
      openFds_.insert(fd);
    }
    auto done = std::make_shared<std::atomic<bool>>(false);
    // The shared flag is set as the thread's last step, so reapFinishedWorkers only joins threads
    // that are ending.
    workers_.push_back({std::thread([this, fd, done] {
                          serve(fd);
                          done->store(true);
                        }),
                        done});
  }
}

void LoopbackServer::reapFinishedWorkers() {
  for (auto it = workers_.begin(); it != workers_.end();) {
    if (it->done->load()) {
      it->thread.join();
      it = workers_.erase(it);
    } else {
      ++it;
    }
  }
}

void LoopbackServer::serve(net::Socket fd) {
  LoopbackConnection connection(fd, wake_[0]);
  LoopbackRequest request;
  // A route's close() stops the loop after that route returns; a failed read, from the client
  // closing or the wake, stops it too.
  while (!connection.closing_ && connection.readRequest(request)) {
    Route route;
    {
      std::lock_guard lock(mutex_);
      ++requestTotal_;
      // Counted and recorded before the route runs, so waitForRequests can return while the route
      // is still answering.
      recent_.push_back(request);
      if (recent_.size() > kRecentLimit) recent_.pop_front();
      const auto found = routes_.find(request.path());
      // The route is copied out and run without the lock, so it may block or call back into the
      // server.
      if (found != routes_.end()) route = found->second;
    }
    changed_.notify_all();
    if (route) {
      route(request, connection);
    } else {
      connection.send(httpResponse(404, "no route for " + request.path() + "\n"));
    }
  }
  {
    std::lock_guard lock(mutex_);
    // Erased before closing, so the destructor never shuts down a socket number already closed and
    // possibly reused.
    openFds_.erase(fd);
  }
  // A FIN rather than a reset, so the client still reads everything sent before the close.
  net::shutdownSending(fd);
  net::closeSocket(fd);
}

std::string httpResponse(int status, std::string_view body, std::string_view headerLines) {
  std::string r = "HTTP/1.1 " + std::to_string(status) + " " + reason(status) + "\r\n";
  r.append(headerLines);
  // Content-Length always comes from the body, so `headerLines` must not carry its own.
  r.append("Content-Length: " + std::to_string(body.size()) + "\r\n\r\n");
  r.append(body);
  return r;
}

LoopbackServer::Route echoRoute() {
  return [](const LoopbackRequest& request, LoopbackConnection& connection) {
    // The body is the raw head, blank line included, followed by the request body.
    connection.send(httpResponse(200, request.head + request.body, "Content-Type: text/plain\r\n"));
  };
}

int closedLoopbackPort() {
  // Bound, never listening, then closed: the port stays free for a while.
  const net::Socket fd = net::listenOnLoopback(0);
  if (fd == net::kNoSocket) return 0;
  const int port = net::localPort(fd);
  net::closeSocket(fd);
  return port;
}

}  // namespace pinlan::test
