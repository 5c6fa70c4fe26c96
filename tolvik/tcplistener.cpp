// TcpListnerImpl: the listening socket of the server gateway and the thread
// that accepts its connections.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <memory>
#include <new>

#include "qvtoolslib/tcpaddress.h"
#include "qvtoolslib/threads.h"
#include "tolvik/mbserver.h"

namespace {

// Connections the system completes while the accept thread is busy: a
// burst of clients connecting at once waits in this queue rather than
// having its handshakes dropped and retried a second later.
constexpr int kListenBacklog = 1024;

class TcpListnerImpl : public TcpListener, private CThread {
 public:
  ~TcpListnerImpl() override;
  bool Listen(int32_t port, TcpListenerParent* parent, char* errorText, int32_t size) override;
  int32_t Port() override { return port_; }

 private:
  bool Step() override;
  bool fail(const char* format, char* errorText, int32_t size);

  std::atomic<bool> listening_{false};
  std::atomic<bool> closing_{false};
  int socket_ = -1;
  int32_t port_ = 0;
  TcpListenerParent* parent_ = nullptr;
};

TcpListnerImpl::~TcpListnerImpl() {
  // Shutting the socket down ends a waiting accept; then the thread goes.
  closing_ = true;
  if (socket_ >= 0) shutdown(socket_, SHUT_RDWR);
  Stop();
  if (socket_ >= 0) close(socket_);
}

bool TcpListnerImpl::fail(const char* format, char* errorText, int32_t size) {
  if (errorText != nullptr && size > 0) std::snprintf(errorText, static_cast<size_t>(size), format, errno);
  if (socket_ >= 0) close(socket_);
  socket_ = -1;
  return false;
}

bool TcpListnerImpl::Listen(int32_t port, TcpListenerParent* parent, char* errorText, int32_t size) {
  if (listening_) return true;
  const char* why = nullptr;
  if (!wsaStartup(&why)) {
    if (errorText != nullptr && size > 0) std::snprintf(errorText, static_cast<size_t>(size), "%s", why);
    return false;
  }
  socket_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (socket_ < 0) return fail("socket failed with error %d\n", errorText, size);
  // A port left in TIME_WAIT by the last run is free again at once; a port
  // another socket listens on is not.
  const int on = 1;
  setsockopt(socket_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_ANY);
  address.sin_port = htons(static_cast<uint16_t>(port));
  if (bind(socket_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
    return fail("bind failed with error %d\n", errorText, size);
  if (setsockopt(socket_, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on) != 0)
    return fail("Failed to set Socket option TCP_NODELAY err=%d\n", errorText, size);
  if (listen(socket_, kListenBacklog) != 0) return fail("listen failed with error %d\n", errorText, size);
  socklen_t length = sizeof address;
  if (getsockname(socket_, reinterpret_cast<sockaddr*>(&address), &length) == 0) port_ = ntohs(address.sin_port);
  parent_ = parent;
  listening_ = true;
  Start("TcpListner", 0);
  return true;
}

bool TcpListnerImpl::Step() {
  sockaddr_in peer{};
  socklen_t length = sizeof peer;
  const int handle = accept4(socket_, reinterpret_cast<sockaddr*>(&peer), &length, SOCK_CLOEXEC);
  if (handle >= 0 && !closing_) {
    std::unique_ptr<TCPAddress> address(newTCPAddressFromSockaddr(peer));
    if (address && parent_ != nullptr) {
      // Each request and reply goes out at once, not after Nagle's wait.
      const int on = 1;
      setsockopt(handle, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
      parent_->Accepted(handle, *address);
    } else {
      close(handle);
    }
    return true;
  }
  if (handle >= 0) close(handle);
  if (handle < 0 && (errno == EINTR || errno == ECONNABORTED) && !closing_) return true;
  if (!closing_ && parent_ != nullptr) {
    char text[128];
    std::snprintf(text, sizeof text, "accept failed with error %d\n", errno);
    parent_->ListenError(text);
  }
  listening_ = false;
  if (parent_ != nullptr) parent_->ListenerClosed();
  return false;
}

}  // namespace

TcpListener* newTcpListener() { return new (std::nothrow) TcpListnerImpl(); }
