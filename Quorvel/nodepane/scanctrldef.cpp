#include "Quorvel/nodepane/scanctrldef.h"

#include <chrono>
#include <cstdio>
#include <thread>

#include "Quorvel/scanlist/scanlist.h"
#include "Quorvel/xfer/ui/xferdlgs_ids.h"
#include "model/commdef.h"
#include "model/controllerdef.h"
#include "model/devicedef.h"
#include "qvtoolslib/textutil.h"

namespace {

// A device asked again while its network controller asks for the scan
// again: at most this many tries, this far apart.
constexpr int kIdentTries = 3;
constexpr int kIdentRetryMs = 100;

}  // namespace

ScanControllerDefImpl::ScanControllerDefImpl(ControllerRT* runtime, ControllerDef* controller,
                                             std::vector<DeviceDef*>* outOfSync, Form* parent)
    : RedefForm(runtime, parent), controller_(controller), outOfSync_(outOfSync) {
  SetText(0, "Device Program Upload");
  pages_.store(0);
  showProgress();
  start();
}

ScanControllerDefImpl::~ScanControllerDefImpl() {
  finishJob();
  // A scan that goes on after the form stops before its next device and
  // reaches no list of the caller's.
  if (outOfSync_ == nullptr) return;
  std::lock_guard<std::mutex> hold(found_->lock);
  outOfSync_->insert(outOfSync_->end(), found_->outOfSync.begin(), found_->outOfSync.end());
}

bool ScanControllerDefImpl::Action(int id) {
  link_->stopping.store(true);
  return RedefForm::Action(id);
}

// The devices of every comm but the internal one, generic Modbus devices
// left out (they carry no program). The stop flag is read before each
// device and after each answer: once the form has closed, the scan touches
// no definition again.
RedefCall ScanControllerDefImpl::makeCall() {
  DefCord cord;
  controller_->getCord(cord);
  return [runtime = runtime_, held = heldRuntime(cord), controller = controller_, found = found_](
             AsyncProgressMonitor* monitor, const std::atomic<bool>& stopping) {
    (void)held;  // kept until the scan returns
    int32_t total = 0;
    for (int32_t c = 1; c < controller->commCount(); ++c) total += controller->getCommAt(c)->deviceCount();
    monitor->progress(0, total);
    int32_t done = 0;
    for (int32_t c = 1; !stopping.load() && c < controller->commCount(); ++c) {
      CommDef* comm = controller->getCommAt(c);
      for (int32_t d = 0; !stopping.load() && d < comm->deviceCount(); ++d) {
        DeviceDef* device = comm->getDeviceAt(d);
        if (device->getDevType() == kGenericModbusType) continue;
        DefCord at;
        device->getCord(at);
        const int32_t address = device->getAddress();
        DeviceIdentRecord ident;
        RTStatus status = runtime->CommScanIdent(at, address, ident);
        for (int tries = 1; tries < kIdentTries && status.code == kRtRepeatIdent && !stopping.load(); ++tries) {
          std::this_thread::sleep_for(std::chrono::milliseconds(kIdentRetryMs));
          ident = DeviceIdentRecord{};
          status = runtime->CommScanIdent(at, address, ident);
        }
        if (stopping.load()) break;
        if (!status.IsOk()) {
          found->failed.store(true);
          continue;
        }
        uint8_t stamp[16] = {};
        device->getStamp(stamp);
        if (stampHalf(stamp, 1) != ident.stamp) {
          std::lock_guard<std::mutex> hold(found->lock);
          found->outOfSync.push_back(device);
        }
        monitor->progress(++done, total);
      }
    }
    monitor->complete();
    return rtStatusOk;
  };
}

void ScanControllerDefImpl::showProgress() {
  const int32_t done = page_.load(), total = pages_.load();
  char text[128];
  int percent = 0;
  if (done == 0 || total == 0) {
    copyString(text, "Scanning Project Devices...", sizeof text);
  } else {
    std::snprintf(text, sizeof text, "Scanning Project Devices... (%d / %d)", static_cast<int>(done),
                  static_cast<int>(total));
    percent = done == total ? 100 : static_cast<int>(done * 100 / total);
  }
  SetText(IDC_XFER_STATUS, text);
  SetReal(IDC_XFER_PROGRESS, percent);
  if (done != 0 && done == total) ShowItem(IDC_XFER_CLOSE, true);
}

void ScanControllerDefImpl::completed() {
  page_.store(pages_.load());
  showProgress();
  RefreshItems();
  closeAfterPause();
}

bool runScanControllerDef(ControllerRT* runtime, ControllerDef* controller, std::vector<DeviceDef*>& outOfSync,
                          Form* parent) {
  if (runtime == nullptr || controller == nullptr) return false;
  auto* f = new ScanControllerDefImpl(runtime, controller, &outOfSync, parent);
  f->DoModal();
  const bool failed = f->failed();
  delete f;
  return failed;
}
