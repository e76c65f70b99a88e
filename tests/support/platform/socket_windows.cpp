/*
 * Winsock versions of the loopback server's calls. Each new socket starts Winsock once and cannot
 * be inherited. Accepted sockets are also made non-blocking, so sendSome and receiveSome loop on
 * WSAEWOULDBLOCK and wait in WSAPoll. The wake pair is a loopback TCP connection made through a
 * listener used once, because WSAPoll takes only sockets. A send to a peer that stopped reading
 * ends as soon as the wake reader is readable.
 */
#include "support/platform/socket.h"

#include <winsock2.h>
#include <ws2tcpip.h>

namespace pinlan::test::net {

namespace {

// Winsock wants one WSAStartup before the first call; it lasts for the test program's life.
void startWinsock() {
  // A function-local static runs WSAStartup exactly once, even with several threads. Its result is
  // not checked; if the start failed, the next socket call returns INVALID_SOCKET.
  static const bool started = [] {
    WSADATA data;
    return WSAStartup(MAKEWORD(2, 2), &data) == 0;
  }();
  (void)started;
}

sockaddr_in loopbackAddress() {
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = 0;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return a;
}

SOCKET newTcpSocket() {
  startWinsock();
  // Sockets are inheritable handles by default on Windows.
  return WSASocketW(AF_INET, SOCK_STREAM, IPPROTO_TCP, nullptr, 0, WSA_FLAG_OVERLAPPED | WSA_FLAG_NO_HANDLE_INHERIT);
}

}  // namespace

Socket listenOnLoopback(int backlog) {
  const SOCKET s = newTcpSocket();
  if (s == INVALID_SOCKET) return kNoSocket;
  const sockaddr_in address = loopbackAddress();
  if (bind(s, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
      (backlog > 0 && listen(s, backlog) != 0)) {
    // The error is kept across closesocket, so lastError reports the bind or listen failure.
    const int saved = WSAGetLastError();
    closesocket(s);
    WSASetLastError(saved);
    return kNoSocket;
  }
  return s;
}

Socket acceptConnection(Socket listener) {
  const SOCKET s = accept(static_cast<SOCKET>(listener), nullptr, nullptr);
  if (s == INVALID_SOCKET) return kNoSocket;
  // Clearing HANDLE_FLAG_INHERIT keeps the accepted socket out of any program a test starts.
  SetHandleInformation(reinterpret_cast<HANDLE>(s), HANDLE_FLAG_INHERIT, 0);
  // Non-blocking, so that a send to a client that stopped reading waits in WSAPoll, where the
  // wake socket ends it (shutdown does not free a blocked send under Wine).
  u_long nonBlocking = 1;
  ioctlsocket(s, FIONBIO, &nonBlocking);
  const BOOL one = TRUE;
  setsockopt(s, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&one), sizeof one);
  return s;
}

int localPort(Socket s) {
  sockaddr_in a{};
  int len = sizeof a;
  if (getsockname(static_cast<SOCKET>(s), reinterpret_cast<sockaddr*>(&a), &len) != 0) return 0;
  return ntohs(a.sin_port);
}

// Windows cannot poll a pipe together with sockets: the wake end is a loopback connection.
bool makeWakePair(Socket wake[2]) {
  // A backlog of 1 is enough: exactly one connection, from `writer`, is accepted before the
  // listener is closed.
  const Socket listener = listenOnLoopback(1);
  if (listener == kNoSocket) return false;
  sockaddr_in address = loopbackAddress();
  // The port was picked by the system, so it is read back and put in network byte order for
  // connect.
  address.sin_port = htons(static_cast<u_short>(localPort(listener)));
  const SOCKET writer = newTcpSocket();
  bool ok = writer != INVALID_SOCKET &&
            connect(writer, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  const Socket reader = ok ? acceptConnection(listener) : kNoSocket;
  closeSocket(listener);
  ok = ok && reader != kNoSocket;
  if (!ok) {
    // Only the writer can be left open here: reader is kNoSocket whenever ok is false.
    if (writer != INVALID_SOCKET) closesocket(writer);
    return false;
  }
  wake[0] = reader;
  wake[1] = writer;
  return true;
}

void writeWake(Socket s) {
  const char stop = 's';
  // One byte is enough. It is never read, so the reader stays readable for every later wait.
  send(static_cast<SOCKET>(s), &stop, 1, 0);
}

int waitReadable(Socket a, Socket b, int timeoutMs, bool& aReady, bool& bReady) {
  WSAPOLLFD fds[2] = {{static_cast<SOCKET>(a), POLLRDNORM, 0}, {static_cast<SOCKET>(b), POLLRDNORM, 0}};
  const int r = WSAPoll(fds, b == kNoSocket ? 1 : 2, timeoutMs);
  // SOCKET_ERROR becomes -1, and 0 stays a time-out.
  if (r <= 0) return r == SOCKET_ERROR ? -1 : 0;
  aReady = fds[0].revents != 0;
  bReady = b != kNoSocket && fds[1].revents != 0;
  return 1;
}

long sendSome(Socket s, Socket wake, const char* data, std::size_t size) {
  // send takes an int length, so at most 2^30 bytes go per call. A 3 GiB buffer, for example,
  // returns a count of at most 1 GiB, and the rest needs further calls.
  const int chunk = size > (1u << 30) ? (1 << 30) : static_cast<int>(size);
  for (;;) {
    const int n = send(static_cast<SOCKET>(s), data, chunk, 0);
    if (n != SOCKET_ERROR) return n;
    if (WSAGetLastError() != WSAEWOULDBLOCK) return -1;
    WSAPOLLFD fds[2] = {{static_cast<SOCKET>(s), POLLWRNORM, 0}, {static_cast<SOCKET>(wake), POLLRDNORM, 0}};
    // Waits with no limit until there is room to send or the wake reader turns readable, whichever
    // comes first.
    if (WSAPoll(fds, wake == kNoSocket ? 1 : 2, -1) == SOCKET_ERROR) return -1;
    if (wake != kNoSocket && fds[1].revents != 0) return -1;
    // An error or hang-up on the socket ends the send. Otherwise the loop tries send again.
    if ((fds[0].revents & (POLLERR | POLLHUP | POLLNVAL)) != 0) return -1;
  }
}

long receiveSome(Socket s, char* buffer, std::size_t size) {
  const int chunk = size > (1u << 30) ? (1 << 30) : static_cast<int>(size);
  for (;;) {
    const int n = recv(static_cast<SOCKET>(s), buffer, chunk, 0);
    if (n != SOCKET_ERROR) return n;
    if (WSAGetLastError() != WSAEWOULDBLOCK) return -1;
    // Readiness was reported but nothing came yet (the socket is non-blocking): wait again.
    WSAPOLLFD fd = {static_cast<SOCKET>(s), POLLRDNORM, 0};
    if (WSAPoll(&fd, 1, -1) == SOCKET_ERROR) return -1;
  }
}

void shutdownSending(Socket s) { shutdown(static_cast<SOCKET>(s), SD_SEND); }
void shutdownBoth(Socket s) { shutdown(static_cast<SOCKET>(s), SD_BOTH); }
void closeSocket(Socket s) { closesocket(static_cast<SOCKET>(s)); }

std::string lastError() { return "Winsock error " + std::to_string(WSAGetLastError()); }

}  // namespace pinlan::test::net
