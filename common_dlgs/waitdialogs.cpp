// The wait for a device's first scan and the upload-starting notice.
#include <cstdio>
#include <string>

#include "common_dlgs/commondlgs.h"
#include "model/controllerrt.h"

namespace {

// Asks the runtime at each timer call until the answer is something other than busy, then closes
// itself with the result. Cancel ends the wait earlier with 0 and leaves failure empty.
class WaitForDev : public AnswerForm {
 public:
  WaitForDev(Form* parent, int* a, const DefCord& device, ControllerRT* runtime)
      : AnswerForm(IDD_WAIT_FOR_DEV, parent, a, {{IDC_DLG_CANCEL, 0}, {kIdCancel, 0}}),
        block_(device),
        runtime_(runtime) {
    // block_ is the form's own copy, so the caller's device keeps its level and index.
    block_.level = kCordBlock;  // the device's first block
    block_.blockIndex = 0;
  }
  void timer() override {
    // Without a runtime nothing is ever asked, and the form stays until the user cancels it.
    if (done_ || runtime_ == nullptr) return;
    float value = 0;
    const RTStatus status = runtime_->DevGetV(block_, value);
    if (status.code == kRtBusy) return;  // no data yet
    // Set before Close, so that a further timer call neither asks again nor changes the answer.
    done_ = true;
    *answer_ = status.IsOk() ? 1 : 0;
    // A failure must not leave this string empty, because waitForDevice takes empty as nothing to
    // report. A status without text and with code 101005 becomes "Status 101005".
    if (!status.IsOk()) failure = status.text[0] == '\0' ? "Status " + std::to_string(status.code) : status.text;
    Close();
  }
  std::string failure;

 private:
  DefCord block_;
  ControllerRT* runtime_;
  bool done_ = false;
};

}  // namespace

bool waitForDevice(Form* parent, const DefCord& device, ControllerRT* runtime) {
  int answer = 1;
  auto* f = new WaitForDev(parent, &answer, device, runtime);
  char text[kDlgTextSize];
  std::snprintf(text, sizeof text, "Waiting for device(%d) to be scanned", static_cast<int>(device.deviceAddress));
  f->SetText(IDC_DLG_MESSAGE, text);
  f->DoModal();
  // Copied out first, because the form and its string are gone after the delete, and the error is
  // shown only once the waiting dialog has been removed.
  std::string failure = f->failure;
  delete f;
  // A device that cannot be read is not ready: say why.
  if (!failure.empty()) showErrorDialog("Waiting For Device", failure.c_str(), parent);
  return answer != 0;
}

StartingUploadForm::StartingUploadForm(Form* parent, const char* deviceName)
    : Form(IDD_STARTING_UPLOAD, nullptr, parent, true) {
  char caption[kDlgTextSize];
  std::snprintf(caption, sizeof caption, "Uploading program to %s ...", deviceName ? deviceName : "");
  SetText(0, caption);
  SetText(IDC_DLG_UPLOAD_TEXT, "Starting upload...");
  SetReal(IDC_DLG_UPLOAD_PROGRESS, 0);
}

// Deleting the form is enough to take the notice off the screen.
StartingUploadForm::~StartingUploadForm() { Close(); }

// The point (x, y) is where the middle of the form goes. It is placed before it is shown, so it
// does not appear elsewhere and jump. The form is returned still open, and the caller has to
// delete it.
StartingUploadForm* showStartingUpload(Form* parent, const char* deviceName, int x, int y) {
  auto* f = new StartingUploadForm(parent, deviceName);
  placeForm(f, x - f->ItemWidth(0) / 2, y - f->ItemHeight(0) / 2);
  f->Show();
  return f;
}
