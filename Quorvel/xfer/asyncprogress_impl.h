// Forwarders of transfer reports. A runtime keeps the monitor it was handed
// for the whole transfer, while the form that shows the transfer may close
// first; the runtime is therefore handed a forwarder that outlives the form,
// and the form detaches from it when it goes.
#pragma once

#include <cstdint>
#include <mutex>

#include "model/asyncprogress.h"

// Forwards progress, error and complete to its target, when one is set.
// Reports run under the forwarder's lock, so setMonitor returns only after
// a report under way has reached the old target: once cleared, no report
// reaches a form that is about to be destroyed.
class AsyncProgressMonitorImpl : public AsyncProgressMonitor {
 public:
  void progress(int32_t done, int32_t total) override;
  void error(const char* text, int32_t page, int32_t pages) override;
  void complete() override;
  // Replaces the target; null clears it.
  void setMonitor(AsyncProgressMonitor* target);

 protected:
  // Called under the lock after error or complete went through.
  virtual void ended() {}
  std::mutex mutex_;

 private:
  AsyncProgressMonitor* target_ = nullptr;
};

// The workbench's one forwarder for firmware flashing: its target is the
// flashing form while one is open.
extern AsyncProgressMonitorImpl theProgressMonitor;

// A forwarder for one form's transfers, taken from a pool that never frees
// its members: a runtime may still report through it after its form is gone.
// A member is handed out again only when its form returned it and its last
// transfer ended (error or complete went through) or never started.
class JobMonitor : public AsyncProgressMonitorImpl {
 public:
  // The runtime accepted a transfer that reports through this forwarder.
  void jobStarted();
  // The runtime refused it: nothing will report.
  void jobRefused();
  // Whether a started transfer has not reported its end yet.
  bool jobRunning();
  // The form gives its transfer up: the runtime stops at its next check.
  void cancel();
  bool cancelled() override;

 private:
  friend JobMonitor* leaseJobMonitor(AsyncProgressMonitor* target);
  friend void returnJobMonitor(JobMonitor* monitor);
  void ended() override { running_ = false; }
  bool leased_ = false;
  bool running_ = false;
  bool cancelled_ = false;
};

// A free forwarder aimed at target.
JobMonitor* leaseJobMonitor(AsyncProgressMonitor* target);
// Detaches the forwarder (waiting for a report under way) and gives it back.
void returnJobMonitor(JobMonitor* monitor);
// How many forwarders the pool holds (for tests).
int jobMonitorPoolSize();
