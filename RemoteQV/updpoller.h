// Waits until a network-controller server answers: a thread "UPDPoller"
// that, every 500 ms while someone waits, pings the server straight over
// UDP (expecting the name "Linkar") or, through the cloud relay, asks its
// status every fifth cycle.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "RemoteQV/linkarintf.h"
#include "qvtoolslib/countedptr.h"
#include "qvtoolslib/locks.h"
#include "qvtoolslib/threads.h"

inline constexpr int32_t kUPDPollerPeriodMs = 500;
inline constexpr int32_t kUPDPollerWaitMs = 30000;

class UPDPoller : public CThread {
 public:
  // Starts the thread.
  UPDPoller(const char* host, int32_t port, const char* cloudName, bool cloud);
  ~UPDPoller() override;

  // Called from another thread: true when the server answered within
  // waitMs.
  bool WaitForServer(int32_t waitMs = kUPDPollerWaitMs);

  bool Step() override;

 private:
  bool answered();

  char host_[256] = {};
  int32_t port_ = 0;
  char cloudName_[256] = {};
  bool cloud_ = false;
  std::unique_ptr<LinkarIntf> intf_;  // cloud mode
  CountedPtr<EventFlag> event_;
  std::atomic<bool> waiting_{false};
  int32_t counter_ = 0;
};
