// CThread, the base of every worker thread: it runs the derived class's Step
// again and again at a fixed period on a thread of its own and keeps a
// reference count so that the object can outlive its owner until the thread
// has ended. A derived class calls Stop in its own destructor, so that no
// step runs while its members go. StopWatch measures elapsed time for the
// thread loop and others.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>

#include "qvtoolslib/countedptr.h"
#include "qvtoolslib/locks.h"

// Results of CThread::Stop.
constexpr int kThreadEnded = 0;
constexpr int kThreadStopTimedOut = 258;

class CThread {
 public:
  CThread();
  // One period's work; false ends the thread.
  virtual bool Step();
  // Stops a running thread as Stop does. When the thread does not end in
  // time, the destructor goes on waiting: the object's memory cannot be left
  // to a running step.
  virtual ~CThread();
  CThread(const CThread&) = delete;
  CThread& operator=(const CThread&) = delete;

  // name, reserved number and reserved flag are accepted and not used.
  bool Start(const char* name, int reserved, int periodMs, int reservedFlag);
  bool Start(const char* name, int periodMs) { return Start(name, 0, periodMs, 0); }
  // kThreadEnded when the thread ended or none ran; kThreadStopTimedOut when
  // it did not end within the stop time-out. Such a thread is logged and left
  // running detached, kept alive by its own reference.
  int Stop();
  // Drops a reference; the last one deletes the object.
  void Release();

  bool IsRunning() const { return running_.load() != 0; }
  int32_t ThreadId() const { return threadId_.load(); }

 protected:
  // Set by Stop; a step that blocks waits on it too.
  const CountedPtr<EventFlag>& StopEvent() const { return stopEvent_; }
  // How long Stop waits for the thread to end; below 0, until it has.
  void SetStopTimeOut(int ms) { stopTimeOutMs_.store(ms); }

 private:
  struct EndSignal;
  static void run(CThread* self, std::shared_ptr<EndSignal> end);
  // Waits up to ms for the thread behind end to finish.
  static bool waitEnd(const std::shared_ptr<EndSignal>& end, int ms);
  static bool hasEnded(const std::shared_ptr<EndSignal>& end);
  // Start on a running thread: a step under way that returns false does not
  // end it, as the caller was told the thread runs.
  bool startAgain();
  // After a false step: ends the loop unless a Start came during the step.
  bool keepOnAfterFalseStep();

  std::atomic<int32_t> threadId_{0};
  std::atomic<int32_t> period_{0};
  std::atomic<int32_t> running_{0};
  std::atomic<int32_t> refCount_{1};
  std::atomic<int32_t> stopTimeOutMs_{5000};
  std::atomic<bool> startAgain_{false};
  CountedPtr<EventFlag> stopEvent_;
  CountedPtr<EventFlag> startedEvent_;
  // Guards thread_ and end_ against concurrent Start and Stop.
  std::mutex threadMutex_;
  std::thread thread_;
  std::thread::id workerId_;
  std::shared_ptr<EndSignal> end_;
};

class StopWatch {
 public:
  StopWatch();
  void Restart();
  int64_t ElapsedTicks(bool restart = false);
  double ElapsedSec(bool restart = false);
  int32_t ElapsedMs(bool restart = false);
  int32_t ElapsedUs(bool restart = false);
  int64_t ElapsedWholeSec(bool restart = false);
  int64_t ElapsedMin(bool restart = false);
  double TicksToSec(int64_t ticks) const { return static_cast<double>(ticks) * secondsPerCount_; }

 protected:
  // For a counter that is not there: every elapsed operation gives 0.
  explicit StopWatch(int64_t frequency);

 private:
  static int64_t now();
  int64_t start_ = 0;
  int64_t frequency_ = 0;
  double secondsPerCount_ = 0;
};

// The local time of day "%02d:%02d:%02d.%03d", in a buffer of the calling
// thread that its next call overwrites.
const char* LocalTimeStamp();
