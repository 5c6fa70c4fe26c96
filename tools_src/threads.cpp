#include "qvtoolslib/threads.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <ctime>

#include "qvtoolslib/textutil.h"

// Set by the thread when its loop has finished: from then on it touches the
// object only to drop its own reference.
struct CThread::EndSignal {
  std::mutex m;
  std::condition_variable cv;
  bool ended = false;
};

CThread::CThread()
    : stopEvent_(newEventFlag(false, true)), startedEvent_(newEventFlag(false, true)) {}

CThread::~CThread() {
  Stop();
  std::unique_lock<std::mutex> lk(threadMutex_);
  std::shared_ptr<EndSignal> end = end_;
  bool self = workerId_ == std::this_thread::get_id();
  if (end && !self && !hasEnded(end)) {
    // The stop timed out; the memory of this object cannot go while the
    // thread may still run a step on it.
    lk.unlock();
    std::fprintf(stderr, "CThread: waiting for thread %d to end before deleting it.\n",
                 static_cast<int>(threadId_.load()));
    waitEnd(end, -1);
    lk.lock();
  }
  if (thread_.joinable()) {
    if (self) {
      thread_.detach();
    } else {
      thread_.join();
    }
  }
}

bool CThread::Step() { return false; }

bool CThread::Start(const char*, int, int periodMs, int) {
  period_.store(periodMs);
  std::unique_lock<std::mutex> lk(threadMutex_);
  if (running_.load() != 0) return startAgain();
  if (end_ && workerId_ != std::this_thread::get_id() && !hasEnded(end_)) {
    // The last thread has left its loop and is ending; one that did not
    // stop in time still runs its step, and a second one would run steps
    // beside it.
    std::shared_ptr<EndSignal> end = end_;
    lk.unlock();
    bool ended = waitEnd(end, stopTimeOutMs_.load());
    lk.lock();
    if (!ended) {
      trace(__FILE__, __LINE__, "CThread previous thread has not ended yet.\n");
      return false;
    }
    if (running_.load() != 0) return startAgain();  // started meanwhile by another caller
  }
  // A thread that ended on its own is reaped before the next one starts.
  if (thread_.joinable()) {
    if (workerId_ == std::this_thread::get_id()) {
      thread_.detach();
    } else {
      thread_.join();
    }
  }
  stopEvent_->Reset();
  startedEvent_->Reset();
  running_.store(1);
  refCount_.fetch_add(1);
  auto end = std::make_shared<EndSignal>();
  try {
    thread_ = std::thread(&CThread::run, this, end);
  } catch (...) {
    running_.store(0);
    refCount_.fetch_sub(1);
    return false;
  }
  workerId_ = thread_.get_id();
  end_ = end;
  lk.unlock();
  if (EventFlag::Wait(startedEvent_.get(), 5000) != 0) {
    trace(__FILE__, __LINE__, "CThread time-out waiting for thread to start.\n");
  }
  return true;
}

void CThread::run(CThread* self, std::shared_ptr<EndSignal> end) {
  self->threadId_.store(static_cast<int32_t>(syscall(SYS_gettid)));
  StopWatch watch;
  // The first period passes before the first step; a stop cuts it short.
  EventFlag::Wait(self->stopEvent_.get(), self->period_.load());
  self->startedEvent_->Set();
  while (self->running_.load() != 0) {
    watch.Restart();
    // Written only when set: the flag shares a line with what other
    // threads read often (the first fields of a derived object).
    if (self->startAgain_.load()) self->startAgain_.store(false);
    bool goOn = self->Step();
    if (self->running_.load() == 0 || (!goOn && !self->keepOnAfterFalseStep())) break;
    int32_t elapsed = watch.ElapsedMs(false);
    int32_t period = self->period_.load();
    if (elapsed < period) EventFlag::Wait(self->stopEvent_.get(), period - elapsed);
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(5));
  // The thread's own reference goes first; once the end is signalled an
  // owner may delete the object, so only the last holder touches it after.
  bool last = self->refCount_.fetch_sub(1) == 1;
  {
    std::lock_guard<std::mutex> lk(end->m);
    end->ended = true;
  }
  end->cv.notify_all();
  if (last) delete self;
}

bool CThread::startAgain() {
  startAgain_.store(true);
  return true;
}

bool CThread::keepOnAfterFalseStep() {
  std::lock_guard<std::mutex> lk(threadMutex_);
  if (startAgain_.load() && running_.load() != 0) return true;
  running_.store(0);
  return false;
}

bool CThread::hasEnded(const std::shared_ptr<EndSignal>& end) {
  std::lock_guard<std::mutex> lk(end->m);
  return end->ended;
}

bool CThread::waitEnd(const std::shared_ptr<EndSignal>& end, int ms) {
  std::unique_lock<std::mutex> lk(end->m);
  if (ms < 0) {
    end->cv.wait(lk, [&] { return end->ended; });
    return true;
  }
  return end->cv.wait_for(lk, std::chrono::milliseconds(ms), [&] { return end->ended; });
}

int CThread::Stop() {
  std::unique_lock<std::mutex> lk(threadMutex_);
  std::shared_ptr<EndSignal> end = end_;
  if (!end) return kThreadEnded;
  if (workerId_ == std::this_thread::get_id()) {
    // Stopped from its own step or its own last release: it cannot wait
    // for itself; the loop ends after the step.
    running_.store(0);
    stopEvent_->Set();
    if (thread_.joinable()) thread_.detach();
    return kThreadEnded;
  }
  if (!hasEnded(end)) {
    running_.store(0);
    stopEvent_->Set();
    lk.unlock();
    bool ended = waitEnd(end, stopTimeOutMs_.load());
    lk.lock();
    if (!ended) {
      std::fprintf(stderr, "CThread time-out waiting for end of thread %d: left running.\n",
                   static_cast<int>(threadId_.load()));
      if (thread_.joinable() && end == end_) thread_.detach();
      return kThreadStopTimedOut;
    }
  }
  // Past its end signal the thread touches nothing of this object.
  if (thread_.joinable() && end == end_) thread_.join();
  return kThreadEnded;
}

void CThread::Release() {
  if (refCount_.fetch_sub(1) == 1) delete this;
}

namespace {

constexpr int64_t kNanosPerSecond = 1000000000;

int64_t scaled(int64_t ticks, int64_t factor, int64_t frequency) {
  return static_cast<int64_t>(static_cast<__int128>(ticks) * factor / frequency);
}

}  // namespace

int64_t StopWatch::now() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

StopWatch::StopWatch() : StopWatch(kNanosPerSecond) {}

StopWatch::StopWatch(int64_t frequency) : frequency_(frequency > 0 ? frequency : 0) {
  if (frequency_ != 0) {
    secondsPerCount_ = 1.0 / static_cast<double>(frequency_);
    start_ = now();
  }
}

void StopWatch::Restart() {
  if (frequency_ != 0) start_ = now();
}

int64_t StopWatch::ElapsedTicks(bool restart) {
  if (frequency_ == 0) return 0;
  int64_t t = now();
  int64_t ticks = t - start_;
  if (restart) start_ = t;
  return ticks;
}

double StopWatch::ElapsedSec(bool restart) { return TicksToSec(ElapsedTicks(restart)); }

int32_t StopWatch::ElapsedMs(bool restart) {
  if (frequency_ == 0) return 0;
  return static_cast<int32_t>(scaled(ElapsedTicks(restart), 1000, frequency_));
}

int32_t StopWatch::ElapsedUs(bool restart) {
  if (frequency_ == 0) return 0;
  return static_cast<int32_t>(scaled(ElapsedTicks(restart), 1000000, frequency_));
}

int64_t StopWatch::ElapsedWholeSec(bool restart) {
  if (frequency_ == 0) return 0;
  return ElapsedTicks(restart) / frequency_;
}

int64_t StopWatch::ElapsedMin(bool restart) {
  if (frequency_ == 0) return 0;
  return (ElapsedTicks(restart) / 60) / frequency_;
}

const char* LocalTimeStamp() {
  thread_local char text[32];
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  tm local{};
  localtime_r(&ts.tv_sec, &local);
  std::snprintf(text, sizeof text, "%02d:%02d:%02d.%03d", local.tm_hour, local.tm_min, local.tm_sec,
                static_cast<int>(ts.tv_nsec / 1000000));
  return text;
}
