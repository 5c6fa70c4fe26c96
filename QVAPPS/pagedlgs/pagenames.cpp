// The one-line name dialogs of the page commands: the name of a new,
// renamed or duplicated page (dialog 159) and a page's title (dialog 570).
#include <algorithm>
#include <climits>
#include <cstring>
#include <string>

#include "QVAPPS/pagedlgs/pagedlgs.h"
#include "QVAPPS/pagedlgs/pagedlgs_ids.h"
#include "common_dlgs/commondlgs.h"
#include "forms_src/form.h"
#include "model/pagedef.h"
#include "model/project_mgr.h"
#include "qvtoolslib/textutil.h"

namespace {

const EditItemDef kNameDef(IDC_PD_PAGE_NAME, EditItemDef::kImmediate, 0);
const ItemDef* const kDefs[] = {&kNameDef, nullptr};

// The caller's buffer size as the text helpers take it.
int bufferSize(size_t size) { return static_cast<int>(std::min<size_t>(size, INT_MAX)); }

class NameForm : public Form {
 public:
  NameForm(int templateId, Form* parent, const char* start, size_t size)
      : Form(templateId, kDefs, parent, true), size_(bufferSize(std::min<size_t>(size, kPageTextSize))) {
    copyString(text_, start, sizeof text_);
    SetText(IDC_PD_PAGE_NAME, text_);
  }

  bool newvalue(int id, FormValue& value, int) override {
    if (id == IDC_PD_PAGE_NAME) copyString(text_, value.Text(), sizeof text_);
    return true;
  }

  bool Action(int id) override {
    trace(__FILE__, __LINE__, "NameForm::Action id=%d", id);
    if (id != IDC_PD_OK) return Form::Action(id);
    if (mayAccept()) {
      accepted_ = true;
      Close();
    }
    return true;
  }

  // The edited text as the caller will store it.
  const char* text() {
    copyString(stored_, text_, size_);
    return stored_;
  }
  bool accepted() const { return accepted_; }

 protected:
  virtual bool mayAccept() { return true; }

 private:
  int size_;
  char text_[kPageTextSize] = {};
  char stored_[kPageTextSize] = {};
  bool accepted_ = false;
};

class NewPageDlg : public NameForm {
 public:
  NewPageDlg(Form* parent, const char* start, size_t size) : NameForm(IDD_NEW_PAGE, parent, start, size) {}

 protected:
  // A blank name would leave the caller's name as it was (a second
  // "Untitled"): the dialog stays open for a real one.
  bool mayAccept() override {
    const char* name = text();
    if (isBlankText(name)) return false;
    if (!theProject || theProject->isPageNameFree(name)) return true;
    askOkCancel("Page already exists", IDI_PAGE_EXISTS,
                "That page name already exists in the project, please choose another page name", this, 0, "OK");
    return false;
  }
};

// Runs the form and hands a non-blank edited text back.
bool runNameForm(NameForm* f, char* buffer, size_t size) {
  f->DoModal();
  const bool accepted = f->accepted();
  const char* text = f->text();
  if (!isBlankText(text)) copyString(buffer, text, bufferSize(size));
  delete f;
  return accepted;
}

}  // namespace

bool showNewPageDlg(Form* parent, char* name, size_t size, bool useAsGiven) {
  if (name == nullptr || size == 0) return false;
  // The caller's text may fill its buffer without an end.
  char start[kPageTextSize] = {};
  copyString(start, std::string(name, strnlen(name, size)).c_str(), sizeof start);
  if (!useAsGiven && theProject) copyString(start, theProject->uniquePageName(start), sizeof start);
  return runNameForm(new NewPageDlg(parent, start, size), name, size);
}

bool showRenameDlg(Form* parent, char* text, size_t size) {
  if (text == nullptr || size == 0) return false;
  const std::string start(text, strnlen(text, size));
  return runNameForm(new NameForm(IDD_PAGE_TITLE, parent, start.c_str(), size), text, size);
}
