// The receive thread of a serial port: idle until armed, then one burst.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

#include "qvtoolslib/commport.h"
#include "qvtoolslib/threads.h"

class RxThread : public CThread {
 public:
  static constexpr int kBufferSize = 2048;
  static constexpr int kDefaultReadSize = 2000;

  RxThread();
  ~RxThread() override;
  RxThread(const RxThread&) = delete;
  RxThread& operator=(const RxThread&) = delete;

  // Starts the thread and waits up to waitMs for it to be idle.
  bool Start(int waitMs);
  // Arms one burst on fd (the thread reads its own duplicate of it); a
  // burst the sink calls whole ends after frameEndUs of silence.
  void Arm(int fd, CommSink* sink, int readSize, int gapMs, int frameEndUs);
  // Ends an armed or running burst; waits up to waitMs for idle.
  bool StopReceiving(int waitMs);

 private:
  enum class Wake { kData, kStopReceive, kQuit, kLineError };

  // One arming: idle until armed, then one burst; false ends the thread.
  bool Step() override;
  // Waits for the first byte; false when the thread ends.
  bool burst(int fd, CommSink* sink, int readSize, int gapMs, int frameEndUs);
  // timeoutUs < 0 waits without end.
  Wake waitReadable(int fd, int64_t timeoutUs, short* events);
  bool readBurst(int fd, CommSink* sink, int readSize, int gapMs, int frameEndUs);
  void report(CommSink* sink, const char* format, const char* what);
  void drainWake();

  std::mutex mutex_;
  std::condition_variable changed_;
  bool armed_ = false;
  bool stopReceive_ = false;
  bool quit_ = false;
  bool idle_ = false;
  int fd_ = -1;
  CommSink* sink_ = nullptr;
  int readSize_ = kDefaultReadSize;
  int gapMs_ = 100;
  int frameEndUs_ = 0;
  int wakeFd_ = -1;  // eventfd that interrupts the thread's waits
  uint8_t buffer_[kBufferSize] = {};
  std::thread::id worker_;
};
