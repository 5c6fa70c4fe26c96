#include "testing/srvgwcrowd.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/evp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>

namespace {

constexpr uint32_t kMagic = 0x76E6D291u;
constexpr uint32_t kSaltRequest = 101, kSalt = 201, kLogin = 102, kAccepted = 202, kRefused = 203;

int64_t nowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

uint32_t le32(const uint8_t* p) {
  return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24;
}

}  // namespace

struct ServerGatewayCrowd::Client {
  enum class State { kIdle, kConnecting, kOpen };
  int index = 0;
  int fd = -1;
  State state = State::kIdle;
  int64_t next = 0;  // when to connect again, or the trickler's next byte
  size_t trickled = 0;
  std::vector<uint8_t> in;
};

ServerGatewayCrowd::ServerGatewayCrowd(const Options& options)
    : options_(options), clients_(static_cast<size_t>(options.clients)),
      addressFree_(static_cast<size_t>(std::max(options.addresses, 1)), 0), seen_(65536, 0) {
  for (size_t i = 0; i < clients_.size(); ++i) clients_[i].index = static_cast<int>(i);
  thread_ = std::thread([this] { run(); });
}

ServerGatewayCrowd::~ServerGatewayCrowd() { Stop(); }

void ServerGatewayCrowd::Stop() {
  stop_ = true;
  if (thread_.joinable()) thread_.join();
}

ServerGatewayCrowd::Counts ServerGatewayCrowd::Now() const {
  Counts c;
  c.connects = connects_.load();
  c.closedByServer = closed_.load();
  c.salts = salts_.load();
  c.distinctSalts = distinct_.load();
  c.recordedSaltSeen = recorded_.load();
  c.refusals = refusals_.load();
  c.accepted = accepted_.load();
  return c;
}

std::vector<uint8_t> ServerGatewayCrowd::Login(const std::string& salt, const std::string& password,
                                               const std::string& user) {
  const std::string text = salt + password;
  std::vector<uint8_t> p(EVP_MAX_MD_SIZE);
  unsigned int n = 0;
  EVP_Digest(text.data(), text.size(), p.data(), &n, EVP_md5(), nullptr);
  p.resize(16);
  p.insert(p.end(), user.begin(), user.end());
  p.push_back(0);
  return p;
}

std::vector<uint8_t> ServerGatewayCrowd::Frame(uint32_t type, const std::vector<uint8_t>& payload) {
  std::vector<uint8_t> f(12 + payload.size());
  const uint32_t words[3] = {kMagic, type, static_cast<uint32_t>(payload.size())};
  for (int w = 0; w < 3; ++w)
    for (int b = 0; b < 4; ++b) f[4 * w + b] = static_cast<uint8_t>(words[w] >> (8 * b));
  std::copy(payload.begin(), payload.end(), f.begin() + 12);
  return f;
}

void ServerGatewayCrowd::run() {
  std::vector<pollfd> fds;
  std::vector<Client*> of;
  while (!stop_.load()) {
    const int64_t now = nowMs();
    fds.clear();
    of.clear();
    const size_t n = clients_.size();
    for (size_t k = 0; k < n; ++k) {
      Client& c = clients_[(turn_ + k) % n];
      if (c.state != Client::State::kIdle || now < c.next) continue;
      connect(c, now);
      if (c.state != Client::State::kIdle) turn_ = static_cast<size_t>(c.index) + 1;
    }
    for (Client& c : clients_) {
      if (c.state == Client::State::kOpen && c.trickled > 0 && now >= c.next) {
        const std::vector<uint8_t> f = Frame(kSaltRequest, {});
        send(c, {f[c.trickled % f.size()]});
        ++c.trickled;
        c.next = now + options_.trickleMs;
      }
      if (c.fd < 0) continue;
      fds.push_back({c.fd, static_cast<short>(c.state == Client::State::kConnecting ? POLLOUT : POLLIN), 0});
      of.push_back(&c);
    }
    if (poll(fds.data(), fds.size(), 20) <= 0) continue;
    const int64_t after = nowMs();
    for (size_t i = 0; i < fds.size(); ++i) {
      if (fds[i].revents == 0) continue;
      if (of[i]->state == Client::State::kConnecting) {
        opened(*of[i], after);
      } else {
        readable(*of[i], after);
      }
    }
  }
  for (Client& c : clients_)
    if (c.fd >= 0) close(c.fd);
}

void ServerGatewayCrowd::connect(Client& c, int64_t now) {
  int64_t& free = addressFree_[static_cast<size_t>(c.index % options_.addresses)];
  if (now < free) return;
  if (options_.connectsPerSecond > 0) {
    // A pause of the crowd lets at most a tenth of a second's connects go at once.
    if (now < nextConnect_) return;
    nextConnect_ = std::max(nextConnect_, static_cast<double>(now) - 100.0) + 1000.0 / options_.connectsPerSecond;
  }
  free = now + options_.addressPaceMs;
  c.fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (c.fd < 0) {
    c.next = now + options_.reconnectMs;
    return;
  }
  // The port is chosen at connect, per destination, so that thousands of
  // connections from one address do not run out of ports.
  const int on = 1;
  setsockopt(c.fd, IPPROTO_IP, IP_BIND_ADDRESS_NO_PORT, &on, sizeof on);
  sockaddr_in from{};
  from.sin_family = AF_INET;
  const uint32_t host = static_cast<uint32_t>(options_.firstAddress + c.index % options_.addresses);
  from.sin_addr.s_addr = htonl(0x7F000000u + host);
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  to.sin_port = htons(static_cast<uint16_t>(options_.port));
  if (bind(c.fd, reinterpret_cast<sockaddr*>(&from), sizeof from) != 0 ||
      (::connect(c.fd, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0 && errno != EINPROGRESS)) {
    drop(c, now, false);
    return;
  }
  c.state = Client::State::kConnecting;
}

void ServerGatewayCrowd::opened(Client& c, int64_t now) {
  int error = 0;
  socklen_t length = sizeof error;
  if (getsockopt(c.fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0 || error != 0) {
    drop(c, now, false);
    return;
  }
  ++connects_;
  c.state = Client::State::kOpen;
  c.in.clear();
  const bool replay = !options_.recordedLogin.empty();
  const int kind = replay || options_.kinds == Kinds::kGrinders ? 2
                   : options_.kinds == Kinds::kHolders     ? 0
                                                            : c.index % 3;
  if (kind == 1) {
    c.trickled = 1;
    send(c, {Frame(kSaltRequest, {})[0]});
    c.next = now + options_.trickleMs;
  } else if (kind == 2) {
    send(c, Frame(kSaltRequest, {}));
  }
}

void ServerGatewayCrowd::readable(Client& c, int64_t now) {
  uint8_t buffer[512];
  const ssize_t n = recv(c.fd, buffer, sizeof buffer, 0);
  if (n <= 0) {
    if (n < 0 && (errno == EAGAIN || errno == EINTR)) return;
    drop(c, now, true);
    return;
  }
  c.in.insert(c.in.end(), buffer, buffer + n);
  while (c.in.size() >= 12) {
    const uint32_t size = le32(&c.in[8]);
    if (le32(&c.in[0]) != kMagic || size > 4096) {
      drop(c, now, false);
      return;
    }
    if (c.in.size() < 12 + size) return;
    const std::vector<uint8_t> payload(c.in.begin() + 12, c.in.begin() + 12 + size);
    const uint32_t type = le32(&c.in[4]);
    c.in.erase(c.in.begin(), c.in.begin() + 12 + size);
    answer(c, type, payload);
  }
}

void ServerGatewayCrowd::answer(Client& c, uint32_t type, const std::vector<uint8_t>& payload) {
  if (type == kAccepted) ++accepted_;
  if (type == kRefused) {
    ++refusals_;
    send(c, Frame(kSaltRequest, {}));
  }
  if (type != kSalt || payload.size() < 4) return;
  ++salts_;
  const std::string salt(payload.begin(), payload.begin() + 4);
  const unsigned long v = std::strtoul(salt.c_str(), nullptr, 16);
  if (v < seen_.size() && seen_[v] == 0) {
    seen_[v] = 1;
    ++distinct_;
  }
  if (!options_.recordedLogin.empty()) {
    if (salt == options_.recordedSalt) {
      ++recorded_;
      send(c, Frame(kLogin, options_.recordedLogin));
    } else {
      send(c, Frame(kSaltRequest, {}));
    }
    return;
  }
  send(c, Frame(kLogin, Login(salt, "guess", "op")));
}

void ServerGatewayCrowd::drop(Client& c, int64_t now, bool byServer) {
  if (byServer) ++closed_;
  if (c.fd >= 0) close(c.fd);
  c.fd = -1;
  c.state = Client::State::kIdle;
  c.trickled = 0;
  c.next = now + options_.reconnectMs;
}

void ServerGatewayCrowd::send(Client& c, const std::vector<uint8_t>& bytes) {
  if (c.fd >= 0) ::send(c.fd, bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
}
