// DeviceUploadMgr: the program upload job of a comm - a compiled program
// image sent to one device in 64-byte "Program Upload" pages, then an
// identification that must report the image's stamp. The comm starts it,
// calls Step on its scanner thread and keeps the line for the device while
// Running.
#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

#include "model/hwprogbuf.h"
#include "runtime/jobs/devjob.h"

class qvNet;

// Page number and count travel as one byte each.
constexpr int32_t kUploadMostPages = 255;

class DeviceUploadMgr : public DeviceJob {
 public:
  // Copies the image and starts the job at page 0; 101005 (and no job)
  // for an image of more pages than a device can number. The monitor is
  // the caller's and must outlive the job.
  RTStatus Start(int32_t address, HwProgBuf& image, AsyncProgressMonitor* monitor, int32_t& pageCount);
  // One "Program Upload" page, and the identification after the last.
  RTStatus SendPage(qvNet* net, int32_t page);
  RTStatus Finish(qvNet* net);

  // True after a job whose device reported the image's stamp.
  bool Accepted() const { return accepted_; }
  uint64_t Stamp() const { return stamp_; }

 private:
  JobStep stepPage(qvNet* net) override;

  std::atomic<bool> accepted_{false};
  std::atomic<uint64_t> stamp_{0};
  std::vector<uint8_t> image_;
};
