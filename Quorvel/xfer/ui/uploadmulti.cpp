// The program upload to a list of devices, one step of the current
// device's state machine per timer tick: prechecks (states 0 to 2), the
// hand-over (3), the runtime's reports (4) and the move to the next device
// (5). Cancel stops the batch between devices: an upload the runtime runs
// at that moment goes on to its end (a device is never left with part of
// a program) and reports into a forwarder the form has let go of.
#include "Quorvel/xfer/uploadprechecks.h"
#include "Quorvel/xfer/ui/xferdisplay.h"
#include "Quorvel/xfer/ui/xferdlgs_ids.h"
#include "Quorvel/xfer/ui/xferforms.h"
#include "common_dlgs/commondlgs.h"
#include "model/devicedef.h"
#include "model/qvdef.h"
#include "qvtoolslib/textutil.h"

namespace {

// The first value must stay 0, since state_ starts there. kWaiting is the one state step() does
// not leave by itself: usermsg() moves on from it.
enum MultiState : int32_t { kPrecheck0 = 0, kPrecheck1, kPrecheck2, kSend, kWaiting, kNextDevice };

}  // namespace

// The list is the form's own, but the devices it points to must outlive the form. Null passwords
// become empty strings.
UploadMultiForm::UploadMultiForm(Form* owner, UploadsDlgParent* parent, ControllerRT* runtime,
                                 std::vector<DeviceDef*> devices, const char* comparePassword,
                                 const char* imagePassword)
    : TransferForm(IDD_UPLOAD_MULTI, owner),
      parent_(parent),
      runtime_(runtime),
      devices_(std::move(devices)),
      monitor_(leaseJobMonitor(this)) {
  copyString(comparePassword_, comparePassword != nullptr ? comparePassword : "", sizeof comparePassword_);
  copyString(imagePassword_, imagePassword != nullptr ? imagePassword : "", sizeof imagePassword_);
  SetText(0, "Device Program Upload");
}

UploadMultiForm::~UploadMultiForm() {
  // The monitor goes back first, so that reports arriving later no longer find the form while its
  // members are being torn down.
  returnJobMonitor(monitor_);
  clearSecret(comparePassword_, sizeof comparePassword_);
  clearSecret(imagePassword_, sizeof imagePassword_);
}

bool UploadMultiForm::Action(int id) {
  trace(__FILE__, __LINE__, "UploadMultiForm::Action id=%d", id);
  if (id == kIdCancel) {
    // Cancel only raises a flag, which the next timer tick acts on. No further step() runs after
    // that, so this text stays until the form closes.
    SetText(IDC_XFER_DEVICE_TEXT, "Canceling uploads...");
    cancelRequested_ = true;
  }
  return true;
}

// A tick that arrives while step() is still running, for instance from a nested message loop, is
// dropped, so one device is never stepped twice at once. An empty list finishes on the first tick,
// as a success.
void UploadMultiForm::timer() {
  if (stepRunning_ || finished_) return;
  if (!cancelRequested_ && index_ < devices_.size()) {
    stepRunning_ = true;
    step();
    stepRunning_ = false;
    return;
  }
  finish();
}

// Used for failed prechecks, refused hand-overs and reported errors alike. failed_ here is this
// class's list of addresses and hides the base class's flag of the same name. index_ stays put;
// the next tick advances it.
void UploadMultiForm::fail() {
  failed_.push_back(devices_[index_]->getAddress());
  state_ = kNextDevice;
}

void UploadMultiForm::step() {
  DeviceDef* device = devices_[index_];
  const int count = static_cast<int>(devices_.size());
  char text[256];
  switch (state_) {
    case kPrecheck0:
      SetText(IDC_XFER_UPLOADING_TEXT, "Upload prechecks  ");
      SetReal(IDC_XFER_PROGRESS, 1);
      formatToBuffer(text, sizeof text, "Uploading Device %d of %d\r\n", static_cast<int>(index_) + 1, count);
      SetText(IDC_XFER_DEVICE_TEXT, text);
      // The bar counts the device being started, not those done: with three devices it shows 33,
      // 66 and 100, so it is already full while the last one uploads.
      SetReal(IDC_XFER_DEVICES_PROGRESS, (static_cast<int>(index_) + 1) * 100 / count);
      state_ = kPrecheck1;
      break;
    case kPrecheck1: {
      SetText(IDC_XFER_UPLOADING_TEXT, "Upload prechecks . ");
      SetReal(IDC_XFER_PROGRESS, 2);
      char why[256];
      // On success image_ holds the program that kSend hands over some ticks later. On failure the
      // reason is dropped and only the device's address is kept.
      if (uploadPrechecks(runtime_, device, comparePassword_, imagePassword_, image_, preconfig_, why, sizeof why))
        state_ = kPrecheck2;
      else
        fail();
      break;
    }
    case kPrecheck2:
      SetText(IDC_XFER_UPLOADING_TEXT, "Upload prechecks .. ");
      SetReal(IDC_XFER_PROGRESS, 3);
      state_ = kSend;
      break;
    case kSend: {
      SetText(IDC_XFER_UPLOADING_TEXT, "Upload prechecks ... ");
      SetReal(IDC_XFER_PROGRESS, 4);
      const DefCord cord = cordOf(device);
      bool ready = false;
      if (runtime_->DevGetStatus(cord, ready).code == kRtDeviceNotSynced) runtime_->DevSyncDef(cord, device);
      char why[256];
      // Clears the previous device's numbers, so that this one does not begin with an old page
      // count.
      page_.store(0);
      pages_.store(0);
      monitor_->jobStarted();
      // Set before the hand-over because usermsg() ignores reports in any other state. If the
      // runtime refuses, fail() replaces it with kNextDevice.
      state_ = kWaiting;
      if (!sendProgram(runtime_, device, image_.get(), monitor_, why, sizeof why)) {
        monitor_->jobRefused();
        fail();
      }
      break;
    }
    case kNextDevice:
      // The index moves here and not in usermsg(), so devices_[index_] remains the reported device
      // until the next tick. Past the last device, index_ equals the list's size and timer()
      // finishes the batch.
      ++index_;
      state_ = kPrecheck0;
      break;
    default:  // waiting for the runtime's report
      break;
  }
}

void UploadMultiForm::error(const char* text, int32_t page, int32_t pages) {
  page_.store(page);
  pages_.store(pages);
  char kept[256];
  copyString(kept, text, sizeof kept);
  postError(kept);
}

// Reports count only while the current device waits for them.
void UploadMultiForm::usermsg(intptr_t kind, intptr_t) {
  // This also means that a second report after completion or failure cannot record the device
  // twice or rescan it again.
  if (state_ != kWaiting || finished_) return;
  switch (kind) {
    case kXferProgress:
      showPages(this, IDC_XFER_UPLOADING_TEXT, IDC_XFER_PROGRESS, page_.load(), pages_.load(), "Starting upload...");
      break;
    case kXferError:
      fail();
      break;
    case kXferComplete:
      state_ = kNextDevice;
      if (parent_ != nullptr) parent_->rescanDevice(devices_[index_]);
      break;
    default:
      break;
  }
}

// The result depends on failures alone, so a cancelled batch without any returns true. The text
// counts against the whole list: one failure among three devices gives "1/3 Failed", even if
// Cancel left some unreached.
void UploadMultiForm::finish() {
  finished_ = true;
  result_ = failed_.empty();
  if (!result_) copyString(resultText_, uploadFailureText(failed_, static_cast<int32_t>(devices_.size())).c_str(),
                           sizeof resultText_);
  Close();
}

bool runUploadMulti(Form* owner, UploadsDlgParent* parent, int x, int y, ControllerRT* runtime,
                    const std::vector<DeviceDef*>& devices, const char* comparePassword, const char* imagePassword,
                    char* resultText) {
  auto* f = new UploadMultiForm(owner, parent, runtime, devices, comparePassword, imagePassword);
  f->MoveTo(x, y);
  f->Show();
  f->DoModal();
  const bool result = f->result();
  // The text lives inside the form and must be copied out before the delete. On success an empty
  // string overwrites whatever the caller's buffer held.
  if (resultText != nullptr) copyString(resultText, f->resultText(), 256);
  delete f;
  return result;
}
