// The firmware flashing form of one device. Its worker only queues the
// flash; an out-of-sync answer comes back to the user-interface thread,
// where the main window may ask its questions, and the queueing runs again
// after a re-synchronisation. The runtime reports through theProgressMonitor,
// which the form detaches from when it closes.
#include <vector>

#include "Quorvel/xfer/ui/formjob.h"
#include "Quorvel/xfer/ui/xferdisplay.h"
#include "Quorvel/xfer/ui/xferdlgs_ids.h"
#include "Quorvel/xfer/ui/xferforms.h"
#include "common_dlgs/commondlgs.h"
#include "mainform/mainsync.h"
#include "model/devicedef.h"
#include "model/qvdef.h"
#include "qvtoolslib/textutil.h"

FlashForm::FlashForm(Form* parent, DeviceDef* device, ControllerRT* runtime, const uint8_t* image, int32_t length,
                     bool* result)
    : TransferForm(IDD_FLASH_DEVICE, topLevelFormOf(parent)),
      device_(device),
      runtime_(runtime),
      image_(std::make_shared<const std::vector<uint8_t>>(image, image + (image != nullptr && length > 0 ? length : 0))),
      result_(result) {
  theProgressMonitor.setMonitor(this);
  link_->form = this;
  char caption[256];
  formatToBuffer(caption, sizeof caption, "Flashing device %s ...", deviceDisplayName(device));
  SetText(0, caption);
  SetText(IDC_XFER_STATUS, "Starting Flash...");
  SetReal(IDC_XFER_PROGRESS, 0);
  ShowItem(IDC_XFER_CLOSE, true);
  // The worker holds the link, the runtime and the image, never the form.
  const DefCord cord = cordOf(device_);
  job_ = new FormJob([link = link_, runtime, held = heldRuntimeOf(runtime, cord), cord, image = image_] {
    (void)held;  // kept until the call returns
    const RTStatus s = runtime->DevInitFlash(cord, &theProgressMonitor, image->data(),
                                             static_cast<int32_t>(image->size()));
    std::lock_guard<std::mutex> hold(link->lock);
    if (link->form == nullptr) return;
    link->form->queued_ = s;
    link->form->PostUserMsg(kXferQueued, 0);
  });
  startQueueing();
}

FlashForm::~FlashForm() {
  detach();
  // A queueing under way ends on its own thread, without the form.
  if (job_ != nullptr) job_->Abandon(0);
  job_ = nullptr;
}

void FlashForm::startQueueing() { job_->Run(); }

void FlashForm::detach() {
  theProgressMonitor.setMonitor(nullptr);
  std::lock_guard<std::mutex> hold(link_->lock);
  link_->form = nullptr;
}

void FlashForm::leaveTheWire(bool cancel) {
  const DefCord cord = cordOf(device_);
  auto* off = new FormJob([runtime = runtime_, held = heldRuntimeOf(runtime_, cord), cord, cancel] {
    (void)held;
    runtime->Disconnect();
    if (cancel) runtime->CancelFlash(cord);
  });
  off->Run();
  off->Leave();
}

bool FlashForm::Action(int id) {
  trace(__FILE__, __LINE__, "FlashForm::Action id=%d", id);
  if (id != kIdCancel && id != IDC_XFER_CLOSE && id != IDC_XFER_ABORT) return true;
  detach();
  leaveTheWire(id == IDC_XFER_ABORT);
  Close();
  return true;
}

void FlashForm::error(const char* text, int32_t page, int32_t pages) {
  char line[1024];
  if (pages != 0)
    formatToBuffer(line, sizeof line, "Error:%s, Flashing page %d of %d.", text, static_cast<int>(page),
                   static_cast<int>(pages));
  else
    formatToBuffer(line, sizeof line, "Error:%s", text);
  postError(line);
}

void FlashForm::showProgress() {
  showPages(this, IDC_XFER_STATUS, IDC_XFER_PROGRESS, page_.load(), pages_.load(), "Starting Flash...");
}

void FlashForm::completed() {
  *result_ = true;
  page_.store(pages_.load());
  showProgress();
  Close();
}

void FlashForm::otherMessage(intptr_t kind) {
  if (kind != kXferQueued || queued_.IsOk()) return;
  // The questions of a re-synchronisation are asked here, on the
  // user-interface thread, never on the worker's.
  if (resyncs_ < kMostResyncs && mainFormSync() != nullptr &&
      mainFormSync()->checkSync(cordOf(device_), runtime_, queued_)) {
    ++resyncs_;
    startQueueing();
    return;
  }
  error(queued_.text, 0, 0);
}

bool runFlashForm(Form* parent, ControllerRT* runtime, DeviceDef* device, const uint8_t* image, int32_t length) {
  if (runtime == nullptr || device == nullptr) return false;
  bool result = false;
  auto* f = new FlashForm(parent, device, runtime, image, length, &result);
  const int left = parent != nullptr ? parent->ItemLeft(0) : 0;
  const int top = parent != nullptr ? parent->ItemTop(0) : 0;
  f->MoveTo(left + f->ItemWidth(0) / 2, top + f->ItemHeight(0));
  f->progress(0, 0);
  f->Show();
  f->DoModal();
  delete f;
  return result;
}
