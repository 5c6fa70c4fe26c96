// The password question and the password change. The entered texts go back
// to the caller only when the answer is OK, and the form's copies are
// overwritten after use.
#include <cstring>

#include "common_dlgs/commondlgs.h"

namespace {

// Every change of the password edits is reported at once.
const EditItemDef kEdit(IDC_DLG_EDIT, EditItemDef::kImmediate, 0);
const EditItemDef kEditNew(IDC_DLG_EDIT_NEW, EditItemDef::kImmediate, 0);
const EditItemDef kEditAgain(IDC_DLG_EDIT_AGAIN, EditItemDef::kImmediate, 0);
// The list ends with nullptr in place of a count. Both forms below are given this same list, so
// the edit ids must keep their meaning in both dialogs.
const ItemDef* const kPasswordDefs[] = {&kEdit, &kEditNew, &kEditAgain, nullptr};

// The target must hold kDlgTextSize bytes. A longer source is cut to kDlgTextSize - 1 characters,
// and a null source gives an empty string. For "abc" n is 3, so three bytes are copied and to[3]
// ends the text; bytes after that keep their old contents.
void copyText(char* to, const char* from) {
  size_t n = from != nullptr ? strnlen(from, kDlgTextSize - 1) : 0;
  if (n > 0) std::memcpy(to, from, n);
  to[n] = '\0';
}

class AskForStringForm : public AnswerForm {
 public:
  AskForStringForm(Form* parent, int* a)
      : AnswerForm(IDD_ASK_STRING, parent, a, {{kIdOk, 1}, {kIdCancel, 0}, {IDC_DLG_CANCEL, 0}}, kPasswordDefs) {}
  ~AskForStringForm() override { clearSecret(text, sizeof text); }
  // Mirrors the edit into text at each reported change, so the entry can still be read after
  // DoModal has returned.
  bool newvalue(int id, FormValue& v, int) override {
    if (id == IDC_DLG_EDIT) copyText(text, v.Text());
    return true;
  }
  char text[kDlgTextSize] = {};
};

class PasswordResetForm : public AnswerForm {
 public:
  PasswordResetForm(Form* parent, int* a)
      : AnswerForm(IDD_PASSWORD_RESET, parent, a, {{kIdCancel, 0}, {IDC_DLG_CANCEL, 0}}, kPasswordDefs) {}
  // The whole arrays are wiped, not just up to the terminator, because a shorter entry copied over
  // a longer one leaves the old tail behind.
  ~PasswordResetForm() override {
    clearSecret(current, sizeof current);
    clearSecret(fresh, sizeof fresh);
    clearSecret(again, sizeof again);
  }
  bool newvalue(int id, FormValue& v, int) override {
    if (id == IDC_DLG_EDIT) copyText(current, v.Text());
    if (id == IDC_DLG_EDIT_NEW) copyText(fresh, v.Text());
    if (id == IDC_DLG_EDIT_AGAIN) copyText(again, v.Text());
    return true;
  }
  // OK is missing from the answer pairs given to the base class because the two new entries must
  // be compared first. On a mismatch the answer stays 0 and the entries are kept; other ids go to
  // the base class.
  bool Action(int id) override {
    if (id != kIdOk) return AnswerForm::Action(id);
    if (std::strcmp(fresh, again) != 0) {
      showErrorDialog("Error", "New passwords entered do not match", this);
      return true;  // the form stays open
    }
    *answer_ = 1;
    Close();
    return true;
  }
  char current[kDlgTextSize] = {};
  char fresh[kDlgTextSize] = {};
  char again[kDlgTextSize] = {};
};

}  // namespace

// The writes go through a volatile pointer so that the compiler may not drop them as useless
// stores to memory that is about to be freed.
void clearSecret(char* buffer, size_t size) {
  volatile char* p = buffer;
  for (size_t i = 0; i < size; ++i) p[i] = 0;
}

bool askForString(Form* parent, const char* caption, char* text, const char* prompt) {
  int answer = 0;
  auto* f = new AskForStringForm(parent, &answer);
  f->SetText(0, caption ? caption : "");
  f->SetText(IDC_DLG_PROMPT, prompt ? prompt : "");
  // The form's copy is filled before the edit, so an OK without typing hands back the starting
  // text, and a null text starts the edit empty.
  copyText(f->text, text);
  f->SetText(IDC_DLG_EDIT, f->text);
  f->DoModal();
  if (answer != 0 && text != nullptr) copyText(text, f->text);
  // The destructor wipes the form's copy, so the delete has to follow the copy back to the caller.
  delete f;
  return answer != 0;
}

// currentPassword is read to prefill its edit and written back on OK, while newPassword is only
// written. Either may be null. Non-null buffers need kDlgTextSize bytes, and after a cancel both
// keep their contents.
bool askPasswordReset(Form* parent, const char* caption, char* currentPassword, char* newPassword, int) {
  int answer = 0;
  auto* f = new PasswordResetForm(parent, &answer);
  f->SetText(0, caption ? caption : "");
  copyText(f->current, currentPassword);
  f->SetText(IDC_DLG_EDIT, f->current);
  f->DoModal();
  if (answer != 0) {
    if (currentPassword != nullptr) copyText(currentPassword, f->current);
    if (newPassword != nullptr) copyText(newPassword, f->fresh);
  }
  delete f;
  return answer != 0;
}
