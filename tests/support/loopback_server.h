// An HTTP/1.1 server inside the test process, on 127.0.0.1 at a port the kernel picks.
//
// Each connection is served on a thread of its own, request after request (keep-alive), so a
// route that holds its connection never blocks the others. A request whose path has a route
// goes to it; any other gets a 404. Every request is recorded as it arrived.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "support/platform/socket.h"

namespace pinlan::test {

struct LoopbackRequest {
  std::string method;
  std::string target;  // as on the request line (absolute form when sent to a proxy)
  std::string head;    // request line and header lines as received, through the empty line
  std::vector<std::pair<std::string, std::string>> headers;  // name, trimmed value, in order
  std::string body;  // as many bytes as Content-Length announced

  // The target's path without query; an absolute-form target loses its scheme and host.
  std::string path() const;
  // The first value of the header `name` (any letter case); empty when absent.
  std::string header(std::string_view name) const;
  // The header lines of `head` in order, without line endings.
  std::vector<std::string> headerLines() const;
};

// The connection a route answers on. Only the route's own thread uses it.
class LoopbackConnection {
 public:
  // Writes all of `bytes`; false once the client is gone or the server stops.
  bool send(std::string_view bytes);
  // Keeps the connection open without answering for `limit`. True when the limit passed with
  // the client still connected; false as soon as the client closes or the server stops.
  bool hold(std::chrono::milliseconds limit);
  // Closes the connection once the route returns, instead of reading a next request.
  void close() { closing_ = true; }

 private:
  friend class LoopbackServer;
  LoopbackConnection(net::Socket fd, net::Socket wakeFd) : fd_(fd), wakeFd_(wakeFd) {}
  bool readMore();
  bool readRequest(LoopbackRequest& request);

  net::Socket fd_;
  net::Socket wakeFd_;
  bool closing_ = false;
  std::string pending_;
};

class LoopbackServer {
 public:
  using Route = std::function<void(const LoopbackRequest&, LoopbackConnection&)>;

  // Listening when it returns.
  LoopbackServer();
  // Ends every connection (held ones included) and joins every thread.
  ~LoopbackServer();
  LoopbackServer(const LoopbackServer&) = delete;
  LoopbackServer& operator=(const LoopbackServer&) = delete;

  int port() const { return port_; }
  // "http://127.0.0.1:<port>" followed by `target`.
  std::string url(std::string_view target) const;
  // Answers requests whose path() is exactly `path`; a later route for a path replaces it.
  void route(std::string path, Route handler);

  std::size_t connectionCount() const;
  std::size_t requestCount() const;
  // The most recent requests (up to 256), oldest first.
  std::vector<LoopbackRequest> requests() const;
  // Waits until `count` requests have arrived in all; false when `limit` passed first.
  bool waitForRequests(std::size_t count, std::chrono::milliseconds limit) const;

 private:
  struct Worker {
    std::thread thread;
    std::shared_ptr<std::atomic<bool>> done;
  };

  void acceptLoop();
  void serve(net::Socket fd);
  void reapFinishedWorkers();

  net::Socket listenFd_ = net::kNoSocket;
  net::Socket wake_[2] = {net::kNoSocket, net::kNoSocket};
  int port_ = 0;
  std::thread acceptThread_;
  std::list<Worker> workers_;  // touched by the accept thread, then by the destructor

  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  bool accepting_ = false;
  std::map<std::string, Route> routes_;
  std::set<net::Socket> openFds_;
  std::size_t connections_ = 0;
  std::size_t requestTotal_ = 0;
  std::deque<LoopbackRequest> recent_;
};

// A whole response: status line, `headerLines` (each ending "\r\n"), Content-Length, body.
std::string httpResponse(int status, std::string_view body, std::string_view headerLines = {});

// A route that answers 200 with the request's head and body as its body.
LoopbackServer::Route echoRoute();

// A loopback port nothing listens on: connecting to it is refused.
int closedLoopbackPort();

}  // namespace pinlan::test
