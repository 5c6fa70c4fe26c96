#include "qvtoolslib/tcpsocket.h"

#include <fcntl.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <sys/uio.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <thread>
#include <utility>

#include "platform/barriers.h"
#include "qvtoolslib/textutil.h"
#include "tools_src/readingturn.h"

namespace {

using SteadyClock = std::chrono::steady_clock;

// Room for the bytes a read brings past the frame in progress: a header's
// read takes a small frame's body along.
constexpr size_t kTcpStashSize = 8192;
// How long a parked receive thread waits before it looks whether callers
// still read for it; a late frame waits at most this long (or until the
// next caller holds reading).
constexpr int kParkedLookMs = 50;
// The rest of a frame whose first bytes came is usually on its way (its
// sender readies the rest as it sends): the reader tries reads that do not
// block for up to this long before it waits in the kernel, but only when
// the rest of the frame before came that soon. A spinning reader keeps a
// core that its sender may need: where the two share one core (a busy
// thread holding the other), the sender sends the rest only once the
// reader gave up, the rest comes late, and the next reader waits in the
// kernel at once.
constexpr auto kRestOfFrameLook = std::chrono::microseconds(20);

// What one read made of the socket.
enum class ReadStep { kData, kAgain, kPeerClosed, kFailed };

// What the receive thread does once it waited: read, ask its receiver
// again first, or end.
enum class ThreadStep { kRead, kAskAgain, kEnd };

// What a read handed on that the next one follows: nothing (a read that
// found nothing), a frame's progress, or a whole frame; otherwise the
// status that ended reception.
constexpr int32_t kTcpProgress = -1;

using Reader = ReadingTurn::Reader;

class TcpSocketImpl : public TcpSocket {
 public:
  explicit TcpSocketImpl(int handle);
  ~TcpSocketImpl() override;
  bool IsValid() const { return stop_.IsValid(); }

  bool Send(const void* bytes, int32_t count, char* errorText, int32_t size) override;
  bool SendFrame(const void* header, int32_t headerCount, const void* body, int32_t bodyCount, char* errorText,
                 int32_t size) override;
  void Listen(RecieveBuffer* buffer, TcpReceiver* receiver) override;
  void Close() override;
  int32_t Receive(RecieveBuffer* buffer, int32_t timeoutMs, const char** outText) override;
  bool HoldReading() override;
  int32_t PumpFrame(int32_t timeoutMs) override;
  void ReleaseReading() override;

 private:
  bool sendParts(iovec* parts, int count, char* errorText, int32_t size);
  bool waitWritable(SteadyClock::time_point deadline);
  int32_t receiveHere(RecieveBuffer* b, int32_t timeoutMs);
  int waitReadable(SteadyClock::time_point deadline, bool limited);
  bool lookAgain();
  ReadStep readStep(RecieveBuffer* b, int32_t want, int flags, int32_t& code);
  ReadStep readSocket(RecieveBuffer* b, int32_t want, int flags, int32_t& code);
  bool keepAhead(const uint8_t* bytes, int32_t count);
  bool setReadTimeout(int32_t ms);
  int32_t readError(int err);

  void startThread(TcpReceiver* receiver);
  bool onReceiveThread() const { return threadId_.load() == std::this_thread::get_id(); }
  void stopThread();
  void run(TcpReceiver* receiver);
  bool readOnce(TcpReceiver* receiver);
  ThreadStep awaitTurn(int& waitError);
  bool parkedLook();
  bool mustWait() const { return stashEnd_ == stashStart_ && drained_; }
  int32_t threadRead(TcpReceiver* receiver, int waitError);
  void fail(TcpReceiver* receiver, int32_t code);
  // With the turn: what a read made of the socket handed on to the
  // receiver (the frame, its progress, or the end told, which ends the
  // turn). kTcpTimeOut for a read that found nothing.
  int32_t deliver(TcpReceiver* receiver, RecieveBuffer* b, ReadStep step, int32_t code);
  // With the caller's turn: one read for the receiver's frame and what
  // follows from it. flags: the read's.
  int32_t pumpStep(int32_t flags);

  // Composed by whichever side reads: the receive thread, or the caller
  // of Receive while no thread runs.
  char errorText_[1024];
  int fd_;
  std::atomic<RecieveBuffer*> buffer_{nullptr};
  TcpReceiver* receiver_ = nullptr;
  SockEvent stop_;
  std::atomic<bool> stopping_{false};  // mirrors stop_ without a system call
  char statusText_[kTcpTextSize];
  std::thread thread_;
  std::atomic<std::thread::id> threadId_{};  // set by the thread itself
  std::atomic<bool> running_{false};
  std::recursive_mutex control_;
  // Whoever reads the socket for the receiver holds the turn: the receive
  // thread for each read, or a caller from HoldReading to ReleaseReading.
  // The read state below belongs to the holder.
  ReadingTurn turn_;
  // The thread's own: it found a caller reading in its stead and left the
  // socket's data to callers. It wakes only for a stop or the end of the
  // connection, so a caller's reply wakes no second thread and the caller
  // gives reading back without waking it. Each caller takes what came
  // before its exchange itself (HoldReading).
  bool parked_ = false;
  // The last read took fewer bytes than it had room for: the socket was
  // empty after it, and the next read waits first rather than find nothing.
  bool drained_ = false;
  // The last read left a frame begun but not whole.
  bool partial_ = false;
  // Reads found nothing of a begun frame's rest since lookStart_.
  bool looking_ = false;
  SteadyClock::time_point lookStart_;
  // The rest of the frame looked for last came within kRestOfFrameLook.
  bool restCameSoon_ = true;
  int32_t readTimeoutMs_ = -1;  // the socket's receive time-out; -1: none
  // Bytes read past the frame in progress, still to be handed on: in the
  // socket's own room, or in a larger block once a read-ahead left more.
  uint8_t stashRoom_[kTcpStashSize];
  std::unique_ptr<uint8_t[]> bigStash_;
  uint8_t* stash_ = stashRoom_;
  int32_t stashSize_ = kTcpStashSize;
  int32_t stashStart_ = 0;
  int32_t stashEnd_ = 0;
};

TcpSocketImpl::TcpSocketImpl(int handle) : fd_(handle), stop_(true) {
  errorText_[0] = '\0';
  statusText_[0] = '\0';
  // A blocking handle: the waiting caller's first read blocks; every other
  // read and every send asks not to.
  const int flags = fcntl(fd_, F_GETFL, 0);
  if (flags >= 0 && (flags & O_NONBLOCK) != 0) fcntl(fd_, F_SETFL, flags & ~O_NONBLOCK);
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

bool TcpSocketImpl::waitWritable(SteadyClock::time_point deadline) {
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - SteadyClock::now()).count();
    if (left <= 0) return false;
    pollfd p{fd_, POLLOUT, 0};
    const int r = poll(&p, 1, static_cast<int>(left));
    if (r < 0 && errno == EINTR) continue;
    return r > 0;
  }
}

bool TcpSocketImpl::Send(const void* bytes, int32_t count, char* errorText, int32_t size) {
  iovec part{const_cast<void*>(bytes), count < 0 ? 0 : static_cast<size_t>(count)};
  if (count >= 0) return sendParts(&part, 1, errorText, size);
  std::snprintf(errorText, static_cast<size_t>(size), "Send failed with error %d\n", EINVAL);
  return false;
}

bool TcpSocketImpl::SendFrame(const void* header, int32_t headerCount, const void* body, int32_t bodyCount,
                              char* errorText, int32_t size) {
  if (headerCount < 0 || bodyCount < 0) {
    std::snprintf(errorText, static_cast<size_t>(size), "Send failed with error %d\n", EINVAL);
    return false;
  }
  iovec parts[2] = {{const_cast<void*>(header), static_cast<size_t>(headerCount)},
                    {const_cast<void*>(body), static_cast<size_t>(bodyCount)}};
  return sendParts(parts, 2, errorText, size);
}

// Sends every byte of the parts, waiting for the peer up to the send
// deadline; the parts are advanced past what went out.
bool TcpSocketImpl::sendParts(iovec* parts, int count, char* errorText, int32_t size) {
  const auto deadline = SteadyClock::now() + std::chrono::milliseconds(kTcpSendDeadlineMs);
  int err = 0;
  for (;;) {
    while (count > 0 && parts->iov_len == 0) {
      ++parts;
      --count;
    }
    if (count == 0 || err != 0) break;
    msghdr m{};
    m.msg_iov = parts;
    m.msg_iovlen = static_cast<size_t>(count);
    ssize_t n = sendmsg(fd_, &m, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n > 0) {
      for (; n > 0; ++parts, --count) {
        const size_t step = static_cast<size_t>(n) < parts->iov_len ? static_cast<size_t>(n) : parts->iov_len;
        parts->iov_base = static_cast<uint8_t*>(parts->iov_base) + step;
        parts->iov_len -= step;
        n -= static_cast<ssize_t>(step);
        if (parts->iov_len > 0) break;
      }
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
  partial_ = looking_ = false;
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

// The caller reads for itself; the lock keeps a Listen from another thread
// out until it is done, so the socket never has two readers.
int32_t TcpSocketImpl::Receive(RecieveBuffer* buffer, int32_t timeoutMs, const char** outText) {
  std::lock_guard<std::recursive_mutex> g(control_);
  *outText = statusText_;
  statusText_[0] = '\0';
  stopThread();
  receiver_ = nullptr;
  buffer->Reset();
  buffer_ = buffer;
  partial_ = looking_ = false;
  return receiveHere(buffer, timeoutMs);
}

// Waits until the socket has something to read: 1, or 0 on time-out, or
// -1 with errno when the wait itself fails.
int TcpSocketImpl::waitReadable(SteadyClock::time_point deadline, bool limited) {
  for (;;) {
    int ms = -1;
    if (limited) {
      const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - SteadyClock::now()).count();
      ms = left > 0 ? static_cast<int>(left) : 0;
    }
    pollfd p{fd_, POLLIN, 0};
    const int r = poll(&p, 1, ms);
    if (r < 0 && errno == EINTR) continue;
    return r > 0 ? 1 : r;  // a socket error shows in the read that follows
  }
}

// Reads one frame on the caller's thread. A reply is seldom there the
// moment its request has left, so the first read of the socket blocks,
// bounded by the socket's receive time-out; the rest of a frame usually is
// there, so later reads do not block, and the wait, for what is left of the
// time, comes only when they find nothing.
int32_t TcpSocketImpl::receiveHere(RecieveBuffer* b, int32_t timeoutMs) {
  const bool limited = timeoutMs >= 0;
  const auto deadline = SteadyClock::now() + std::chrono::milliseconds(limited ? timeoutMs : 0);
  int flags = timeoutMs != 0 && setReadTimeout(timeoutMs) ? 0 : MSG_DONTWAIT;
  bool wait = false;
  for (;;) {
    const int32_t want = b->BytesWanted();
    if (want <= 0) break;
    const int ready = wait ? waitReadable(deadline, limited) : 1;
    if (ready == 0) {
      std::snprintf(statusText_, sizeof statusText_, "Time-out");
      return kTcpTimeOut;
    }
    int32_t code = 0;
    ReadStep step = ReadStep::kFailed;
    if (ready < 0) {
      code = readError(errno);
    } else {
      step = readStep(b, want, flags, code);
    }
    flags = MSG_DONTWAIT;
    if (step == ReadStep::kPeerClosed) break;
    if (step == ReadStep::kFailed) {
      copyString(statusText_, errorText_, sizeof statusText_);
      return code;
    }
    if (b->IsComplete()) return kTcpFrameComplete;
    wait = step == ReadStep::kAgain;
  }
  if (b->IsComplete()) return kTcpFrameComplete;
  std::snprintf(statusText_, sizeof statusText_, "Connection Closed");
  return kTcpConnectionClosed;
}

// Bounds a blocking read by ms (negative: without limit); set only when it
// changes, since callers mostly wait with one time-out.
bool TcpSocketImpl::setReadTimeout(int32_t ms) {
  if (ms < 0) ms = -1;
  if (ms == readTimeoutMs_) return true;
  timeval t{};
  if (ms > 0) {
    t.tv_sec = ms / 1000;
    t.tv_usec = (ms % 1000) * 1000;
  }
  if (setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &t, sizeof t) != 0) return false;
  readTimeoutMs_ = ms;
  return true;
}

// One read for the buffer: at most want bytes go into it. Bytes that came
// along past them are kept in the stash and go to the buffer before the
// socket is read again, so a small frame costs one read and the buffer never
// holds bytes of the next frame. A failure leaves its text in errorText_
// and its status in code.
ReadStep TcpSocketImpl::readStep(RecieveBuffer* b, int32_t want, int flags, int32_t& code) {
  int32_t n = stashEnd_ - stashStart_;
  if (n <= 0) return readSocket(b, want, flags, code);
  if (n > want) n = want;
  std::memcpy(b->WritePosition(), stash_ + stashStart_, static_cast<size_t>(n));
  stashStart_ += n;
  if (b->Add(n)) return ReadStep::kData;
  std::snprintf(errorText_, sizeof errorText_, "Receive Data error(%.1000s)", b->GetErrorText());
  code = kTcpReceiveError;
  return ReadStep::kFailed;
}

// Reads the socket into the wanted bytes, the buffer's read-ahead room
// right after them, then the stash. What the frame keeps of the read-ahead
// is added where it lies; the rest goes to the front of the stash before
// the buffer sees the wanted bytes.
ReadStep TcpSocketImpl::readSocket(RecieveBuffer* b, int32_t want, int flags, int32_t& code) {
  uint8_t* const at = b->WritePosition();
  const int32_t room = b->ReadAheadRoom();
  iovec parts[3] = {{at, static_cast<size_t>(want)},
                    {at + want, static_cast<size_t>(room)},
                    {stash_, static_cast<size_t>(kTcpStashSize)}};
  msghdr m{};
  m.msg_iov = parts;
  m.msg_iovlen = 3;
  const ssize_t got = recvmsg(fd_, &m, flags);
  drained_ = got < static_cast<ssize_t>(static_cast<size_t>(want) + static_cast<size_t>(room) + kTcpStashSize);
  if (got > 0 && looking_) {
    looking_ = false;
    restCameSoon_ = SteadyClock::now() - lookStart_ < kRestOfFrameLook;
  }
  if (got == 0) return ReadStep::kPeerClosed;
  if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) return ReadStep::kAgain;
  if (got < 0) {
    code = readError(errno);
    return ReadStep::kFailed;
  }
  const int32_t n = got > want ? want : static_cast<int32_t>(got);
  const int32_t past = static_cast<int32_t>(got) - n;
  const int32_t ahead = past < room ? past : room;
  stashStart_ = 0;
  stashEnd_ = past - ahead;
  const int32_t kept = ahead > 0 ? b->AheadKept(n, ahead) : 0;
  if (ahead > kept && !keepAhead(at + want + kept, ahead - kept)) {
    code = readError(ENOMEM);
    return ReadStep::kFailed;
  }
  if (b->Add(n) && (kept == 0 || b->Add(kept))) return ReadStep::kData;
  std::snprintf(errorText_, sizeof errorText_, "Receive Data error(%.1000s)", b->GetErrorText());
  code = kTcpReceiveError;
  return ReadStep::kFailed;
}

// Puts count read-ahead bytes in front of what the stash holds, growing the
// stash when they do not fit.
bool TcpSocketImpl::keepAhead(const uint8_t* bytes, int32_t count) {
  const int32_t held = stashEnd_ - stashStart_;
  if (count + held > stashSize_) {
    std::unique_ptr<uint8_t[]> grown(new (std::nothrow) uint8_t[static_cast<size_t>(count + held)]);
    if (!grown) return false;
    std::memcpy(grown.get() + count, stash_ + stashStart_, static_cast<size_t>(held));
    bigStash_ = std::move(grown);
    stash_ = bigStash_.get();
    stashSize_ = count + held;
  } else {
    std::memmove(stash_ + count, stash_ + stashStart_, static_cast<size_t>(held));
  }
  std::memcpy(stash_, bytes, static_cast<size_t>(count));
  stashStart_ = 0;
  stashEnd_ = count + held;
  return true;
}

// Whether the next read of a begun frame may come without a wait: the
// read itself looks whether more bytes came (a look and then a read would
// cost two system calls). The first look comes at once (the rest may have
// come while the receiver worked on the bytes before); the next ones, a
// pause apart, only while the rest came soon the time before, until
// kRestOfFrameLook has passed since the first found nothing or the socket
// is stopped. A read that brings bytes ends the look.
bool TcpSocketImpl::lookAgain() {
  if (!partial_ || stopping_) return false;
  const auto now = SteadyClock::now();
  if (!looking_) {
    looking_ = true;
    lookStart_ = now;
    return true;
  }
  if (!restCameSoon_ || now - lookStart_ >= kRestOfFrameLook) return false;
  for (int i = 0; i < 32; ++i) platform::cpuRelax();
  return true;
}

// Composes the text of a failed read or wait; the status it gives.
int32_t TcpSocketImpl::readError(int err) {
  char sys[200];
  tcpErrorText(err, sys, sizeof sys);
  std::snprintf(errorText_, sizeof errorText_, "WSARecv Error(%d):%s", err, sys);
  return err == ECONNRESET ? kTcpConnectionReset : kTcpReceiveError;
}

void TcpSocketImpl::startThread(TcpReceiver* receiver) {
  // A thread still joinable here was asked to stop from inside itself.
  if (receiver == nullptr || thread_.joinable()) return;
  turn_.Restart();
  parked_ = false;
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

// Waits for the turn, reads, hands on; false ends the thread.
bool TcpSocketImpl::readOnce(TcpReceiver* receiver) {
  int waitError = 0;
  switch (awaitTurn(waitError)) {
    case ThreadStep::kAskAgain: return true;
    case ThreadStep::kEnd: return false;
    case ThreadStep::kRead: break;
  }
  const int32_t status = threadRead(receiver, waitError);
  turn_.HandOn();
  return status == kTcpProgress || status == kTcpTimeOut || status == kTcpFrameComplete;
}

// Takes the turn for a read once there is something to read. Data that is
// already there (kept, or in the socket after a read that filled its room)
// is taken without waiting. Otherwise the turn is handed on for the wait,
// so that a caller may read in the thread's stead; a caller found reading
// parks the thread instead of making it wait. A turn back from callers
// first asks the receiver again (their frames may have changed its mind).
ThreadStep TcpSocketImpl::awaitTurn(int& waitError) {
  bool waitForData = false;
  for (;;) {
    bool waitForCaller = false;
    if (parked_) {
      waitForCaller = parkedLook();
    } else if (waitForData) {
      pollfd p[2] = {{stop_.Fd(), POLLIN, 0}, {fd_, POLLIN, 0}};
      if (poll(p, 2, -1) < 0 && errno != EINTR) waitError = errno;
    }
    switch (turn_.TakeForThread(waitForCaller)) {
      case Reader::kCaller: parked_ = true; return ThreadStep::kAskAgain;
      case Reader::kEnded: return ThreadStep::kEnd;
      case Reader::kParked:
        parked_ = false;
        turn_.HandOn();
        return ThreadStep::kAskAgain;
      case Reader::kThread: break;
    }
    // Once the wait is over, the read looks what it brought.
    if (waitForData || stopping_ || buffer_.load()->BytesWanted() <= 0 || !mustWait() || lookAgain()) {
      return ThreadStep::kRead;
    }
    turn_.HandOn();
    waitForData = true;
  }
}

// Parked, the thread waits for a stop or the end of the connection (not for
// data), and looks now and then whether callers still read. True when a
// stop or the end came: the thread then waits for the caller to finish.
bool TcpSocketImpl::parkedLook() {
  pollfd p[2] = {{stop_.Fd(), POLLIN, 0}, {fd_, POLLRDHUP, 0}};
  return poll(p, 2, kParkedLookMs) > 0;
}

// With the thread's turn: one read of at most the bytes the frame still
// wants, or the stop or the failed wait told.
int32_t TcpSocketImpl::threadRead(TcpReceiver* receiver, int waitError) {
  RecieveBuffer* b = buffer_;
  const int32_t want = b->BytesWanted();
  int32_t code = 0;
  ReadStep step = ReadStep::kFailed;
  if (want <= 0) {
    step = ReadStep::kPeerClosed;
  } else if (stopping_) {
    std::snprintf(errorText_, sizeof errorText_, "waitresult == WAIT_OBJECT_0");
    code = kTcpConnectionReset;
  } else if (waitError != 0) {
    code = readError(waitError);
  } else {
    step = readStep(b, want, MSG_DONTWAIT, code);
  }
  return deliver(receiver, b, step, code);
}

int32_t TcpSocketImpl::deliver(TcpReceiver* receiver, RecieveBuffer* b, ReadStep step, int32_t code) {
  switch (step) {
    case ReadStep::kAgain: return kTcpTimeOut;
    case ReadStep::kPeerClosed:
      receiver->Closed();
      turn_.End();
      return kTcpConnectionClosed;
    case ReadStep::kFailed:
      fail(receiver, code);
      turn_.End();
      return code;
    case ReadStep::kData: break;
  }
  partial_ = !b->IsComplete();
  if (partial_) {
    receiver->FrameProgress();
    return kTcpProgress;
  }
  receiver->FrameReceived();
  return kTcpFrameComplete;
}

// The thread is never waited for here while the caller holds the control
// lock, only its current read: the thread takes no control lock.
bool TcpSocketImpl::HoldReading() {
  std::lock_guard<std::recursive_mutex> g(control_);
  if (!running_ || receiver_ == nullptr || onReceiveThread()) return false;
  const Reader found = turn_.TakeForCaller();
  if (found == Reader::kCaller) return false;  // another caller reads
  if (found == Reader::kEnded) return true;    // the pump answers that reception ended
  // What came before the caller's request (a late reply, say) goes to the
  // receiver now, as the thread would have handed it on: the frames kept
  // from an earlier read, then what the socket holds, until it is empty. A
  // parked thread has left the socket alone since the last caller, and one
  // that was about to read yields to the caller.
  for (;;) {
    const int32_t status = pumpStep(MSG_DONTWAIT);
    if (status != kTcpFrameComplete && status != kTcpProgress) break;
  }
  return true;
}

int32_t TcpSocketImpl::pumpStep(int32_t flags) {
  RecieveBuffer* b = buffer_;
  const int32_t want = b->BytesWanted();
  int32_t code = 0;
  const ReadStep step = want <= 0 ? ReadStep::kPeerClosed : readStep(b, want, flags, code);
  return deliver(receiver_, b, step, code);
}

// As receiveHere: the first read blocks, bounded by the socket's receive
// time-out; the rest of a frame is read without blocking, with a wait for
// what is left of the time once a read found or left the socket empty (a
// frame begun is first looked for without sleeping: lookAgain).
int32_t TcpSocketImpl::PumpFrame(int32_t timeoutMs) {
  const Reader reader = turn_.Now();
  if (reader == Reader::kEnded) return kTcpConnectionClosed;
  if (reader != Reader::kCaller) return kTcpReceiveError;
  const bool limited = timeoutMs >= 0;
  const auto deadline = SteadyClock::now() + std::chrono::milliseconds(limited ? timeoutMs : 0);
  int flags = timeoutMs != 0 && setReadTimeout(timeoutMs) ? 0 : MSG_DONTWAIT;
  bool wait = false;
  for (;;) {
    if (wait && !lookAgain()) {
      const int ready = waitReadable(deadline, limited);
      if (ready == 0) return kTcpTimeOut;
      if (ready < 0) {
        const int32_t code = readError(errno);
        fail(receiver_, code);
        turn_.End();
        return code;
      }
    }
    const int32_t status = pumpStep(flags);
    flags = MSG_DONTWAIT;
    if (status == kTcpProgress) {
      // A read that left the socket empty: the next one would find nothing.
      wait = mustWait();
    } else if (status == kTcpTimeOut) {
      wait = true;
    } else {
      return status;
    }
  }
}

void TcpSocketImpl::ReleaseReading() { turn_.GiveBack(); }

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
