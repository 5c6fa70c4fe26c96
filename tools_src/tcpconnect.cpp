/*
 * Opens TCP connections with a time limit. The socket is non-blocking from the start, so connect
 * returns at once and awaitConnect polls until the attempt is decided or the deadline passes. On
 * success the caller owns the returned descriptor, which is still non-blocking; on failure the
 * result is -1 and errorText holds the reason.
 */
#include <fcntl.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>

#include "qvtoolslib/textutil.h"
#include "qvtoolslib/tcpsocket.h"

void tcpErrorText(int code, char* text, int32_t size) {
  char buf[256];
  // GNU strerror_r returns the text, which may not be in buf.
  const char* s = strerror_r(code, buf, sizeof buf);
  copyString(text, s, size);
}

namespace {

// Waits for the non-blocking connect to finish; 0 on success, the error
// code, or -1 when the deadline passed.
int awaitConnect(int fd, int32_t timeoutMs) {
  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs > 0 ? timeoutMs : 0);
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    pollfd p{fd, POLLOUT, 0};
    // Clamped to 0 because poll takes a negative time as no limit. A timeout of 0 or less thus
    // still gets one look at the socket.
    const int r = poll(&p, 1, left > 0 ? static_cast<int>(left) : 0);
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) return errno;
    if (r == 0) return -1;
    int err = 0;
    socklen_t len = sizeof err;
    // A socket turns writable when the connect fails as well, so only SO_ERROR tells the outcome.
    if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) < 0) return errno;
    return err;
  }
}

}  // namespace

int tcpConnectSockaddr(const sockaddr_in& address, int32_t timeoutMs, char* errorText, int32_t size) {
  errorText[0] = '\0';
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, IPPROTO_TCP);
  if (fd < 0) {
    std::snprintf(errorText, static_cast<size_t>(size), "socket failed with error %d ", errno);
    return -1;
  }
  int err = 0;
  if (connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) < 0) {
    // errno values are positive, which leaves -1 free to mean the deadline passed.
    err = errno == EINPROGRESS ? awaitConnect(fd, timeoutMs) : errno;
  }
  if (err == 0) {
    const int one = 1;
    // Turns off Nagle's algorithm, so small writes are not held back waiting for acknowledgements.
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    return fd;
  }
  close(fd);
  if (err < 0) {
    std::snprintf(errorText, static_cast<size_t>(size), "%s", kTcpConnectTimeoutText);
  } else if (err == ECONNREFUSED) {
    std::snprintf(errorText, static_cast<size_t>(size), "TCP connect error, server not running");
  } else {
    char sys[200];
    tcpErrorText(err, sys, sizeof sys);
    std::snprintf(errorText, static_cast<size_t>(size), "TCP connect error: %s", sys);
  }
  return -1;
}

int tcpConnectWithTimeout(TCPAddress* address, int32_t timeoutMs, char* errorText, int32_t size) {
  const char* reason = nullptr;
  // An address that failed to resolve is refused with its own reason before a socket is opened.
  if (!address->IsValid(&reason)) {
    copyString(errorText, reason, size);
    return -1;
  }
  sockaddr_in a{};
  std::memcpy(&a, address->Sockaddr(), sizeof a);
  return tcpConnectSockaddr(a, timeoutMs, errorText, size);
}
