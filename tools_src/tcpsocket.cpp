#include "qvtoolslib/tcpsocket.h"

#include <fcntl.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <new>
#include <thread>

#include "qvtoolslib/textutil.h"

namespace {

// The receiver of TcpSocket::Receive: hands one frame, an error or the end
// of the connection to the caller waiting on done. The thread reads only
// while armed.
class WaitReceiver : public TcpReceiver {
 public:
  WaitReceiver() : done_(false), armed_(true) { text_[0] = '\0'; }

  bool ReadyToReceive(SockEvent& stop) override {
    if (waitEitherEvent(stop, armed_, -1) == 1) return true;
    std::lock_guard<std::mutex> g(mutex_);
    closed_ = true;
    return false;
  }
  void FrameReceived() override {
    armed_.Reset();
    done_.Set();
  }
  void ReceiveError(int32_t code, const char* text) override {
    std::lock_guard<std::mutex> g(mutex_);
    code_ = code;
    copyString(text_, text, sizeof text_);
  }
  void Closed() override {
    {
      std::lock_guard<std::mutex> g(mutex_);
      closed_ = true;
    }
    armed_.Reset();
    done_.Set();
  }

  // Starts one wait: clears the last outcome and lets the thread read.
  void Arm() {
    {
      std::lock_guard<std::mutex> g(mutex_);
      closed_ = false;
      code_ = 0;
      text_[0] = '\0';
    }
    done_.Reset();
    armed_.Set();
  }
  bool WaitDone(int32_t ms) { return done_.Wait(ms); }
  void Disarm() { armed_.Reset(); }
  // The outcome: closed flag, code and text (copied into text, size bytes).
  bool Outcome(int32_t& code, char* text, int32_t size) {
    std::lock_guard<std::mutex> g(mutex_);
    code = code_;
    copyString(text, text_, size);
    return closed_;
  }
  bool IsValid() const { return done_.IsValid() && armed_.IsValid(); }

 private:
  SockEvent done_;
  SockEvent armed_;
  std::mutex mutex_;
  bool closed_ = false;
  int32_t code_ = 0;
  char text_[kTcpTextSize];
};

class TcpSocketImpl : public TcpSocket {
 public:
  explicit TcpSocketImpl(int handle);
  ~TcpSocketImpl() override;
  bool IsValid() const { return stop_.IsValid() && wait_.IsValid(); }

  bool Send(const void* bytes, int32_t count, char* errorText, int32_t size) override;
  void Listen(RecieveBuffer* buffer, TcpReceiver* receiver) override;
  void Close() override;
  int32_t Receive(RecieveBuffer* buffer, int32_t timeoutMs, const char** outText) override;

 private:
  void startThread(TcpReceiver* receiver);
  bool onReceiveThread() const { return threadId_.load() == std::this_thread::get_id(); }
  void stopThread();
  void run(TcpReceiver* receiver);
  bool readOnce(TcpReceiver* receiver);
  void fail(TcpReceiver* receiver, int32_t code);
  bool waitWritable(std::chrono::steady_clock::time_point deadline);

  char errorText_[1024];
  int fd_;
  std::atomic<RecieveBuffer*> buffer_{nullptr};
  TcpReceiver* receiver_ = nullptr;
  SockEvent stop_;
  std::atomic<bool> stopping_{false};  // mirrors stop_ without a system call
  char statusText_[kTcpTextSize];
  WaitReceiver wait_;
  std::thread thread_;
  std::atomic<std::thread::id> threadId_{};  // set by the thread itself
  std::atomic<bool> running_{false};
  std::recursive_mutex control_;
};

TcpSocketImpl::TcpSocketImpl(int handle) : fd_(handle), stop_(true) {
  errorText_[0] = '\0';
  statusText_[0] = '\0';
  const int flags = fcntl(fd_, F_GETFL, 0);
  if (flags >= 0) fcntl(fd_, F_SETFL, flags | O_NONBLOCK);
  // Each request/reply exchange goes out at once, not after Nagle's wait.
  const int one = 1;
  setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
}

TcpSocketImpl::~TcpSocketImpl() {
  stopThread();
  if (thread_.joinable()) thread_.detach();  // deleted from its own callback
  shutdown(fd_, SHUT_WR);
  close(fd_);
}

bool TcpSocketImpl::waitWritable(std::chrono::steady_clock::time_point deadline) {
  for (;;) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
    if (left <= 0) return false;
    pollfd p{fd_, POLLOUT, 0};
    const int r = poll(&p, 1, static_cast<int>(left));
    if (r < 0 && errno == EINTR) continue;
    return r > 0;
  }
}

bool TcpSocketImpl::Send(const void* bytes, int32_t count, char* errorText, int32_t size) {
  const auto* p = static_cast<const uint8_t*>(bytes);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kTcpSendDeadlineMs);
  int32_t sent = 0;
  int err = count < 0 ? EINVAL : 0;
  while (err == 0 && sent < count) {
    const ssize_t n = send(fd_, p + sent, static_cast<size_t>(count - sent), MSG_NOSIGNAL);
    if (n > 0) {
      sent += static_cast<int32_t>(n);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      if (!waitWritable(deadline)) err = ETIMEDOUT;
    } else {
      err = n < 0 ? errno : EPIPE;
    }
  }
  if (err == 0) return true;
  std::snprintf(errorText, static_cast<size_t>(size), "Send failed with error %d\n", err);
  return false;
}

void TcpSocketImpl::Listen(RecieveBuffer* buffer, TcpReceiver* receiver) {
  std::lock_guard<std::recursive_mutex> g(control_);
  buffer->Reset();
  buffer_ = buffer;
  if (receiver == receiver_ && running_) return;
  stopThread();
  receiver_ = receiver;
  startThread(receiver);
}

void TcpSocketImpl::Close() {
  if (onReceiveThread()) {
    // An owner closing inside a callback: only signal; the thread ends at
    // its next wait.
    stopping_ = true;
    stop_.Set();
    return;
  }
  std::lock_guard<std::recursive_mutex> g(control_);
  stopThread();
  receiver_ = nullptr;
}

int32_t TcpSocketImpl::Receive(RecieveBuffer* buffer, int32_t timeoutMs, const char** outText) {
  std::lock_guard<std::recursive_mutex> g(control_);
  *outText = statusText_;
  statusText_[0] = '\0';
  Listen(buffer, &wait_);
  wait_.Arm();
  if (!wait_.WaitDone(timeoutMs)) {
    wait_.Disarm();
    std::snprintf(statusText_, sizeof statusText_, "Time-out");
    Close();
    return kTcpTimeOut;
  }
  int32_t code = 0;
  if (wait_.Outcome(code, statusText_, sizeof statusText_)) Close();
  if (code != 0) return code;
  if (buffer->IsComplete()) {
    statusText_[0] = '\0';
    return kTcpFrameComplete;
  }
  std::snprintf(statusText_, sizeof statusText_, "Connection Closed");
  return kTcpConnectionClosed;
}

void TcpSocketImpl::startThread(TcpReceiver* receiver) {
  // A thread still joinable here was asked to stop from inside itself.
  if (receiver == nullptr || thread_.joinable()) return;
  stop_.Reset();
  stopping_ = false;
  running_ = true;
  thread_ = std::thread([this, receiver] { run(receiver); });
}

// Signals the thread and waits for it; from the thread itself (an owner
// closing inside a callback) only signals: the thread ends at its next wait.
void TcpSocketImpl::stopThread() {
  if (!thread_.joinable()) return;
  stopping_ = true;
  stop_.Set();
  if (onReceiveThread()) return;
  thread_.join();
  threadId_ = std::thread::id();
  stop_.Reset();
  stopping_ = false;
}

void TcpSocketImpl::run(TcpReceiver* receiver) {
  threadId_ = std::this_thread::get_id();
  while (receiver->ReadyToReceive(stop_) && readOnce(receiver)) {
  }
  running_ = false;
}

void TcpSocketImpl::fail(TcpReceiver* receiver, int32_t code) {
  receiver->ReceiveError(code, errorText_);
  receiver->Closed();
}

// One read of at most the bytes the frame still wants; false ends the thread.
bool TcpSocketImpl::readOnce(TcpReceiver* receiver) {
  RecieveBuffer* b = buffer_;
  const int32_t want = b->BytesWanted();
  if (want <= 0) {
    receiver->Closed();
    return false;
  }
  // Data that is already there is taken without waiting; the wait is
  // entered only when the socket has nothing.
  bool waited = false;
  for (;;) {
    int r = 1;
    pollfd p[2] = {{stop_.Fd(), POLLIN, 0}, {fd_, POLLIN, 0}};
    if (waited) {
      r = poll(p, 2, -1);
      if (r < 0 && errno == EINTR) continue;
    }
    if (stopping_ || (r > 0 && (p[0].revents & POLLIN))) {
      std::snprintf(errorText_, sizeof errorText_, "waitresult == WAIT_OBJECT_0");
      fail(receiver, kTcpConnectionReset);
      return false;
    }
    waited = true;
    ssize_t n = r < 0 ? -1 : recv(fd_, b->WritePosition(), static_cast<size_t>(want), 0);
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) continue;
    if (n < 0) {
      const int err = errno;
      char sys[200];
      tcpErrorText(err, sys, sizeof sys);
      std::snprintf(errorText_, sizeof errorText_, "WSARecv Error(%d):%s", err, sys);
      fail(receiver, err == ECONNRESET ? kTcpConnectionReset : kTcpReceiveError);
      return false;
    }
    if (n == 0) {
      receiver->Closed();
      return false;
    }
    if (!b->Add(static_cast<int32_t>(n))) {
      std::snprintf(errorText_, sizeof errorText_, "Receive Data error(%s)", b->GetErrorText());
      fail(receiver, kTcpReceiveError);
      return false;
    }
    if (b->IsComplete()) receiver->FrameReceived();
    return true;
  }
}

}  // namespace

TcpSocket* newTcpSocket(int handle) {
  auto* s = new (std::nothrow) TcpSocketImpl(handle);
  if (s == nullptr) {
    close(handle);
    return nullptr;
  }
  if (!s->IsValid()) {
    delete s;  // closes the handle
    return nullptr;
  }
  return s;
}
