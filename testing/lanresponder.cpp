#include "testing/lanresponder.h"

#include <arpa/inet.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <mutex>
#include <thread>

#include "testing/udppeer.h"

struct LanResponder::State {
  std::mutex mutex;
  int32_t probes = 0;
  std::vector<uint8_t> last;
  std::vector<uint8_t> answer;
  int delayMs = 0;
  int tx = -1;  // the answering socket, on the responder's own address

  ~State() {
    if (tx >= 0) close(tx);
  }
};

namespace {

// A socket on the loopback broadcast address and port (0: one the system
// picks), bound for sharing when asked; -1 when it cannot be bound.
int broadcastSocket(int& port, bool shared) {
  const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  const int on = 1;
  if (shared) setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<uint16_t>(port));
  socklen_t len = sizeof a;
  if (inet_pton(AF_INET, kLoopbackBroadcast, &a.sin_addr) != 1 ||
      bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
      getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
    close(fd);
    return -1;
  }
  port = ntohs(a.sin_port);
  return fd;
}

int answeringSocket(const std::string& address, int port) {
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

// The system never gives a port that a socket holds to a bind without
// reuse, whereas two sockets bound for reuse may both be given one port: so
// the port is found without reuse and then held for reuse.
LanPortHolder::LanPortHolder() {
  const int probe = broadcastSocket(port_, false);
  if (probe < 0) return;
  close(probe);
  fd_ = broadcastSocket(port_, true);
}

LanPortHolder::~LanPortHolder() {
  if (fd_ >= 0) close(fd_);
}

LanResponder::LanResponder(int port, const std::string& ownAddress, std::vector<uint8_t> answer, int delayMs,
                           int answerPort)
    : state_(std::make_shared<State>()) {
  state_->answer = std::move(answer);
  state_->delayMs = delayMs;
  state_->tx = answeringSocket(ownAddress, answerPort != 0 ? answerPort : port);
  std::shared_ptr<State> state = state_;
  listener_ = std::make_unique<UdpTestPeer>(
      [state](UdpTestPeer&, const std::vector<uint8_t>& datagram, const sockaddr_in& from) {
        {
          std::lock_guard<std::mutex> g(state->mutex);
          ++state->probes;
          state->last = datagram;
        }
        if (state->delayMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(state->delayMs));
        sendto(state->tx, state->answer.data(), state->answer.size(), 0, reinterpret_cast<const sockaddr*>(&from),
               sizeof from);
      },
      port, kLoopbackBroadcast);
}

LanResponder::~LanResponder() = default;

bool LanResponder::IsOpen() const { return state_->tx >= 0 && listener_->IsOpen(); }

int32_t LanResponder::Probes() {
  std::lock_guard<std::mutex> g(state_->mutex);
  return state_->probes;
}

std::vector<uint8_t> LanResponder::LastProbe() {
  std::lock_guard<std::mutex> g(state_->mutex);
  return state_->last;
}
