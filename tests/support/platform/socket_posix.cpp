/*
 * BSD-socket versions of the loopback server's calls. Every descriptor is made close-on-exec
 * (SOCK_CLOEXEC, accept4, pipe2), so a started program inherits none. The wake pair is a plain
 * pipe: one byte goes into the write end, and the read end stays readable because nothing reads
 * it. Blocking send and receive are retried on EINTR, and MSG_NOSIGNAL keeps a closed peer from
 * raising SIGPIPE.
 */
#include "support/platform/socket.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace pinlan::test::net {

namespace {

sockaddr_in loopbackAddress() {
  sockaddr_in a{};
  a.sin_family = AF_INET;
  // Port 0 lets bind pick a free port; localPort reads it back.
  a.sin_port = 0;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return a;
}

}  // namespace

Socket listenOnLoopback(int backlog) {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return kNoSocket;
  const sockaddr_in address = loopbackAddress();
  // A backlog of 0 or less binds the socket without listening.
  if (bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
      (backlog > 0 && listen(fd, backlog) != 0)) {
    // errno is kept across close, so lastError reports the bind or listen failure and not close's.
    const int saved = errno;
    ::close(fd);
    errno = saved;
    return kNoSocket;
  }
  return fd;
}

Socket acceptConnection(Socket listener) {
  const int fd = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
  if (fd < 0) return kNoSocket;
  const int one = 1;
  setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  return fd;
}

int localPort(Socket s) {
  sockaddr_in a{};
  socklen_t len = sizeof a;
  if (getsockname(s, reinterpret_cast<sockaddr*>(&a), &len) != 0) return 0;
  return ntohs(a.sin_port);
}

bool makeWakePair(Socket wake[2]) { return pipe2(wake, O_CLOEXEC) == 0; }

void writeWake(Socket s) {
  const char stop = 's';
  while (write(s, &stop, 1) < 0 && errno == EINTR) {
  }
}

int waitReadable(Socket a, Socket b, int timeoutMs, bool& aReady, bool& bReady) {
  pollfd fds[2] = {{a, POLLIN, 0}, {b, POLLIN, 0}};
  // With no second socket only the first entry is polled, so kNoSocket is never handed to poll.
  const int r = poll(fds, b == kNoSocket ? 1 : 2, timeoutMs);
  if (r < 0 && errno == EINTR) return 0;
  if (r <= 0) return r;
  // Any revents counts as ready, POLLHUP and POLLERR included, so the caller's next receive
  // reports the end or the error.
  aReady = fds[0].revents != 0;
  bReady = b != kNoSocket && fds[1].revents != 0;
  return 1;
}

// shutdown() wakes a send blocked on a full buffer here: the wake socket is not needed.
long sendSome(Socket s, Socket, const char* data, std::size_t size) {
  for (;;) {
    const ssize_t n = ::send(s, data, size, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    return static_cast<long>(n);
  }
}

long receiveSome(Socket s, char* buffer, std::size_t size) {
  for (;;) {
    const ssize_t n = ::recv(s, buffer, size, 0);
    if (n < 0 && errno == EINTR) continue;
    return static_cast<long>(n);
  }
}

void shutdownSending(Socket s) { shutdown(s, SHUT_WR); }
void shutdownBoth(Socket s) { shutdown(s, SHUT_RDWR); }
void closeSocket(Socket s) { ::close(s); }

std::string lastError() { return std::strerror(errno); }

}  // namespace pinlan::test::net
