// DeviceUploadMgr: the program upload job of a comm - a compiled program
// image sent to one device in 64-byte "Program Upload" pages, then an
// identification that must report the image's stamp. The comm starts it,
// calls Step on its scanner thread and keeps the line for the device while
// Running.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

#include "model/asyncprogress.h"
#include "model/controllerrt.h"
#include "model/hwprogbuf.h"
#include "runtime/devjob.h"

class qvNet;

// Page number and count travel as one byte each.
constexpr int32_t kUploadMostPages = 255;

class DeviceUploadMgr {
 public:
  // Copies the image and starts the job at page 0; 101005 (and no job)
  // for an image of more pages than a device can number. The monitor is
  // the caller's and must outlive the job.
  RTStatus Start(int32_t address, HwProgBuf& image, AsyncProgressMonitor* monitor, int32_t& pageCount);
  // One "Program Upload" page, and the identification after the last.
  RTStatus SendPage(qvNet* net, int32_t page);
  RTStatus Finish(qvNet* net);
  // One step of the job; its end reaches the monitor once.
  JobStep Step(qvNet* net);
  // The job ends with "Cancelled" at its next step.
  void Cancel() { cancel_ = true; }
  bool CancelPending() const { return cancel_; }

  bool Running() const { return running_; }
  // True after a job whose device reported the image's stamp.
  bool Accepted() const { return accepted_; }
  int32_t Address() const { return address_; }
  int32_t PageIndex() const { return page_; }
  int32_t PageCount() const { return pages_; }
  uint64_t Stamp() const { return stamp_; }

 private:
  JobStep end(const char* text);

  std::mutex mutex_;  // Start against Step
  std::atomic<bool> running_{false};
  std::atomic<bool> cancel_{false};
  std::atomic<bool> accepted_{false};
  std::atomic<int32_t> address_{0};
  std::atomic<int32_t> page_{0};
  std::atomic<int32_t> pages_{0};
  std::atomic<uint64_t> stamp_{0};
  std::vector<uint8_t> image_;
  AsyncProgressMonitor* monitor_ = nullptr;
};
