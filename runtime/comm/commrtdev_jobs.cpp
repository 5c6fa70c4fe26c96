// The device comm's jobs: starting and cancelling a program upload or a
// firmware flash, and the two phases of the cycle that step them. While a
// job runs, the line's wrapper belongs to the job's device: its scans and
// writes fail as busy while the other devices go on being scanned.
#include "model/devicedef.h"
#include "qvtoolslib/bytes.h"
#include "runtime/comm/commrtdev_impl.h"

namespace {

RTStatus jobRefused(const char* text) { return RTStatus().Formatted(kRtJobRunning, "%s", text); }

}  // namespace

RTStatus CommRTDevImpl::StartProgramUpload(int32_t address, AsyncProgressMonitor* monitor, HwProgBuf* image) {
  ReadSlotGuard slot(configLock_.get());
  std::lock_guard<std::mutex> hold(jobMutex_);
  if (jobRunning()) return jobRefused("Device upload already in progress.");
  RTStatus status;
  if (!lineNet(status)) return status;
  if (image == nullptr) return status.Formatted(kRtNotFound, "No program to upload");
  int32_t pages = 0;
  return uploadJob_.Start(address, *image, monitor, pages);
}

RTStatus CommRTDevImpl::StartDeviceFlash(int32_t address, AsyncProgressMonitor* monitor, const uint8_t* blob,
                                         int32_t length) {
  ReadSlotGuard slot(configLock_.get());
  std::lock_guard<std::mutex> hold(jobMutex_);
  if (jobRunning()) return jobRefused("Device flashing already in progress.");
  RTStatus status;
  if (!lineNet(status)) return status;
  int32_t pages = 0;
  return flashJob_->Start(address, blob, length, monitor, pages);
}

// Ends the running job at its next step. A job started later does not see
// it: each start clears its job's request.
RTStatus CommRTDevImpl::CancelFlash() {
  ReadSlotGuard slot(configLock_.get());
  std::lock_guard<std::mutex> hold(jobMutex_);
  uploadJob_.Cancel();
  flashJob_->Cancel();
  return rtStatusOk;
}

// Pages go through the wrapper (only "Program Upload" frames reach the
// owned device); the identification after the last page goes with the line
// released, like any other request to the device.
bool CommRTDevImpl::uploadPhase() {
  if (!uploadJob_.Running() || !net_) return false;
  const int32_t address = uploadJob_.Address();
  const bool identifying = uploadJob_.PageIndex() == uploadJob_.PageCount();
  if (!uploadJob_.CancelPending()) {
    net_->SetOwner(identifying ? kNoLineOwner : address);
    if (uploadJob_.PageIndex() == 0) Log(kLogMsg, "START UPLOAD");
  }
  const JobStep step = uploadJob_.Step(net_.get());
  if (uploadJob_.Running()) return step == JobStep::kGoOn;
  net_->SetOwner(kNoLineOwner);
  if (uploadJob_.Accepted()) {
    // The device runs the program of its definition again.
    CountedPtr<DevRT> device = findDevice(address);
    if (device && loadLE64(device->GetIdent() + kDeviceProgramStampAt) == uploadJob_.Stamp()) device->MarkSynced();
    Log(kLogMsg, "DONE UPLOAD");
  }
  return false;
}

// Firmware goes through the transport itself: the boot loader's requests
// are not "Program Upload" frames.
bool CommRTDevImpl::flashPhase() {
  if (!flashJob_->Running() || !net_) return false;
  const int32_t address = flashJob_->Address();
  const bool cancelled = flashJob_->CancelPending();
  const bool endStep = flashJob_->PageIndex() == flashJob_->PageCount();
  if (!cancelled) {
    net_->SetOwner(address);
    if (flashJob_->PageIndex() == 0) Log(kLogMsg, "START Flash dev(%d)", address);
  }
  const JobStep step = flashJob_->Step(net_->Inner());
  if (flashJob_->Running()) return step == JobStep::kGoOn;
  net_->SetOwner(kNoLineOwner);
  if (endStep && !cancelled) Log(kLogMsg, "DONE Flash");
  return false;
}
