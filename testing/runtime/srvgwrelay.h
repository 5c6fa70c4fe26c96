// A server-gateway server on a loopback port (the system's choice) with one
// account, relaying every transaction to a serial line at 19200 baud: the
// far end of a field program's "server gateway" method in its tests. One
// connection is served at a time, each with a session of its own, as the
// runtime's server end answers it; a failed transaction closes the line,
// which the next one opens again.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "qvtoolslib/mbresult.h"
#include "runtime/commnet.h"
#include "runtime/qvnet.h"
#include "runtime/srvgwproto.h"

class ServerGatewayRelay {
 public:
  ServerGatewayRelay(const std::string& linePath, const char* user, const char* password)
      : user_(user), password_(password), net_(newCommNet()) {
    if (net_ != nullptr) net_->SetPort(linePath.c_str(), 19200, kLineTimeoutMs);
    started_ = net_ != nullptr && listen();
    if (started_) thread_ = std::thread([this] { run(); });
  }
  ~ServerGatewayRelay() {
    stop_.store(true);
    if (listener_ >= 0) ::shutdown(listener_, SHUT_RDWR);
    {
      std::lock_guard<std::mutex> g(connMutex_);
      if (conn_ >= 0) ::shutdown(conn_, SHUT_RDWR);
    }
    if (thread_.joinable()) thread_.join();
    if (listener_ >= 0) ::close(listener_);
    if (net_ != nullptr) net_->ClosePort();
  }
  ServerGatewayRelay(const ServerGatewayRelay&) = delete;
  ServerGatewayRelay& operator=(const ServerGatewayRelay&) = delete;

  bool started() const { return started_; }
  int32_t port() const { return port_; }

 private:
  static constexpr int32_t kLineTimeoutMs = 500;
  static constexpr int32_t kRequestTimeoutMs = 600;

  bool listen() {
    listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
    if (listener_ < 0) return false;
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = 0;
    socklen_t n = sizeof a;
    if (::bind(listener_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(listener_, 4) != 0 ||
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&a), &n) != 0) {
      return false;
    }
    port_ = ntohs(a.sin_port);
    return true;
  }

  MBResult* transact(uint8_t address, const uint8_t* pdu, int32_t length) {
    std::lock_guard<std::mutex> g(lineMutex_);
    MBResult* result = qvNet::Request(net_.get(), address, pdu, length, true, kRequestTimeoutMs);
    if (result == nullptr || result->GetState() != kMBComplete) net_->ClosePort();
    return result;
  }

  void run() {
    while (!stop_.load()) {
      const int fd = ::accept(listener_, nullptr, nullptr);
      if (fd < 0) return;  // shut down
      {
        std::lock_guard<std::mutex> g(connMutex_);
        if (stop_.load()) {
          ::close(fd);
          return;
        }
        conn_ = fd;
      }
      ServerGatewaySession session(
          [this](uint8_t address, const uint8_t* pdu, int32_t length) { return transact(address, pdu, length); }, user_,
          password_);
      ServerGatewayServeOptions options;
      options.stop = &stop_;
      serveServerGateway(fd, session, options);
      std::lock_guard<std::mutex> g(connMutex_);
      conn_ = -1;
      ::close(fd);
    }
  }

  const std::string user_, password_;
  std::unique_ptr<CommNet> net_;
  std::mutex lineMutex_;
  std::mutex connMutex_;
  int listener_ = -1;
  int conn_ = -1;
  int32_t port_ = 0;
  bool started_ = false;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};
