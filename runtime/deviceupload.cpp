// The program upload job, step by step.
#include "runtime/deviceupload.h"

#include <algorithm>

#include "runtime/qvcommands.h"

RTStatus DeviceUploadMgr::Start(int32_t address, HwProgBuf& image, AsyncProgressMonitor* monitor,
                                int32_t& pageCount) {
  std::lock_guard<std::mutex> hold(mutex_);
  RTStatus status;
  const int32_t size = std::max(image.size(), 0);
  // Rounds up, so one byte more than a full page makes 2 pages. An empty image makes 0, and the
  // first Step goes straight to the identification check.
  const int32_t pages = (size + kProgPageSize - 1) / kProgPageSize;
  if (pages > kUploadMostPages) {
    status.Formatted(kRtNotFound, "Program too large to upload (%d pages, at most %d)", pages, kUploadMostPages);
    return status;
  }
  const uint8_t* data = image.data();
  // The job keeps its own copy, so the caller's image may change or go away during the upload.
  image_.assign(data, data + (data != nullptr ? size : 0));
  address_ = address;
  stamp_ = image.getStamp();
  monitor_ = monitor;
  pages_ = pages;
  page_ = 0;
  pageCount = pages;
  cancel_ = false;  // a cancel of an earlier job must not end this one
  accepted_ = false;
  running_ = true;
  status.SetOk();
  return status;
}

RTStatus DeviceUploadMgr::SendPage(qvNet* net, int32_t page) {
  RTStatus status;
  const int32_t from = page * kProgPageSize;
  // The last page carries only the bytes that are left; a page beyond the image gives 0 or less
  // and is refused below.
  const int32_t length = std::min<int32_t>(kProgPageSize, static_cast<int32_t>(image_.size()) - from);
  if (page < 0 || length <= 0) {
    status.Formatted(kRtNotFound, "Program page %d out of range", page);
    return status;
  }
  return cmdProgramUpload(status, net, address_, image_.data() + from, length, page, pages_);
}

// The device must run the new program: its identification reports the
// image's stamp.
RTStatus DeviceUploadMgr::Finish(qvNet* net) {
  RTStatus status;
  DeviceIdentRecord ident;
  // A failed identification keeps its own error; the stamps are compared only when the device has
  // answered.
  if (cmdIdentCheck(status, net, address_, ident).IsOk() && ident.stamp != stamp_) {
    status.Set(kRtProgramNotSynced, "program not accepted");
  }
  return status;
}

JobStep DeviceUploadMgr::end(const char* text) {
  // Called with the mutex held, as are all the monitor's calls, so a monitor must not call Start
  // or Step from them.
  running_ = false;
  if (monitor_ != nullptr) {
    if (text != nullptr) monitor_->error(text, page_, pages_);
    else monitor_->complete();
  }
  return JobStep::kEnded;
}

JobStep DeviceUploadMgr::Step(qvNet* net) {
  std::lock_guard<std::mutex> hold(mutex_);
  if (!running_) return JobStep::kEnded;
  // Reads and clears the request in one step. A cancel takes effect between pages, and also before
  // the final check.
  if (cancel_.exchange(false)) return end("Cancelled");
  if (page_ == pages_) {
    RTStatus status = Finish(net);
    // One more try for an identification that failed; a wrong stamp is a definite answer and is
    // not asked again.
    if (status.IsError() && status.code != kRtProgramNotSynced) status = Finish(net);
    if (status.IsError()) return end(status.text);
    accepted_ = true;
    return end(nullptr);
  }
  const RTStatus status = SendPage(net, page_);
  // A page that fails ends the whole job at once, without a repeat at this level.
  if (status.IsError()) return end(status.text);
  page_ = page_ + 1;
  if (monitor_ != nullptr) monitor_->progress(page_, pages_);
  // After the last page the job is not over: the next Step finds page_ equal to pages_ and checks
  // the device.
  return page_ % kJobPagesPerCycle == 0 ? JobStep::kPause : JobStep::kGoOn;
}
