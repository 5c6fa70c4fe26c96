// The scanning form: steps its owner's batch one device every third 50 ms
// tick. A step pauses the form around a blocking call or a message box with
// a nested loop, so that ticks arriving meanwhile only count; a step may
// leave it paused to hold the batch until "Stop".
#include <cstring>

#include "Quorvel/devdlgs/devdlgs.h"
#include "Quorvel/devdlgs/devdlgs_ids.h"
#include "Quorvel/scanlist/scandlg.h"
#include "forms_src/form.h"

namespace {

constexpr int kStepEveryTicks = 3;
constexpr int kScanMessageSize = 256;

// One counter for every scanning form: a form opened right after another
// does not start with a fresh count.
int gScanTicks = 0;

class ScanningForm : public Form, public ScanDlg {
 public:
  ScanningForm(Form* parent, ScanDlgParent* owner, int operation)
      : Form(IDD_SCANNING, nullptr, parent, true), owner_(owner), operation_(operation) {}

  bool Action(int id) override {
    if (id == kIdCancel || id == 5) Close();
    return true;
  }

  void timer() override {
    if (gScanTicks < kStepEveryTicks - 1 || paused_) {
      ++gScanTicks;
      return;
    }
    SetText(IDC_SCAN_PROGRESS, "");
    char message[kScanMessageSize] = {};
    const bool more = owner_ != nullptr && owner_->processDevice(this, message, kScanMessageSize, operation_);
    message[kScanMessageSize - 1] = '\0';
    SetText(IDC_SCAN_MESSAGE, message);
    if (!more) Close();
    gScanTicks = 0;
  }

  void setText(const char* text) override { SetText(IDC_SCAN_PROGRESS, text != nullptr ? text : ""); }
  void pause() override { paused_ = true; }
  void resume() override { paused_ = false; }
  void resize(int width, int height) override {
    MoveItem(kIdCancel, width - ItemWidth(kIdCancel) - 20, height - ItemHeight(kIdCancel) - 40);
  }

 private:
  ScanDlgParent* owner_;
  int operation_;
  bool paused_ = false;
};

}  // namespace

void runScanningForm(Form* parent, ScanDlgParent* owner, const char* caption, int operation) {
  auto* form = new ScanningForm(parent, owner, operation);
  form->SetText(0, caption != nullptr ? caption : "");
  form->DoModal();
  delete form;
}

int scanningFormTicks() { return gScanTicks; }
