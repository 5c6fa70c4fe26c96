// AsyncFlasher: the firmware loader's page writer. It writes the HEX
// reader's pages one after the other through a device's ISP interface on a
// thread of its own and reports through an AsyncProgressMonitor. Between
// pages it waits 10 ms for a stop request; a page that fails is tried again
// 1000 ms later, at most 26 times. Destroying a running writer asks it to
// stop and joins its thread: the last report ("Flash Job Closed") has
// been made when the destructor returns.
#pragma once

#include <cstdint>

class AsyncProgressMonitor;
class DevISPintf;
class HexFileReader;

class AsyncFlasher {
 public:
  virtual ~AsyncFlasher() = default;
  // Keeps the monitor (not owned) and starts the thread.
  virtual bool Start(AsyncProgressMonitor* monitor) = 0;
  // The next page reports "Flashing Aborted" instead of being written.
  virtual void Abort() = 0;
};

constexpr int32_t kFlashStopWaitMs = 10;
constexpr int32_t kFlashPageRetryMs = 1000;
constexpr int32_t kFlashPageAttempts = 26;

// The ISP interface and the reader are not owned and must outlive the
// writer. retryWaitMs: the pause before a failed page is tried again.
AsyncFlasher* newAsyncFlasher(DevISPintf* isp, HexFileReader* reader, int32_t retryWaitMs = kFlashPageRetryMs);
