// The program upload: the chooser of devices and file (573), the page by
// page progress form (109), one device's checks and pages, the command.
#include <memory>

#include "forms_src/itemdef.h"
#include "fieldcore/progfile.h"
#include "qvUPLOAD/qvprogrammer.h"
#include "qvUPLOAD/ui/uploadforms.h"
#include "qvUPLOAD/upload_ids.h"
#include "qvtoolslib/textutil.h"
#include "qvtoolslib/fieldcheck.h"
#include "qvtoolslib/tokens.h"

namespace {

// The path reaches the form with every keystroke, as an edit reports each
// change: Enter presses the default button without leaving the edit.
const EditItemDef kChooserPathDef(IDC_UP_PATH, EditItemDef::kImmediate, 0);
const ItemDef* const kChooserDefs[] = {&kChooserPathDef, nullptr};

class GetUploadsInfoForm : public Form {
 public:
  // The selection starts as a copy of all addresses, matching the rows selected below, so pressing
  // Start without touching the list uploads to every listed device.
  GetUploadsInfoForm(const std::vector<int32_t>& addresses, Form* parent, const char* path)
      : Form(IDD_UPLOAD_CHOOSER, kChooserDefs, parent), addresses_(addresses), selected_(addresses) {
    copyString(path_, path, sizeof path_);
    Delete(IDC_UP_LIST, -1);
    char entry[32];
    for (size_t i = 0; i < addresses_.size(); ++i) {
      formatToBuffer(entry, sizeof entry, "dev(%d)", static_cast<int>(addresses_[i]));
      SetText(IDC_UP_LIST, entry, -1);
    }
    for (size_t i = 0; i < addresses_.size(); ++i) Select(IDC_UP_LIST, static_cast<int>(i));
    SetText(IDC_UP_PATH, path_);
  }
  // Start and Cancel both close the form; only ok_ tells them apart. It stays false until Start is
  // pressed, so a form closed any other way counts as cancelled.
  bool Action(int id) override {
    if (id == IDC_UP_START || id == kIdCancel) {
      ok_ = id == IDC_UP_START;
      Close();
    } else if (id == IDC_UP_BROWSE) {
      browseProgramFile(this, path_);
    }
    return true;
  }
  bool newvalue(int id, FormValue& value, int) override {
    if (id == IDC_UP_PATH) {
      copyString(path_, value.Text(), sizeof path_);
    } else if (id == IDC_UP_LIST) {
      // The selection is rebuilt from scratch on each change. Row i stands for addresses_[i]
      // because the constructor appended the rows in that order: with addresses 3, 7, 9 and rows 0
      // and 2 selected, the result is 3, 9. A null list leaves the selection empty, which
      // uploadProgram refuses.
      selected_.clear();
      const FormSelectList* list = value.SelectList();
      for (size_t i = 0; i < addresses_.size(); ++i)
        if (list != nullptr && list->IsSelected(static_cast<int>(i))) selected_.push_back(addresses_[i]);
    }
    return true;
  }
  bool ok() const { return ok_; }
  const char* path() const { return path_; }
  const std::vector<int32_t>& selected() const { return selected_; }

 private:
  std::vector<int32_t> addresses_;
  std::vector<int32_t> selected_;
  char path_[kUploadTextSize] = {};
  bool ok_ = false;
};

// Sends the loaded program one page per timer tick, so that Abort can be handled between pages. It
// ends once, through finish(), with either completed_ set or a text in error_. The uploader is
// borrowed and must outlive the form.
class ProgForm : public Form {
 public:
  ProgForm(Form* parent, QVProgrammer* uploader)
      : Form(IDD_UPLOAD_PROG, nullptr, parent), uploader_(uploader), pages_(uploader->pageCount()) {
    SetText(0, "Quorvel Program Upload");
    SetText(IDC_UP_PROG_TEXT, "");
    SetReal(IDC_UP_PROG_BAR, 0);
  }
  void timer() override {
    // A tick that still arrives after finish() must not send another page or change the outcome.
    if (done_) return;
    // Completion is noticed on the tick after the last page, so the final text and full bar stay
    // up for one interval. With no pages the form completes at once, and the division by pages_
    // below is never reached.
    if (next_ >= pages_) {
      completed_ = true;
      finish();
      return;
    }
    const char* error = nullptr;
    if (!uploader_->sendPage(next_, error)) {
      error_ = std::string("Send Program error: ") + (error != nullptr ? error : "");
      finish();
      return;
    }
    char text[64];
    formatToBuffer(text, sizeof text, "Uploading Page %d of %d", static_cast<int>(next_) + 1,
                   static_cast<int>(pages_));
    SetText(IDC_UP_PROG_TEXT, text);
    // The page just sent is counted, in whole percent: three pages show 33, 66 and 100.
    SetReal(IDC_UP_PROG_BAR, (next_ + 1) * 100 / pages_);
    ++next_;
  }
  bool Action(int id) override {
    // Once done, a late Cancel or Abort is ignored, so it cannot replace a send error or mark a
    // finished upload as aborted.
    if ((id == kIdCancel || id == IDC_UP_ABORT) && !done_) {
      error_ = "Upload Aborted";
      finish();
    }
    return true;
  }
  bool completed() const { return completed_; }
  const std::string& error() const { return error_; }

 private:
  void finish() {
    done_ = true;
    Close();
  }

  QVProgrammer* uploader_;
  int32_t pages_;
  int32_t next_ = 0;
  bool completed_ = false;
  bool done_ = false;
  std::string error_;
};

}  // namespace

// On input path fills the edit; path and selected are written only after Start, so cancelling
// leaves both as they were. The results are copied out before the form is deleted.
bool runGetUploadsInfoForm(const std::vector<int32_t>& addresses, Form* parent, char (&path)[kUploadTextSize],
                           std::vector<int32_t>& selected) {
  auto* form = new GetUploadsInfoForm(addresses, parent, path);
  form->Show();
  form->DoModal();
  const bool ok = form->ok();
  if (ok) {
    copyString(path, form->path(), kUploadTextSize);
    selected = form->selected();
  }
  delete form;
  return ok;
}

bool runProgForm(Form* parent, int x, int y, QVProgrammer* uploader, std::string& error) {
  auto* form = new ProgForm(parent, uploader);
  // Placed once shown: showing settles the window's final height.
  form->Show();
  // y is where the bottom edge goes, so the form's own height is subtracted to get its top.
  form->MoveTo(x, y - form->ItemHeight(0));
  form->DoModal();
  const bool ok = form->completed();
  if (!ok) error = form->error().substr(0, 1023);
  delete form;
  return ok;
}

bool UPLOADMainForm::uploadToDevice(QVProgrammer* uploader) {
  const char* error = nullptr;
  if (!uploader->checkPreConfig(error)) {
    log(kAppLogError, "%s", error);
    return false;
  }
  // The progress form's bottom edge lands half a button height above the upload button: window top
  // 100, button top 300 and height 20 give 390.
  const int y = ItemTop(0) + ItemTop(IDC_UP_UPLOAD) - ItemHeight(IDC_UP_UPLOAD) / 2;
  std::string text;
  if (!runProgForm(this, ItemLeft(0), y, uploader, text)) {
    log(kAppLogError, "%s", text.c_str());
    return false;
  }
  return true;
}

void UPLOADMainForm::uploadProgram() {
  std::vector<int32_t> addresses;
  std::string badList;
  splitAddressList(addresses, settings_.address, badList);  // the command frame logged a refusal
  if (addresses.empty()) {
    log(kAppLogError, "No valid device address specified.");
    return;
  }
  std::vector<int32_t> selected;
  if (!runGetUploadsInfoForm(addresses, this, settings_.programPath, selected)) return;
  if (selected.empty()) {
    log(kAppLogError, "No valid device address selected.");
    showUploadError(this, "Error", "Upload Failed to start");
    return;
  }
  if (isSeparatorsOnly(settings_.programPath)) {
    log(kAppLogError, "No valid hex file selected.");
    showUploadError(this, "Error", "Upload Failed to start");
    return;
  }
  // One programmer serves all devices: the file is loaded once, and setAddress retargets it in the
  // loop. The check for an empty selection above is what makes front() valid.
  std::unique_ptr<QVProgrammer> uploader(newQVProgrammer(active_, selected.front()));
  const char* error = nullptr;
  if (!uploader->load(settings_.programPath, error)) {
    log(kAppLogError, "Error:%s, Starting program upload", error);
    showUploadError(this, "Error", "Upload Failed to start");
    return;
  }
  bool anyFailed = false;
  for (int32_t a : selected) {
    log(kAppLogInfo, "Uploading Device(%d) with %s", static_cast<int>(a), settings_.programPath);
    uploader->setAddress(a);
    // A failed or aborted device does not stop the loop; the remaining ones are still tried, and a
    // single message at the end reports the failure.
    if (!uploadToDevice(uploader.get())) anyFailed = true;
  }
  if (anyFailed) showUploadError(this, "Upload Error", "Uploads Completed With Error(s).");
}
