// The steps every device job shares.
#include "runtime/jobs/devjob.h"

RTStatus DeviceJob::begin(int32_t address, int32_t pages, AsyncProgressMonitor* monitor, int32_t& pageCount) {
  address_ = address;
  monitor_ = monitor;
  pages_ = pages;
  page_ = 0;
  pageCount = pages;
  cancel_ = false;
  running_ = true;  // last: the scanner reads it without the lock
  RTStatus ok;
  ok.SetOk();
  return ok;
}

JobStep DeviceJob::Step(qvNet* net) {
  std::lock_guard<std::mutex> hold(mutex_);
  if (!running_) return JobStep::kEnded;
  // The form that shows the job may give it up: it ends before its next
  // page as a cancel does.
  if (cancel_.exchange(false) || (monitor_ != nullptr && monitor_->cancelled())) return end("Cancelled");
  return stepPage(net);
}

JobStep DeviceJob::advance() {
  page_ = page_ + 1;
  if (monitor_ != nullptr) monitor_->progress(page_, pages_);
  return page_ % kJobPagesPerCycle == 0 ? JobStep::kPause : JobStep::kGoOn;
}

JobStep DeviceJob::end(const char* text) {
  running_ = false;
  if (monitor_ != nullptr) {
    if (text != nullptr) monitor_->error(text, page_, pages_);
    else monitor_->complete();
  }
  return JobStep::kEnded;
}
