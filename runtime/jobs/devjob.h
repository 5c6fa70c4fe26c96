// The skeleton of a device job (program upload, firmware flashing) run
// inside a comm's scanner cycle: the job's device, its page and pages, a
// cancel request, its progress monitor and the one report of its end. Each
// job adds only its own start checks and its steps.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>

#include "model/asyncprogress.h"
#include "model/controllerrt.h"

class qvNet;

// The outcome of one step of a job.
enum class JobStep {
  kGoOn,   // a page went; the cycle may step again
  kPause,  // no further step in this cycle (20 pages sent, or a step to try again)
  kEnded,  // no job, or the job just ended and its monitor was told
};

// At most this many pages go in one scanner cycle.
constexpr int kJobPagesPerCycle = 20;

class DeviceJob {
 public:
  virtual ~DeviceJob() = default;

  // One step of the job; its end reaches the monitor once. A cancelled job
  // ends with "Cancelled" instead of stepping.
  JobStep Step(qvNet* net);
  // The job ends with "Cancelled" at its next step.
  void Cancel() { cancel_ = true; }
  bool CancelPending() const { return cancel_; }

  bool Running() const { return running_; }
  int32_t Address() const { return address_; }
  int32_t PageIndex() const { return page_; }
  int32_t PageCount() const { return pages_; }

 protected:
  // Under mutex_, after the job's own state is set: page 0, no cancel (one
  // of an earlier job must not end this one), running. Answers success.
  RTStatus begin(int32_t address, int32_t pages, AsyncProgressMonitor* monitor, int32_t& pageCount);
  // The job's step at PageIndex(), under mutex_, the job running and not
  // cancelled.
  virtual JobStep stepPage(qvNet* net) = 0;
  // The page went: the next one, its progress, and a pause after every
  // kJobPagesPerCycle pages.
  JobStep advance();
  // Not running any more; the monitor hears the error text at the current
  // page, or the completion when the text is null.
  JobStep end(const char* text);

  std::mutex mutex_;  // Start against Step

 private:
  std::atomic<bool> running_{false};
  std::atomic<bool> cancel_{false};
  std::atomic<int32_t> address_{0};
  std::atomic<int32_t> page_{0};
  std::atomic<int32_t> pages_{0};
  AsyncProgressMonitor* monitor_ = nullptr;
};
