/*
 * Implements a UDP socket that opens on first use and delivers incoming datagrams from its own
 * thread. The first SendTo or Listen binds the socket, creates a wake pipe and starts the thread,
 * whose work is done in Step. One lock covers opening and sending, another the receiver and its
 * callbacks, so a slow callback does not hold up a send. Shutdown runs in a fixed order: detach
 * the receiver, wake the thread, stop it, and only then close the descriptors.
 */
#include "qvtoolslib/udp.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <mutex>
#include <new>
#include <string>

#include "qvtoolslib/countedptr.h"
#include "qvtoolslib/locks.h"
#include "qvtoolslib/threads.h"

namespace {

constexpr int kReceiveBufferSize = 2048;

class UdpSocketImpl : public UdpSocket, public CThread {
 public:
  UdpSocketImpl(int localPort, const char* localAddress)
      : port_(localPort),
        bindAddress_(localAddress != nullptr ? localAddress : ""),
        lock_(newSmpLock()),
        threadEnded_(newEventFlag(false, false)) {}
  ~UdpSocketImpl() override;
  bool SendTo(const void* data, int count, TCPAddress* address, const char** errorText) override;
  bool Listen(UdpRcvr* receiver, const char** errorText) override;
  bool Step() override;

 private:
  // Under openMutex_.
  bool open();
  void closeHandles();
  void reportReceiveError(int code);

  int port_;
  std::string bindAddress_;
  std::mutex openMutex_;  // guards opening, the send text and sending
  char sendText_[1024] = "";
  int socket_ = -1;
  int wakeRead_ = -1;   // the receive thread also waits on this pipe:
  int wakeWrite_ = -1;  // closing a socket does not wake a blocked receive
  std::atomic<bool> opened_{false};
  std::atomic<bool> closing_{false};
  CountedPtr<SmpLock> lock_;  // guards the receiver and the receive text
  UdpRcvr* receiver_ = nullptr;
  char errorText_[1024] = "";
  CountedPtr<EventFlag> threadEnded_;
  uint8_t buffer_[kReceiveBufferSize];
};

UdpSocketImpl::~UdpSocketImpl() {
  {
    SyncLockGuard guard(lock_.get());
    receiver_ = nullptr;
  }
  if (opened_.load()) {
    // Set before the wake byte is written, so Step sees the flag whatever made its poll return.
    closing_.store(true);
    char wake = 1;
    if (write(wakeWrite_, &wake, 1) < 0) {
      // The pipe is empty and non-blocking; a failed write leaves the
      // thread to the stop below.
    }
    EventFlag::Wait(threadEnded_.get(), 10000);
  }
  { SyncLockGuard guard(lock_.get()); }
  // The thread must be gone before the descriptors close: Step polls them, and the system may give
  // a closed number to another file.
  Stop();
  closeHandles();
}

void UdpSocketImpl::closeHandles() {
  // Resetting to -1 makes a second call harmless and lets a later open() start afresh after a
  // failure.
  for (int* fd : {&socket_, &wakeRead_, &wakeWrite_}) {
    if (*fd >= 0) close(*fd);
    *fd = -1;
  }
}

// Each failure leaves its reason in sendText_ and opened_ false, so the next SendTo or Listen
// tries again from the start.
bool UdpSocketImpl::open() {
  if (opened_.load()) return true;
  const char* startText = nullptr;
  if (!wsaStartup(&startText)) {
    std::snprintf(sendText_, sizeof sendText_, "Error:(%s) Initializing Winsock.", startText);
    return false;
  }
  socket_ = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_UDP);
  if (socket_ < 0) {
    std::snprintf(sendText_, sizeof sendText_, "create socket failed with error %d", errno);
    return false;
  }
  sockaddr_in local{};
  local.sin_family = AF_INET;
  local.sin_port = htons(static_cast<uint16_t>(port_));
  local.sin_addr.s_addr = htonl(INADDR_ANY);
  if (!bindAddress_.empty()) inet_aton(bindAddress_.c_str(), &local.sin_addr);
  if (bind(socket_, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0) {
    std::snprintf(sendText_, sizeof sendText_, "Error:%d binding to port:%d", errno, port_);
    closeHandles();
    return false;
  }
  int on = 1;
  // Without this option the system refuses sends to a broadcast address.
  setsockopt(socket_, SOL_SOCKET, SO_BROADCAST, &on, sizeof on);
  int pipeFds[2];
  if (pipe2(pipeFds, O_CLOEXEC | O_NONBLOCK) != 0) {
    std::snprintf(sendText_, sizeof sendText_, "create socket failed with error %d", errno);
    closeHandles();
    return false;
  }
  wakeRead_ = pipeFds[0];
  wakeWrite_ = pipeFds[1];
  // Started last, because Step polls the socket and the pipe at once.
  if (!Start("UdpSocket", 0)) {
    std::snprintf(sendText_, sizeof sendText_, "create socket failed with error %d", EAGAIN);
    closeHandles();
    return false;
  }
  opened_.store(true);
  return true;
}

bool UdpSocketImpl::SendTo(const void* data, int count, TCPAddress* address, const char** errorText) {
  std::lock_guard<std::mutex> lk(openMutex_);
  // Points into this object, so the text lasts no longer than the socket and a later failure
  // overwrites it. It is set on success too and may then show an older error; go by the return
  // value.
  if (errorText != nullptr) *errorText = sendText_;
  if (!open()) return false;
  if (address == nullptr || count < 0 || (data == nullptr && count > 0)) {
    std::snprintf(sendText_, sizeof sendText_, "sendto() error:%d", EINVAL);
    return false;
  }
  ssize_t sent = sendto(socket_, data, static_cast<size_t>(count), MSG_NOSIGNAL, address->Sockaddr(),
                        static_cast<socklen_t>(address->SockaddrLength()));
  if (sent != count) {
    // errno has a meaning only when sendto returned -1, so a short send gets a fixed code.
    std::snprintf(sendText_, sizeof sendText_, "sendto() error:%d", sent < 0 ? errno : EMSGSIZE);
    return false;
  }
  return true;
}

bool UdpSocketImpl::Listen(UdpRcvr* receiver, const char** errorText) {
  {
    std::lock_guard<std::mutex> lk(openMutex_);
    if (errorText != nullptr) *errorText = sendText_;
    if (!open()) return false;
  }
  // Step holds this lock during a callback, so a Listen from another thread returns only when the
  // old receiver is no longer in use. A null receiver ends delivery.
  SyncLockGuard guard(lock_.get());
  receiver_ = receiver;
  return true;
}

// The caller must hold lock_, which covers both the text and the receiver.
void UdpSocketImpl::reportReceiveError(int code) {
  std::snprintf(errorText_, sizeof errorText_, "Recv Error:%d ", code);
  if (receiver_ != nullptr) receiver_->ReceiveError(errorText_);
}

bool UdpSocketImpl::Step() {
  pollfd fds[2] = {{socket_, POLLIN, 0}, {wakeRead_, POLLIN, 0}};
  // There is no timeout; without traffic only the wake pipe ends this wait.
  int ready = poll(fds, 2, -1);
  if (closing_.load() || (ready > 0 && fds[1].revents != 0)) {
    threadEnded_->Set();
    return false;
  }
  if (ready < 0) {
    if (errno == EINTR) return true;
    SyncLockGuard guard(lock_.get());
    reportReceiveError(errno);
    return true;
  }
  sockaddr_in from{};
  socklen_t fromLength = sizeof from;
  // MSG_TRUNC gives the datagram's real length, so an oversized one is
  // reported instead of being cut.
  ssize_t n = recvfrom(socket_, buffer_, sizeof buffer_, MSG_TRUNC | MSG_DONTWAIT,
                       reinterpret_cast<sockaddr*>(&from), &fromLength);
  // Saved at once, since taking the lock may change errno.
  int code = errno;
  SyncLockGuard guard(lock_.get());
  if (n < 0) {
    // A socket can poll as readable and still have nothing to read, for instance after a bad
    // checksum; that is no error.
    if (code != EAGAIN && code != EWOULDBLOCK && code != EINTR) reportReceiveError(code);
  } else if (n > kReceiveBufferSize) {
    // A 2100-byte datagram fills the 2048-byte buffer but gives n = 2100, so it is reported and
    // not delivered.
    reportReceiveError(EMSGSIZE);
  } else if (receiver_ != nullptr) {
    CountedPtr<TCPAddress> sender(newTCPAddressFromSockaddr(from));
    // The next datagram reuses buffer_, so a receiver must copy what it wants to keep. An empty
    // datagram arrives with count 0.
    if (sender) receiver_->Received(buffer_, static_cast<int>(n), sender.get());
  }
  return true;
}

}  // namespace

UdpSocket* newUdpSocket(int localPort) { return new (std::nothrow) UdpSocketImpl(localPort, nullptr); }

UdpSocket* newUdpSocket(int localPort, const char* localAddress) {
  return new (std::nothrow) UdpSocketImpl(localPort, localAddress);
}
