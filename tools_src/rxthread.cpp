#include "tools_src/rxthread.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <ctime>
#include <cstdio>
#include <cstring>

namespace {
// The event mask reported for a line error (the driver's error event).
constexpr unsigned kLineErrorMask = 0x80;
}  // namespace

RxThread::RxThread() : wakeFd_(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {}

RxThread::~RxThread() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    quit_ = true;
  }
  changed_.notify_all();
  uint64_t one = 1;
  if (wakeFd_ >= 0 && write(wakeFd_, &one, sizeof one) < 0) {
    // The counter is already set: the thread wakes anyway.
  }
  SetStopTimeOut(-1);  // a burst ends at once on the wake-up
  Stop();
  if (fd_ >= 0) close(fd_);
  if (wakeFd_ >= 0) close(wakeFd_);
}

bool RxThread::Start(int waitMs) {
  if (wakeFd_ < 0) return false;
  if (!CThread::Start("RxThread", 0)) return false;
  std::unique_lock<std::mutex> lock(mutex_);
  return changed_.wait_for(lock, std::chrono::milliseconds(waitMs), [this] { return idle_; });
}

void RxThread::Arm(int fd, CommSink* sink, int readSize, int gapMs, int frameEndUs) {
  int dup = fcntl(fd, F_DUPFD_CLOEXEC, 0);
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (fd_ >= 0) close(fd_);
    fd_ = dup;
    sink_ = sink;
    readSize_ = readSize < 1 ? kDefaultReadSize : (readSize > kBufferSize ? kBufferSize : readSize);
    gapMs_ = gapMs;
    frameEndUs_ = frameEndUs;
    stopReceive_ = false;
    armed_ = true;
  }
  changed_.notify_all();
}

bool RxThread::StopReceiving(int waitMs) {
  std::unique_lock<std::mutex> lock(mutex_);
  armed_ = false;
  // An arming not picked up yet: its duplicate would keep the line open
  // (and, opened exclusively, refuse the port's next open).
  if (fd_ >= 0) {
    close(fd_);
    fd_ = -1;
  }
  if (std::this_thread::get_id() == worker_) return true;  // from a sink: the burst is over already
  if (idle_) return true;  // waiting for an arming: nothing to stop
  stopReceive_ = true;
  uint64_t one = 1;
  if (write(wakeFd_, &one, sizeof one) < 0) {
    // Already signalled.
  }
  return changed_.wait_for(lock, std::chrono::milliseconds(waitMs), [this] { return idle_; });
}

bool RxThread::Step() {
  int fd = -1;
  CommSink* sink = nullptr;
  int readSize = 0;
  int gapMs = 0;
  int frameEndUs = 0;
  {
    std::unique_lock<std::mutex> lock(mutex_);
    worker_ = std::this_thread::get_id();
    idle_ = true;
    changed_.notify_all();
    changed_.wait(lock, [this] { return armed_ || quit_; });
    if (quit_) return false;
    armed_ = false;
    idle_ = false;
    stopReceive_ = false;
    fd = fd_;
    fd_ = -1;
    sink = sink_;
    readSize = readSize_;
    gapMs = gapMs_;
    frameEndUs = frameEndUs_;
  }
  drainWake();
  {
    // A stop asked between taking the arming and the drain above lost its
    // wake-up to the drain, not its flag: the line must not stay held.
    std::lock_guard<std::mutex> lock(mutex_);
    if (stopReceive_ || quit_) {
      if (fd >= 0) close(fd);
      return !quit_;
    }
  }
  bool goOn = true;
  if (fd < 0) {
    report(sink, "Comm read error:(%s).\n", std::strerror(EBADF));
  } else {
    goOn = burst(fd, sink, readSize, gapMs, frameEndUs);
    close(fd);
  }
  return goOn;
}

void RxThread::drainWake() {
  uint64_t count = 0;
  while (read(wakeFd_, &count, sizeof count) > 0) {
  }
}

RxThread::Wake RxThread::waitReadable(int fd, int64_t timeoutUs, short* events) {
  pollfd p[2] = {{fd, POLLIN, 0}, {wakeFd_, POLLIN, 0}};
  *events = 0;
  // Microseconds: a frame's end at 115200 baud is a third of a millisecond.
  timespec ts{static_cast<time_t>(timeoutUs / 1000000), static_cast<long>(timeoutUs % 1000000) * 1000};
  while (ppoll(p, 2, timeoutUs < 0 ? nullptr : &ts, nullptr) < 0 && errno == EINTR) {
  }
  if (p[1].revents != 0) {
    drainWake();
    std::lock_guard<std::mutex> lock(mutex_);
    if (quit_) return Wake::kQuit;
    if (stopReceive_) return Wake::kStopReceive;
  }
  *events = p[0].revents;
  if ((p[0].revents & POLLIN) == 0 && (p[0].revents & (POLLERR | POLLHUP | POLLNVAL)) != 0) {
    return Wake::kLineError;
  }
  return Wake::kData;
}

bool RxThread::burst(int fd, CommSink* sink, int readSize, int gapMs, int frameEndUs) {
  short events = 0;
  for (;;) {
    Wake w = waitReadable(fd, -1, &events);
    if (w == Wake::kQuit) return false;
    if (w == Wake::kStopReceive) return true;
    if (w == Wake::kLineError) {
      char mask[16];
      std::snprintf(mask, sizeof mask, "%x", kLineErrorMask);
      report(sink, "Comm Line error:(%s).", mask);
      return true;
    }
    if ((events & POLLIN) != 0) break;
  }
  sink->RxStarted();
  return readBurst(fd, sink, readSize, gapMs, frameEndUs);
}

// Reads until the line is silent for the gap (for the frame's end once the
// sink calls the bytes a whole frame) or the read size is reached. A tty in
// raw mode without VMIN returns 0 when nothing is waiting, so only poll
// tells silence, and a hang-up ends the burst after the last bytes.
bool RxThread::readBurst(int fd, CommSink* sink, int readSize, int gapMs, int frameEndUs) {
  int count = 0;
  int readErrno = EIO;
  bool hangup = false;
  int asked = 0;  // the count the sink last judged
  bool whole = false;
  while (count < readSize) {
    ssize_t r = read(fd, buffer_ + count, static_cast<size_t>(readSize - count));
    if (r > 0) {
      count += static_cast<int>(r);
      continue;
    }
    if (r < 0 && errno != EAGAIN && errno != EINTR) {
      readErrno = errno;
      break;
    }
    if (hangup) break;
    if (count != asked) {
      asked = count;
      whole = sink->RxFrameWhole(buffer_, count);
    }
    short events = 0;
    Wake w = waitReadable(fd, whole && frameEndUs > 0 ? frameEndUs : static_cast<int64_t>(gapMs) * 1000, &events);
    if (w == Wake::kQuit) return false;
    if (w == Wake::kStopReceive) return true;
    if ((events & (POLLERR | POLLHUP | POLLNVAL)) != 0) {
      hangup = true;
    } else if ((events & POLLIN) == 0) {
      break;  // silent for the gap
    }
  }
  if (count == 0) {
    report(sink, "Comm read error:(%s).\n", std::strerror(readErrno));
    return true;
  }
  sink->RxData(buffer_, count);
  return true;
}

void RxThread::report(CommSink* sink, const char* format, const char* what) {
  char text[512];
  std::snprintf(text, sizeof text, format, what);
  if (sink != nullptr) sink->RxError(4, text);
}
