// The few socket calls the loopback server needs, the same on Linux (BSD sockets) and Windows
// (Winsock). Every socket made here is closed to child processes: a listening socket inherited by
// a program a test starts would outlive its server.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace pinlan::test::net {

#ifdef _WIN32
using Socket = std::uintptr_t;  // SOCKET
inline constexpr Socket kNoSocket = ~Socket{0};
#else
using Socket = int;
inline constexpr Socket kNoSocket = -1;
#endif

// A TCP socket listening on 127.0.0.1 at a port the system picks; kNoSocket when that fails.
Socket listenOnLoopback(int backlog);
// The next connection of `listener` (with Nagle off), or kNoSocket.
Socket acceptConnection(Socket listener);
// The local port `s` is bound to; 0 when unknown.
int localPort(Socket s);
// A pair where a byte written to `wake[1]` makes `wake[0]` readable for good (never drained).
bool makeWakePair(Socket wake[2]);
void writeWake(Socket s);

// Waits until `a` or `b` (kNoSocket for none) can be read or `timeoutMs` (-1: no limit) passes.
// 1 when one is ready (flags set), 0 on time-out or an interrupted wait, -1 on error.
int waitReadable(Socket a, Socket b, int timeoutMs, bool& aReady, bool& bReady);
// Bytes sent or received; 0 when the peer closed (receive), -1 on error. A peer that went away
// never raises a signal. Interrupted calls are retried here. A send to a peer that stopped
// reading ends with -1 once `wake` is readable or `s` is shut down.
long sendSome(Socket s, Socket wake, const char* data, std::size_t size);
long receiveSome(Socket s, char* buffer, std::size_t size);

void shutdownSending(Socket s);
void shutdownBoth(Socket s);
void closeSocket(Socket s);

// The last socket error as text.
std::string lastError();

}  // namespace pinlan::test::net
