// The firmware loader's scanning form, flashing form and HEX file error
// dialog.
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "common_dlgs/commondlgs.h"
#include "qvISP/isp_ids.h"
#include "qvISP/ispscan.h"
#include "qvISP/ui/ispforms.h"
#include "qvtoolslib/textutil.h"
#include "qvtoolslib/tokens.h"
#include "runtime/qvnet.h"

namespace {

// Dialog units of the error dialog's offset from its parent's corner.
constexpr int kErrorOffsetUnits = 50;

// Modal error box. Id 0 stands for the form itself here, so text 0 is the caption and item 0 of
// the parent gives the parent's corner. A null text shows as empty, and without a parent the box
// is not moved.
class errormsgform : public Form {
 public:
  errormsgform(Form* parent, const char* caption, const char* text) : Form(IDD_ISP_ERROR, nullptr, parent, true) {
    SetText(0, caption);
    SetText(IDC_ISP_ERROR_TEXT, text != nullptr ? text : "");
    if (parent != nullptr) {
      // Dialog units to pixels through the Ok button's known width of 50.
      const int offset = ItemWidth(kIdCancel) * kErrorOffsetUnits / 50;
      // An Ok button 75 pixels wide gives 75 * 50 / 50 = 75 pixels, used both right and down.
      MoveTo(parent->ItemLeft(0) + offset, parent->ItemTop(0) + offset);
    }
  }
};

// Works through the address list from its timer, one address per tick, so that the form can react
// between two devices. next_ is the position in the list, and done_ makes ticks that come after
// Close() harmless.
class ScanningForm : public Form {
 public:
  ScanningForm(Form* parent, DlgParent* logger, qvNet* net, const char* addressText, const IspOem* oem)
      : Form(IDD_ISP_SCAN, nullptr, parent, true), logger_(logger), net_(net), scanner_(newDevScanner(net, oem)) {
    splitToList(addresses_, addressText);
  }
  // The transport is borrowed, so it is closed but not deleted. This body runs before scanner_ is
  // destroyed.
  ~ScanningForm() override {
    if (net_ != nullptr) net_->Close();
  }

  void timer() override {
    if (done_) return;
    // An empty list ends at the first tick. This check also keeps step() from dividing by a count
    // of zero.
    if (next_ >= static_cast<int32_t>(addresses_.size())) {
      done_ = true;
      Close();
      return;
    }
    step(addresses_[static_cast<size_t>(next_)]);
    ++next_;
  }

  bool Action(int id) override {
    if (id == kIdCancel) {
      done_ = true;
      Close();
    }
    return false;
  }

 private:
  void step(int32_t address) {
    const int count = static_cast<int>(addresses_.size());
    char text[256];
    formatToBuffer(text, sizeof text, "Scanning device(%d)   %d of %d ...", static_cast<int>(address), next_ + 1,
                   count);
    SetText(IDC_ISP_STATUS, text);
    // Set before the scan, so the bar shows the addresses already finished: four addresses give 0,
    // 25, 50 and 75.
    SetNum(IDC_ISP_BAR, next_ * 100 / count);
    std::unique_ptr<DeviceIdent> ident(scanner_->scan(address));
    formatToBuffer(text, sizeof text, ident->found() ? "Found device(%d)" : "Device(%d) not responding.",
                   static_cast<int>(address));
    SetText(IDC_ISP_STATUS, text);
    // The text goes through "%s" so that a percent sign in it is not read as a format.
    logger_->log(kIspLogInfo, "%s", ident->text());
  }

  DlgParent* logger_;
  qvNet* net_;
  std::unique_ptr<DevScanner> scanner_;
  std::vector<int32_t> addresses_;
  int32_t next_ = 0;
  bool done_ = false;
};

}  // namespace

void showHexFileError(Form* parent, const char* text) { showIspError(parent, "qvISP Hex File Error", text); }

void showIspError(Form* parent, const char* caption, const char* text) {
  auto* form = new errormsgform(parent, caption, text);
  form->Show();
  form->DoModal();
  delete form;
}

// Returns once the form has closed; deleting the form then closes net, which stays the caller's.
void runIspScanningForm(Form* parent, DlgParent* logger, qvNet* net, const char* addressText, const IspOem* oem) {
  auto* form = new ScanningForm(parent, logger, net, addressText, oem);
  form->SetText(0, "Scanning Dialog");
  form->Show();
  form->DoModal();
  delete form;
}

// The job gets this form as its host and reports back through the FlashJobHost methods below.
FlashingForm::FlashingForm(Form* parent, FlashJobSetup setup) : Form(IDD_ISP_SCAN, nullptr, parent, true) {
  job_ = std::make_unique<FlashJob>(std::move(setup), this);
}

FlashingForm::~FlashingForm() {
  // The page writer is joined here; its last report is logged, none posted.
  job_->close();
}

void FlashingForm::timer() { job_->tick(); }

// The receiving end of post(), which packs the report into wparam.
void FlashingForm::usermsg(intptr_t wparam, intptr_t) { job_->message(static_cast<FlashReport>(wparam)); }

// "Stop", Escape and the close box: the summary closes the form.
bool FlashingForm::Action(int id) {
  if (id == kIdCancel) {
    // While the job runs, a press asks it to stop and leaves the form open; the form closes
    // through finished() or a press after the job is done.
    if (job_->done()) Close();
    else job_->stop();
  }
  return false;
}

void FlashingForm::showStatus(const char* text) { SetText(IDC_ISP_STATUS, text); }

void FlashingForm::showBar(int32_t percent) { SetNum(IDC_ISP_BAR, percent); }

int32_t FlashingForm::askMismatch(const char* text) {
  return askContinueSkipStop("Hex Device miss-match", text, this, IDD_ISP_MISMATCH, IDI_ISP_APP);
}

void FlashingForm::pause(int32_t ms) {
  if (ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}
