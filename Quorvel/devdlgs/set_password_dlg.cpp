// The two password forms. The texts are masked and reach the caller's
// 16-byte buffers however the form ends, confirmed or not (the caller goes
// by the answer); the forms' own copies and edits are overwritten when the
// forms go; nothing here logs them.
#include <cstring>

#include "Quorvel/devdlgs/devdlgs.h"
#include "Quorvel/devdlgs/devdlgs_ids.h"
#include "common_dlgs/commondlgs.h"
#include "forms_src/form.h"

namespace {

constexpr int kDevicePasswordSize = 16;  // the caller's buffers, NUL included
// The form's own buffer is larger than the caller's; runGetPassword cuts the text when copying it
// back.
constexpr int kGetPasswordSize = 64;

// Copies at most size - 1 characters and ends the text.
void copySecret(char* to, const char* from, int size) {
  // Reads at most size - 1 characters, so a source without an end mark is not overrun. With size
  // 16, "abc" gives n = 3 and 13 zero bytes, while a 20-character text gives n = 15 and one. A
  // null source clears the whole buffer, and the zero fill removes what a longer earlier text left
  // behind.
  size_t n = from != nullptr ? strnlen(from, static_cast<size_t>(size - 1)) : 0;
  if (n > 0) std::memcpy(to, from, n);
  std::memset(to + n, 0, static_cast<size_t>(size) - n);
}

// Every keystroke in the password edits is reported at once.
const EditItemDef kPreviousEdit(IDC_PWD_PREVIOUS, EditItemDef::kImmediate, 0);
const EditItemDef kNewEdit(IDC_PWD_NEW, EditItemDef::kImmediate, 0);
const ItemDef* const kSetPasswordDefs[] = {&kPreviousEdit, &kNewEdit, nullptr};
const EditItemDef kPasswordEdit(IDC_PWD_TEXT, EditItemDef::kImmediate, 0);
const ItemDef* const kGetPasswordDefs[] = {&kPasswordEdit, nullptr};

class SetPasswordForm : public Form {
 public:
  SetPasswordForm(Form* parent, const char* previous, bool showUseDefined)
      : Form(IDD_SET_PASSWORD, kSetPasswordDefs, parent, true) {
    copySecret(previous_, previous, kDevicePasswordSize);
    SetText(IDC_PWD_PREVIOUS, previous_);
    ShowItem(IDC_PWD_USE_DEFINED, showUseDefined);
    SetNum(IDC_PWD_USE_DEFINED, 0);
  }
  // Overwrites the edits as well as both buffers, so the results have to be copied out before the
  // form is deleted.
  ~SetPasswordForm() override {
    SetText(IDC_PWD_PREVIOUS, "");
    SetText(IDC_PWD_NEW, "");
    clearSecret(previous_, sizeof previous_);
    clearSecret(new_, sizeof new_);
  }

  bool newvalue(int id, FormValue& value, int ix) override {
    // Stored at every keystroke, so the buffers already match the edits when the form closes and
    // Action has nothing to collect.
    if (id == IDC_PWD_PREVIOUS) copySecret(previous_, value.Text(), kDevicePasswordSize);
    if (id == IDC_PWD_NEW) copySecret(new_, value.Text(), kDevicePasswordSize);
    return Form::newvalue(id, value, ix);
  }
  bool newselect(int id, int, int select) override {
    if (id == IDC_PWD_USE_DEFINED) useDefined_ = select != 0;
    return true;
  }
  bool Action(int id) override {
    if (id == kIdOk) {
      Close();
    } else if (id == kIdCancel) {
      cancelled_ = true;
      Close();
    }
    return true;
  }

  char previous_[kDevicePasswordSize] = {};
  char new_[kDevicePasswordSize] = {};
  bool useDefined_ = false;
  bool cancelled_ = false;
};

class GetPasswordForm : public Form {
 public:
  GetPasswordForm(Form* parent, const char* text) : Form(IDD_GET_PASSWORD, kGetPasswordDefs, parent, true) {
    // The caller's text is read only up to 15 characters although text_ could hold 63, because the
    // caller's buffer has just 16 bytes.
    copySecret(text_, text, kDevicePasswordSize);
    SetText(IDC_PWD_TEXT, text_);
  }
  ~GetPasswordForm() override {
    SetText(IDC_PWD_TEXT, "");
    clearSecret(text_, sizeof text_);
  }

  bool newvalue(int id, FormValue& value, int ix) override {
    if (id == IDC_PWD_TEXT) copySecret(text_, value.Text(), kGetPasswordSize);
    return Form::newvalue(id, value, ix);
  }
  bool Action(int id) override {
    // ok_ starts false and becomes true only here, so a form ended in another way answers false.
    if (id == IDC_PWD_OK) {
      ok_ = true;
      Close();
    } else if (id == kIdCancel || id == 5) {
      ok_ = false;
      Close();
    }
    return true;
  }

  char text_[kGetPasswordSize] = {};
  bool ok_ = false;
};

}  // namespace

bool runSetPassword(Form* parent, char* previous, char* newPassword, bool* useDefined, bool showUseDefined) {
  auto* form = new SetPasswordForm(parent, previous, showUseDefined);
  form->DoModal();
  // Results are taken between DoModal and delete, since the destructor wipes them. They are copied
  // whatever the answer, so previous and newPassword must each have room for 16 bytes.
  copySecret(previous, form->previous_, kDevicePasswordSize);
  copySecret(newPassword, form->new_, kDevicePasswordSize);
  if (useDefined != nullptr) *useDefined = form->useDefined_;
  const bool confirmed = !form->cancelled_;
  delete form;
  return confirmed;
}

bool runGetPassword(Form* parent, char* password) {
  auto* form = new GetPasswordForm(parent, password);
  form->DoModal();
  // Here the 64-byte text is cut to the caller's 16: of 20 typed characters the first 15 come
  // back.
  copySecret(password, form->text_, kDevicePasswordSize);
  const bool ok = form->ok_;
  delete form;
  return ok;
}
