// What the tests of the utility's server gateway share: the log as the
// server sees it (a host that keeps the log lines), a raw loopback client
// that writes frames as it likes, and the fixture with the gateway's
// transport to a libmodbus server.
#pragma once

#include <gtest/gtest.h>
#include <arpa/inet.h>
#include <malloc.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "qvtoolslib/mbresult.h"
#include "runtime/qvnet.h"
#include "runtime/srvgwnet.h"
#include "runtime/srvgwproto.h"
#include "testing/holdgate.h"
#include "testing/modbusserver.h"
#include "testing/srvgwcrowd.h"
#include "testing/tcppeer.h"
#include "tolvik/mbserver.h"
#include "tolvik/tolvikcomm.h"

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
// The sanitizer's count of the bytes the program holds (its malloc is not
// glibc's).
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace gatewaytest {

inline size_t heapInUse() {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  return __sanitizer_get_current_allocated_bytes();
#else
  return mallinfo2().uordblks;
#endif
}

using Bytes = std::vector<uint8_t>;
using namespace std::chrono_literals;

class Host : public MBServerLog {
 public:
  void Log(const char* text) override {
    // A held gate keeps the listener's thread at its next accept.
    HoldGate* gate = acceptGate.load();
    if (gate != nullptr && std::strncmp(text, "New connction", 13) == 0) gate->pass();
    std::lock_guard<std::mutex> g(mutex_);
    // A crowd writes lines by the hundred thousand: the oldest half goes.
    if (lines_.size() >= kKeptLines) lines_.erase(lines_.begin(), lines_.begin() + kKeptLines / 2);
    lines_.push_back(text);
    cv_.notify_all();
  }
  void Clear() {
    std::lock_guard<std::mutex> g(mutex_);
    std::vector<std::string>().swap(lines_);
  }
  // Read by the server's threads: connections that Stop let go may still
  // write lines after the test has taken the gate away.
  std::atomic<HoldGate*> acceptGate{nullptr};
  bool WaitFor(const std::string& part, int ms = 5000) {
    std::unique_lock<std::mutex> g(mutex_);
    return cv_.wait_for(g, std::chrono::milliseconds(ms), [&] { return holds(part); });
  }
  bool Holds(const std::string& part) {
    std::lock_guard<std::mutex> g(mutex_);
    return holds(part);
  }
  std::string All() {
    std::lock_guard<std::mutex> g(mutex_);
    std::string all;
    for (auto& l : lines_) all += l + "|";
    return all;
  }

 private:
  bool holds(const std::string& part) {
    for (auto& l : lines_)
      if (l.find(part) != std::string::npos) return true;
    return false;
  }
  static constexpr size_t kKeptLines = 20000;
  std::mutex mutex_;
  std::condition_variable cv_;
  std::vector<std::string> lines_;
};

// A raw loopback client that writes frames as it likes and reads replies.
class Client {
 public:
  // from: the loopback address to connect from (127.0.0.2 and so on are
  // all this machine), so that one test plays several peers.
  explicit Client(int port, const char* from = nullptr) {
    fd_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a = loopbackAddress(port);
    sockaddr_in local = loopbackAddress(0);
    const bool bound =
        from == nullptr || (inet_pton(AF_INET, from, &local.sin_addr) == 1 &&
                            bind(fd_, reinterpret_cast<sockaddr*>(&local), sizeof local) == 0);
    if (!bound || connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
      close(fd_);
      fd_ = -1;
    }
  }
  ~Client() {
    if (fd_ >= 0) close(fd_);
  }
  bool ok() const { return fd_ >= 0; }
  static Bytes frame(uint32_t type, const Bytes& payload, int32_t length = -1) {
    Bytes f(12);
    const uint32_t words[3] = {0x76E6D291u, type,
                               static_cast<uint32_t>(length >= 0 ? length : static_cast<int32_t>(payload.size()))};
    for (int w = 0; w < 3; ++w)
      for (int b = 0; b < 4; ++b) f[4 * w + b] = static_cast<uint8_t>(words[w] >> (8 * b));
    f.insert(f.end(), payload.begin(), payload.end());
    return f;
  }
  void Raw(const Bytes& bytes) { TcpTestPeer::WriteAll(fd_, bytes.data(), bytes.size()); }
  void Send(uint32_t type, const Bytes& payload = {}) { Raw(frame(type, payload)); }
  // The next frame: its type and payload; type 0 when none came in time or
  // the connection ended.
  std::pair<uint32_t, Bytes> Read(int ms = 5000) {
    uint8_t h[12];
    if (!readExact(h, 12, ms)) return {0, {}};
    const uint32_t type = h[4] | h[5] << 8 | h[6] << 16 | static_cast<uint32_t>(h[7]) << 24;
    const uint32_t n = h[8] | h[9] << 8 | h[10] << 16 | static_cast<uint32_t>(h[11]) << 24;
    Bytes p(n);
    if (n > 0 && !readExact(p.data(), n, ms)) return {0, {}};
    return {type, p};
  }
  static std::string Text(const Bytes& p) { return p.empty() ? "" : std::string(p.begin(), p.end() - 1); }
  // True when the server closed the connection within ms.
  bool ClosedWithin(int ms) {
    pollfd p{fd_, POLLIN, 0};
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < until) {
      if (poll(&p, 1, 50) > 0) {
        uint8_t b[256];
        const ssize_t n = recv(fd_, b, sizeof b, 0);
        if (n <= 0) return true;
      }
    }
    return false;
  }
  // Every byte the server sends until it closes the connection: false when
  // it had not closed within ms.
  bool ReadToEnd(Bytes& all, int ms = 5000) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < until) {
      pollfd p{fd_, POLLIN, 0};
      if (poll(&p, 1, 50) <= 0) continue;
      uint8_t b[512];
      const ssize_t n = recv(fd_, b, sizeof b, 0);
      if (n <= 0) return true;
      all.insert(all.end(), b, b + n);
    }
    return false;
  }
  std::string Salt() {
    Send(kSrvGwSaltRequest);
    auto r = Read();
    return r.first == kSrvGwSalt ? Text(r.second) : "";
  }
  static Bytes Login(const std::string& salt, const std::string& password, const std::string& user) {
    return ServerGatewayCrowd::Login(salt, password, user);
  }
  std::pair<uint32_t, Bytes> Ask(uint32_t type, const Bytes& payload) {
    Send(type, payload);
    return Read();
  }

 private:
  bool readExact(uint8_t* p, size_t n, int ms) {
    size_t got = 0;
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (got < n) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
      if (left.count() <= 0) return false;
      pollfd pf{fd_, POLLIN, 0};
      if (poll(&pf, 1, static_cast<int>(left.count())) <= 0) continue;
      const ssize_t r = recv(fd_, p + got, n - got, 0);
      if (r <= 0) return false;
      got += static_cast<size_t>(r);
    }
    return true;
  }
  int fd_ = -1;
};

class TolvikServer : public ::testing::Test {
 protected:
  void SetUp() override {
    qvNet::SetRequestPauseMs(0);
    ASSERT_TRUE(modbus_.IsValid());
    comm_.SetGateway("127.0.0.1", modbus_.Port());
    comm_.SetKind(kTolvikGateway);
  }
  void TearDown() override {
    if (server_) server_->Stop();
    comm_.CloseAll();
    qvNet::SetRequestPauseMs(20);
  }
  void start(const ServerGatewayLimits& limits = ServerGatewayLimits()) {
    server_.reset(newMBServer(comm_, &host_, limits));
    ServerGatewaySettings s;
    s.port = 0;
    std::strcpy(s.user, "op");
    std::strcpy(s.password, "s3cret");
    ASSERT_TRUE(server_->Start(s)) << host_.All();
    port_ = server_->ListeningPort();
  }
  bool logIn(Client& c) {
    const std::string salt = c.Salt();
    return c.Ask(kSrvGwAuthorise, Client::Login(salt, "s3cret", "op")).first == kSrvGwAuthorised;
  }
  bool connectionsDropTo(int n, int ms = 2000) {
    for (int i = 0; i < ms / 10; ++i) {
      if (server_->Connections() == n) return true;
      std::this_thread::sleep_for(10ms);
    }
    return false;
  }

  ModbusTestServer modbus_;
  TolvikComm comm_;
  Host host_;
  std::unique_ptr<MBServer> server_;
  int port_ = 0;
};

inline std::unique_ptr<ServerGatewayNet> clientNet(int port, const char* password = "s3cret") {
  std::unique_ptr<ServerGatewayNet> net(newServerGatewayNet());
  qvNetSettings s;
  s.name = "127.0.0.1";
  s.number = port;
  s.user = "op";
  s.password = password;
  net->SetServer(s);
  return net;
}

// A read of holding register 0 of the gateway's device, as a 1001 payload.
inline const Bytes kRelayedRead = {7, 0, 0, 0, 0, 3, 0, 0, 0, 1};

// The server's login, as the tests' programs give it.
constexpr const char* kUser = "op";
constexpr const char* kPassword = "s3cret";

// A read of holding register 0 of a unit, as a 1001 payload.
inline Bytes relayedRead(uint8_t unit) { return {7, 0, 0, 0, unit, 3, 0, 0, 0, 1}; }

// A read of holding register 0 of unit through a client transport.
inline std::unique_ptr<MBResult> ask(ServerGatewayNet& net, uint8_t unit) {
  const Bytes read = {3, 0, 0, 0, 1};
  return std::unique_ptr<MBResult>(qvNet::Request(&net, unit, read.data(), 5, true, 0));
}

inline bool logIn(Client& c) {
  const std::string salt = c.Salt();
  return c.Ask(kSrvGwAuthorise, Client::Login(salt, kPassword, kUser)).first == kSrvGwAuthorised;
}

// A server over transport with the tests' login on a port the system
// picks; null when it did not start (host says why).
inline std::unique_ptr<MBServer> started(MbTransactor& transport, Host& host, int& port,
                                         const ServerGatewayLimits& limits = ServerGatewayLimits()) {
  std::unique_ptr<MBServer> server(newMBServer(transport, &host, limits));
  ServerGatewaySettings s;
  s.port = 0;
  std::strcpy(s.user, kUser);
  std::strcpy(s.password, kPassword);
  if (!server->Start(s)) return nullptr;
  port = server->ListeningPort();
  return server;
}

}  // namespace gatewaytest
