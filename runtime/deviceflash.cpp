// The firmware flashing job, step by step.
#include "runtime/deviceflash.h"

#include <chrono>
#include <thread>

#include "qvtoolslib/blob.h"
#include "qvtoolslib/pstream.h"

namespace {

RTStatus failed(const char* text) {
  RTStatus s;
  s.Set(kRtNotFound, text);
  return s;
}

}  // namespace

DeviceFlashMgr::DeviceFlashMgr()
    : wait_([](int32_t ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }) {}

RTStatus DeviceFlashMgr::Start(int32_t address, const uint8_t* blob, int32_t length, AsyncProgressMonitor* monitor,
                               int32_t& pageCount) {
  std::lock_guard<std::mutex> hold(mutex_);
  BlobRef bytes(blob, blob != nullptr && length > 0 ? length : 0);
  pStreamR outer(&bytes);
  std::unique_ptr<HexFileReader> reader(CreateHexFileReaderFromStream(outer));
  // A reader that is not loaded holds a partly read image or none.
  if (const char* refusal = hexFlashRefusal(*reader)) return failed(refusal);
  reader_ = std::move(reader);
  address_ = address;
  monitor_ = monitor;
  pages_ = reader_->GetPageCount();
  page_ = 0;
  pageCount = pages_;
  failures_ = 0;
  cancel_ = false;  // a cancel of an earlier job must not end this one
  running_ = true;
  RTStatus ok;
  ok.SetOk();
  return ok;
}

RTStatus DeviceFlashMgr::RunStep(qvNet* net, int32_t page) {
  const char* text = nullptr;
  if (page == 0) {
    isp_.reset(CreateDevISPintf(kIspCommandMode, net, address_));
    if (!isp_->SetIspMode(&text)) return failed(text);
    // An erase that failed would leave old pages under the new ones.
    if (!isp_->EraseFlash(&text)) return failed(text);
    wait_(kFlashEraseWaitMs);
  }
  if (page < pages_) {
    if (!isp_->SendProgPage(reader_->GetPage(page), reader_->GetPageAddress(page), reader_->GetPageSize(page), &text))
      return failed(text);
  } else if (!isp_->SetIspEOF(&text)) {
    return failed(text);
  }
  RTStatus ok;
  ok.SetOk();
  return ok;
}

JobStep DeviceFlashMgr::end(const char* text, int32_t page) {
  running_ = false;
  if (monitor_ != nullptr) {
    if (text != nullptr) monitor_->error(text, page, pages_);
    else monitor_->complete();
  }
  return JobStep::kEnded;
}

JobStep DeviceFlashMgr::Step(qvNet* net) {
  std::lock_guard<std::mutex> hold(mutex_);
  if (!running_) return JobStep::kEnded;
  if (cancel_.exchange(false)) return end("Cancelled", page_);
  const RTStatus status = RunStep(net, page_);
  // The end step is not repeated: a device that refused it has not taken
  // the firmware.
  if (page_ == pages_) return end(status.IsOk() ? nullptr : status.text, page_);
  if (status.IsError()) {
    if (++failures_ >= kFlashMostFailures) return end(status.text, page_);
    return JobStep::kPause;
  }
  failures_ = 0;
  page_ = page_ + 1;
  if (monitor_ != nullptr) monitor_->progress(page_, pages_);
  return page_ % kJobPagesPerCycle == 0 ? JobStep::kPause : JobStep::kGoOn;
}
