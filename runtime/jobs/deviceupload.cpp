// The program upload job's steps.
#include "runtime/jobs/deviceupload.h"

#include <algorithm>

#include "runtime/commands/qvcommands.h"

// Copies a program image into the job under the mutex, after which each step sends the page at the
// job's current index. Once the index equals the page count, the step asks for the device's
// identification instead, and only a matching stamp sets the accepted flag. A failed page ends the
// job at once with the command's text.
RTStatus DeviceUploadMgr::Start(int32_t address, HwProgBuf& image, AsyncProgressMonitor* monitor,
                                int32_t& pageCount) {
  std::lock_guard<std::mutex> hold(mutex_);
  RTStatus status;
  const int32_t size = std::max(image.size(), 0);
  // Rounds up: 130 bytes in 64-byte pages give (130 + 63) / 64 = 3 pages, the last holding 2
  // bytes.
  const int32_t pages = (size + kProgPageSize - 1) / kProgPageSize;
  // Refused before image_ and stamp_ change, so they still describe the previous job.
  if (pages > kUploadMostPages) {
    status.Formatted(kRtNotFound, "Program too large to upload (%d pages, at most %d)", pages, kUploadMostPages);
    return status;
  }
  const uint8_t* data = image.data();
  image_.assign(data, data + (data != nullptr ? size : 0));
  stamp_ = image.getStamp();
  accepted_ = false;
  return begin(address, pages, monitor, pageCount);
}

RTStatus DeviceUploadMgr::SendPage(qvNet* net, int32_t page) {
  RTStatus status;
  const int32_t from = page * kProgPageSize;
  const int32_t length = std::min<int32_t>(kProgPageSize, static_cast<int32_t>(image_.size()) - from);
  // With 130 bytes, page 3 leaves 130 - 192 = -62 and is refused.
  if (page < 0 || length <= 0) {
    status.Formatted(kRtNotFound, "Program page %d out of range", page);
    return status;
  }
  return cmdProgramUpload(status, net, Address(), image_.data() + from, length, page, PageCount());
}

// The device must run the new program: its identification reports the
// image's stamp.
RTStatus DeviceUploadMgr::Finish(qvNet* net) {
  RTStatus status;
  DeviceIdentRecord ident;
  if (cmdIdentCheck(status, net, Address(), ident).IsOk() && ident.stamp != stamp_) {
    status.Set(kRtProgramNotSynced, "program not accepted");
  }
  return status;
}

// A page, or after the last the identification, tried twice unless the
// device answered with another stamp.
JobStep DeviceUploadMgr::stepPage(qvNet* net) {
  if (PageIndex() == PageCount()) {
    RTStatus status = Finish(net);
    if (status.IsError() && status.code != kRtProgramNotSynced) status = Finish(net);
    if (status.IsError()) return end(status.text);
    accepted_ = true;
    return end(nullptr);
  }
  const RTStatus status = SendPage(net, PageIndex());
  if (status.IsError()) return end(status.text);
  return advance();
}
