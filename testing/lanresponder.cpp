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
