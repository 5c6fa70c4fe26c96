// The program upload to one device: the prechecks and the hand-over on the
// user-interface thread, then the runtime's reports until it completes or
// fails. The upload cannot be cancelled here: Escape and Cancel close the
// form only after an error.
#include "Quorvel/xfer/uploadprechecks.h"
#include "Quorvel/xfer/ui/xferdisplay.h"
#include "Quorvel/xfer/ui/xferdlgs_ids.h"
#include "Quorvel/xfer/ui/xferforms.h"
#include "common_dlgs/commondlgs_ids.h"
#include "model/devicedef.h"
#include "qvtoolslib/textutil.h"

// The error line, Close and Cancel start hidden, so the form offers no way out while the upload
// runs. showError() later reveals the first two, but not Cancel.
UploadForm::UploadForm(Form* owner, DeviceDef* device, bool* completed)
    : TransferForm(IDD_STARTING_UPLOAD, owner),
      device_(device),
      completed_(completed),
      monitor_(leaseJobMonitor(this)) {
  char caption[256];
  formatToBuffer(caption, sizeof caption, "Uploading program to %s ...", deviceDisplayName(device));
  SetText(0, caption);
  SetText(IDC_XFER_STATUS, "Starting upload...");
  SetReal(IDC_XFER_PROGRESS, 0);
  ShowItem(IDC_XFER_ERROR, false);
  ShowItem(IDC_XFER_CLOSE, false);
  ShowItem(kIdCancel, false);
}

UploadForm::~UploadForm() { returnJobMonitor(monitor_); }

bool UploadForm::Action(int id) {
  trace(__FILE__, __LINE__, "UploadForm::Action id=%d", id);
  // failed_ is set when the posted error message is handled, so until then both ids are swallowed.
  if ((id == kIdCancel || id == IDC_XFER_CLOSE) && failed_) Close();
  return true;
}

// Page 3 of 12 with "no reply" gives "Error:no reply, Uploading page 3 of 12."; the numbers go
// into the text only, not into page_ and pages_.
void UploadForm::error(const char* text, int32_t page, int32_t pages) {
  char line[1024];
  formatToBuffer(line, sizeof line, "Error:%s, Uploading page %d of %d.", text, static_cast<int>(page),
                 static_cast<int>(pages));
  postError(line);
}

void UploadForm::showProgress() {
  showPages(this, IDC_XFER_STATUS, IDC_XFER_PROGRESS, page_.load(), pages_.load(), "Starting upload...");
}

void UploadForm::completed() {
  *completed_ = true;
  // The last progress report may stop short of the total, so the page is raised to it: 11 of 12
  // becomes 12 of 12, or 100 percent.
  page_.store(pages_.load());
  showProgress();
  Close();
}

bool uploadProgram(Form* owner, int x, int y, ControllerRT* runtime, DeviceDef* device, const char* comparePassword,
                   const char* imagePassword) {
  bool completed = false;
  auto* f = new UploadForm(owner, device, &completed);
  f->MoveTo(x - f->ItemWidth(0) / 2, y - f->ItemHeight(0) / 2);
  f->Show();
  CountedPtr<qvHwProg> image;
  PreConfigRecord preconfig;
  char errorText[256] = {};
  bool sent = uploadPrechecks(runtime, device, comparePassword, imagePassword, image, preconfig, errorText,
                              sizeof errorText);
  if (sent) {
    // The job is marked started before the hand-over because the runtime may report from its own
    // thread before sendProgram() returns; a refusal takes the mark back.
    f->monitor()->jobStarted();
    sent = sendProgram(runtime, device, image.get(), f->monitor(), errorText, sizeof errorText);
    if (!sent) f->monitor()->jobRefused();
  }
  // A failed precheck or refused hand-over takes the same posted route as a runtime error, so
  // DoModal() still runs and the user can read the text before closing.
  if (!sent) f->error(errorText, 0, 0);
  f->DoModal();
  delete f;
  return completed;
}
