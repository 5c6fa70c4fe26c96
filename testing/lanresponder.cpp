#include "testing/lanresponder.h"

#include <arpa/inet.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <mutex>

struct LanResponder::State {
  std::mutex mutex;
  int32_t probes = 0;
  std::vector<uint8_t> last;
};

namespace {

int boundSocket(const std::string& address, int port) {
  const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  const int on = 1;
  setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<uint16_t>(port));
  if (inet_pton(AF_INET, address.c_str(), &a.sin_addr) != 1 ||
      bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

}  // namespace

LanResponder::LanResponder(int port, const std::string& ownAddress, std::vector<uint8_t> answer, int delayMs,
                           int answerPort)
    : state_(std::make_shared<State>()), answer_(std::move(answer)), delayMs_(delayMs) {
  rx_ = boundSocket(kLoopbackBroadcast, port);
  tx_ = boundSocket(ownAddress, answerPort != 0 ? answerPort : port);
  stopFd_ = eventfd(0, EFD_CLOEXEC);
  if (IsOpen()) thread_ = std::thread([this] { loop(); });
}

LanResponder::~LanResponder() {
  const uint64_t one = 1;
  if (write(stopFd_, &one, sizeof one) < 0) {
  }
  if (thread_.joinable()) thread_.join();
  if (rx_ >= 0) close(rx_);
  if (tx_ >= 0) close(tx_);
  close(stopFd_);
}

int32_t LanResponder::Probes() {
  std::lock_guard<std::mutex> g(state_->mutex);
  return state_->probes;
}

std::vector<uint8_t> LanResponder::LastProbe() {
  std::lock_guard<std::mutex> g(state_->mutex);
  return state_->last;
}

void LanResponder::loop() {
  std::vector<uint8_t> buffer(4096);
  for (;;) {
    pollfd p[2] = {{rx_, POLLIN, 0}, {stopFd_, POLLIN, 0}};
    if (poll(p, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    if (p[1].revents & POLLIN) return;
    sockaddr_in from{};
    socklen_t len = sizeof from;
    const ssize_t n = recvfrom(rx_, buffer.data(), buffer.size(), 0, reinterpret_cast<sockaddr*>(&from), &len);
    if (n < 0) continue;
    {
      std::lock_guard<std::mutex> g(state_->mutex);
      ++state_->probes;
      state_->last.assign(buffer.begin(), buffer.begin() + n);
    }
    // A delay that a stop cuts short.
    if (delayMs_ > 0) {
      pollfd s{stopFd_, POLLIN, 0};
      if (poll(&s, 1, delayMs_) > 0) return;
    }
    sendto(tx_, answer_.data(), answer_.size(), 0, reinterpret_cast<sockaddr*>(&from), sizeof from);
  }
}
