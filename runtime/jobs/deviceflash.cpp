// The firmware flashing job's steps.
#include "runtime/jobs/deviceflash.h"

#include <string>

namespace {

RTStatus failed(const char* text) {
  RTStatus s;
  s.Set(kRtNotFound, text);
  return s;
}

}  // namespace

DeviceFlashMgr::DeviceFlashMgr(Wait wait)
    : attempts_(FlashPolicy{kFlashMostFailures, 0, kFlashEraseWaitMs, std::move(wait)}) {}

RTStatus DeviceFlashMgr::Start(int32_t address, const uint8_t* blob, int32_t length, AsyncProgressMonitor* monitor,
                               int32_t& pageCount) {
  std::lock_guard<std::mutex> hold(mutex_);
  std::unique_ptr<HexFileReader> reader(CreateHexFileReaderFromBlob(blob, length));
  // A reader that is not loaded holds a partly read image or none.
  const std::string refusal = hexFlashRefusal(*reader, kIspCommandMode);
  if (!refusal.empty()) return failed(refusal.c_str());
  reader_ = std::move(reader);
  attempts_.Reset();
  return begin(address, reader_->GetPageCount(), monitor, pageCount);
}

RTStatus DeviceFlashMgr::RunStep(qvNet* net, int32_t page) {
  const char* text = nullptr;
  if (page == 0) {
    isp_.reset(CreateDevISPintf(kIspCommandMode, net, Address()));
    if (!isp_->SetIspMode(&text)) return failed(text);
    if (!flashErase(*isp_, attempts_.Policy(), &text)) return failed(text);
  }
  if (page < PageCount()) {
    if (!flashPage(*isp_, *reader_, page, &text)) return failed(text);
  } else if (!isp_->SetIspEOF(&text)) {
    return failed(text);
  }
  RTStatus ok;
  ok.SetOk();
  return ok;
}

// A failed page is tried again at the next cycle, up to the fifth failure
// in a row.
JobStep DeviceFlashMgr::stepPage(qvNet* net) {
  const RTStatus status = RunStep(net, PageIndex());
  // The end step is not repeated: a device that refused it has not taken
  // the firmware.
  if (PageIndex() == PageCount()) return end(status.IsOk() ? nullptr : status.text);
  const FlashTry outcome = attempts_.Judge(status.IsOk());
  if (outcome == FlashTry::kGiveUp) return end(status.text);
  return outcome == FlashTry::kDone ? advance() : JobStep::kPause;
}
