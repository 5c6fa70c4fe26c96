#include "testing/udppeer.h"

#include <arpa/inet.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

namespace {

// Binds port (0: one the system picks) and returns the port bound there; a
// shared address is bound for reuse. -1 when it cannot be bound.
int boundLoopbackSocket(int& port, const char* sharedAddress = nullptr) {
  const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons(static_cast<uint16_t>(port));
  if (sharedAddress != nullptr) {
    const int on = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    if (inet_pton(AF_INET, sharedAddress, &a.sin_addr) != 1 ||
        bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
      close(fd);
      return -1;
    }
    return fd;
  }
  bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
  socklen_t len = sizeof a;
  getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
  port = ntohs(a.sin_port);
  return fd;
}

}  // namespace

UdpPlainPeer::UdpPlainPeer() {
  fd_ = boundLoopbackSocket(port_);
  timeval tv{10, 0};
  setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
}

UdpPlainPeer::~UdpPlainPeer() { Close(); }

void UdpPlainPeer::Close() {
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
}

std::vector<uint8_t> UdpPlainPeer::Receive(sockaddr_in* from) {
  std::vector<uint8_t> out(65536);
  socklen_t len = sizeof last_;
  ssize_t n = recvfrom(fd_, out.data(), out.size(), 0, reinterpret_cast<sockaddr*>(&last_), &len);
  out.resize(n > 0 ? static_cast<size_t>(n) : 0);
  if (from != nullptr) *from = last_;
  return out;
}

void UdpPlainPeer::SendTo(const sockaddr_in& to, const void* bytes, size_t n) const {
  sendto(fd_, bytes, n, 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
}

void UdpPlainPeer::Reply(const std::vector<uint8_t>& bytes) const { SendTo(last_, bytes.data(), bytes.size()); }

UdpTestPeer::UdpTestPeer(Handler handler, int port, const char* sharedAddress)
    : handler_(std::move(handler)), port_(port) {
  fd_ = boundLoopbackSocket(port_, sharedAddress);
  stopFd_ = eventfd(0, EFD_CLOEXEC);
  thread_ = std::thread([this] { loop(); });
}

UdpTestPeer::~UdpTestPeer() {
  const uint64_t one = 1;
  if (write(stopFd_, &one, sizeof one) < 0) {
  }
  thread_.join();
  close(fd_);
  close(stopFd_);
}

void UdpTestPeer::Reply(const sockaddr_in& to, const void* bytes, size_t n) {
  sendto(fd_, bytes, n, 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
}

void UdpTestPeer::SendFromElsewhere(const sockaddr_in& to, const void* bytes, size_t n) {
  int port = 0;
  const int fd = boundLoopbackSocket(port);
  sendto(fd, bytes, n, 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
  close(fd);
}

void UdpTestPeer::loop() {
  std::vector<uint8_t> buffer(4096);
  for (;;) {
    pollfd p[2] = {{fd_, POLLIN, 0}, {stopFd_, POLLIN, 0}};
    if (poll(p, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    if (p[1].revents & POLLIN) return;
    sockaddr_in from{};
    socklen_t len = sizeof from;
    const ssize_t n = recvfrom(fd_, buffer.data(), buffer.size(), 0, reinterpret_cast<sockaddr*>(&from), &len);
    if (n < 0) continue;
    handler_(*this, std::vector<uint8_t>(buffer.begin(), buffer.begin() + n), from);
  }
}
