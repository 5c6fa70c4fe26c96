// The button questions, the error dialog, the success splash and placement.
#include <algorithm>

#include "common_dlgs/commondlgs.h"
#include "forms_src/formintl.h"

namespace {

// The table turns each button into an answer. The cancel id kIdCancel is listed beside the Cancel
// button, so both give 0.
class OkIgnoreForm : public AnswerForm {
 public:
  OkIgnoreForm(Form* parent, int* a)
      : AnswerForm(IDD_OK_IGNORE, parent, a, {{IDC_DLG_OK, 1}, {IDC_DLG_CANCEL, 0}, {kIdCancel, 0}}) {}
};

class OkRebootForm : public AnswerForm {
 public:
  OkRebootForm(Form* parent, int* a)
      : AnswerForm(IDD_OK_REBOOT, parent, a,
                   {{IDC_DLG_OK, 1}, {IDC_DLG_SKIP, 0}, {kIdCancel, 0}, {IDC_DLG_CANCEL, 0}}) {}
};

// The answers follow DlgAnswer3: 0 continues, 1 skips the device, 2 stops. Every way of cancelling
// counts as stop, so dismissing the question never lets the operation go on.
class ContinueSkipStopForm : public AnswerForm {
 public:
  ContinueSkipStopForm(Form* parent, int* a, int templateId)
      : AnswerForm(templateId, parent, a,
                   {{IDC_DLG_CONTINUE, 0},
                    {IDC_DLG_SKIP_DEVICE, 1},
                    {IDC_DLG_STOP, 2},
                    {kIdCancel, 2},
                    {IDC_DLG_CANCEL, 2}}) {}
};

class OkCancelForm : public AnswerForm {
 public:
  OkCancelForm(Form* parent, int* a)
      : AnswerForm(IDD_OK_CANCEL, parent, a, {{IDC_DLG_OK, 1}, {IDC_DLG_CANCEL, 0}, {kIdCancel, 0}}) {}
};

class OkSkipForm : public AnswerForm {
 public:
  OkSkipForm(Form* parent, int* a)
      : AnswerForm(IDD_OK_SKIP, parent, a,
                   {{IDC_DLG_OK, 1}, {IDC_DLG_SKIP, 0}, {kIdCancel, 0}, {IDC_DLG_CANCEL, 0}}) {}
};

class SplashSuccessForm : public AnswerForm {
 public:
  SplashSuccessForm(Form* parent, int* a, int limit)
      : AnswerForm(IDD_OK_CANCEL, parent, a, {{IDC_DLG_OK, 1}, {IDC_DLG_CANCEL, 0}, {kIdCancel, 0}}),
        limit_(limit) {}
  // The form closes on the first tick beyond the limit: with a limit of 5 that is the sixth tick.
  // No answer is stored here, so a splash that times out leaves the caller's 0 in place.
  void timer() override {
    if (++ticks_ > limit_) Close();
  }

 private:
  int limit_;
  int ticks_ = 0;
};

class YesNoCancelForm : public AnswerForm {
 public:
  YesNoCancelForm(Form* parent, int* a)
      : AnswerForm(IDD_YES_NO_CANCEL, parent, a,
                   {{IDC_DLG_CONTINUE, 0}, {IDC_DLG_SKIP_DEVICE, 1}, {IDC_DLG_CANCEL, 2}, {kIdCancel, 2}}) {}
};

class YesNoAllCancelForm : public AnswerForm {
 public:
  YesNoAllCancelForm(Form* parent, int* a, bool* yesAll, bool* noAll)
      : AnswerForm(IDD_YES_NO_ALL_CANCEL, parent, a, {{IDC_DLG_CANCEL, 2}, {kIdCancel, 2}}),
        yesAll_(yesAll),
        noAll_(noAll) {}
  // The four yes and no buttons are handled here because they also report whether the choice is
  // for all; the rest goes to the base table, which holds the cancel ids. The "no to all" button,
  // for example, stores answer 1 and sets the noAll_ flag to true.
  bool Action(int id) override {
    bool yes = id == IDC_DLG_CONTINUE || id == IDC_DLG_YES_ALL;
    bool no = id == IDC_DLG_SKIP_DEVICE || id == IDC_DLG_NO_ALL;
    if (!yes && !no) return AnswerForm::Action(id);
    *answer_ = yes ? 0 : 1;
    bool* flag = yes ? yesAll_ : noAll_;
    // Only the flag of the chosen side is written, and a plain yes or no resets it to false. The
    // other flag keeps its value, and cancelling touches neither. A null pointer means the caller
    // does not want the flag.
    if (flag != nullptr) *flag = id == IDC_DLG_YES_ALL || id == IDC_DLG_NO_ALL;
    Close();
    return true;
  }

 private:
  bool* yesAll_;
  bool* noAll_;
};

// Unlike the three-way questions this one has four answers, 0 to 3, and kIdCancel gives the same 3
// as skipping all.
class YesSkipForm : public AnswerForm {
 public:
  YesSkipForm(Form* parent, int* a)
      : AnswerForm(IDD_YES_SKIP, parent, a,
                   {{IDC_DLG_YS_YES, 0},
                    {IDC_DLG_YS_YES_ALL, 1},
                    {IDC_DLG_SKIP, 2},
                    {IDC_DLG_SKIP_ALL, 3},
                    {kIdCancel, 3}}) {}
};

// There is no answer to store, so this derives from Form directly and leaves the closing to it.
class ErrorDialogForm : public Form {
 public:
  explicit ErrorDialogForm(Form* parent) : Form(IDD_ERROR_DIALOG, nullptr, parent, parent != nullptr) {}
};

// Sets the common texts, runs the form modally and deletes it.
int runQuestion(Form* form, const char* caption, const char* message, int iconId, int* answer) {
  // Takes over the form: it is deleted here and callers must not touch it afterwards. The answer
  // can still be read because it lives in the caller's variable, not in the form. A null message
  // or a zero icon leaves what the template has, while a null caption becomes empty.
  form->SetText(0, caption ? caption : "");
  if (message != nullptr) form->SetText(IDC_DLG_MESSAGE, message);
  if (iconId != 0) form->SetNum(IDC_DLG_ICON, iconId);
  form->DoModal();
  delete form;
  return *answer;
}

}  // namespace

// Only the pointer is kept, so the answer variable must outlive the form.
AnswerForm::AnswerForm(int templateId, Form* parent, int* answer, std::vector<Button> buttons,
                       const ItemDef* const* defs)
    : Form(templateId, defs, parent, true), answer_(answer), buttons_(std::move(buttons)) {}

// The first matching entry wins. The answer is stored before closing, and a form closed without a
// listed button leaves the value the caller started with.
bool AnswerForm::Action(int id) {
  for (const Button& b : buttons_) {
    if (b.id != id) continue;
    *answer_ = b.answer;
    Close();
    return true;
  }
  return true;  // a button the dialog does not handle does nothing
}

void placeForm(Form* form, int x, int y) {
  form->MoveTo(x, y);
  // The window manager may put the frame a little off; correct once.
  int dx = x - form->ItemLeft(0), dy = y - form->ItemTop(0);
  // The correction repeats the observed error the other way round: asked for 100 and found at 104,
  // dx is -4 and the second move asks for 96.
  if (dx != 0 || dy != 0) form->MoveTo(x + dx, y + dy);
}

void centerOnParent(Form* parent, Form* form) {
  if (parent == nullptr || form == nullptr) return;
  // Item 0 stands for the whole window. A parent at 100 with width 400 and a form of width 200
  // give 100 + 200 - 100 = 200.
  int x = parent->ItemLeft(0) + parent->ItemWidth(0) / 2 - form->ItemWidth(0) / 2;
  int y = parent->ItemTop(0) + parent->ItemHeight(0) / 2 - form->ItemHeight(0) / 2;
  placeForm(form, x, y);
}

Form* topLevelFormOf(Form* form) {
  // Climbs from a child dialog to the owner of its parent until the window is no child, or there
  // is no window or parent to go on with. A null form gives null.
  while (form != nullptr && form->Intl() != nullptr && form->Intl()->Parent() != nullptr) {
    const platform::ui::UiWindow* w = form->Intl()->Window();
    if (w == nullptr || !w->isChildDialog()) break;
    form = form->Intl()->Parent()->Owner();
  }
  return form;
}

void centerFormOver(Form* parent, Form* form, int controlId) {
  if (parent == nullptr || form == nullptr) return;
  int left = parent->ItemLeft(0), top = parent->ItemTop(0);
  int width = parent->ItemWidth(0), height = parent->ItemHeight(0);
  int tx = width / 2, ty = height / 2;
  // A control that the parent does not have is ignored and the parent's centre is used. The
  // control's position is added to the parent's corner below, so it counts from there.
  if (controlId != 0 && parent->Intl()->Item(controlId) != nullptr) {
    tx = parent->ItemLeft(controlId) + parent->ItemWidth(controlId) / 2;
    ty = parent->ItemTop(controlId) + parent->ItemHeight(controlId) / 2;
  }
  int fw = form->ItemWidth(0), fh = form->ItemHeight(0);
  int x = std::max(left + 10, left + tx - fw / 2);
  // This limit comes last and so wins over the margin of 10. For a parent at 100 with width 300
  // and a form of width 400, the margin gives 110 but the right edge pulls x to 0, left of the
  // parent.
  x = std::min(x, left + width - fw);
  int y = std::max(top + 10, top + ty - fh / 2);
  y = std::min(y, top + height - fh);
  placeForm(form, x, y);
}

bool askOkIgnore(const char* caption, int iconId, const char* message, Form* parent) {
  int answer = 0;
  auto* f = new OkIgnoreForm(parent, &answer);
  centerOnParent(parent, f);
  return runQuestion(f, caption, message, iconId, &answer) != 0;
}

bool askOkReboot(const char* caption, const char* message, Form* parent) {
  int answer = 0;
  auto* f = new OkRebootForm(parent, &answer);
  f->SetText(IDC_DLG_OK, "Reboot Device");
  f->SetText(IDC_DLG_SKIP, "Skip");
  centerOnParent(parent, f);
  return runQuestion(f, caption, message, 0, &answer) != 0;
}

int askContinueSkipStop(const char* caption, const char* message, Form* parent) {
  return askContinueSkipStop(caption, message, parent, IDD_CONTINUE_SKIP_STOP, 2072);
}

int askContinueSkipStop(const char* caption, const char* message, Form* parent, int templateId, int iconId) {
  // Starting from 2 makes a form that closes without a button mean stop.
  int answer = 2;
  auto* f = new ContinueSkipStopForm(parent, &answer, templateId);
  f->SetFont(IDC_DLG_MESSAGE, "arial", 140, 0);
  return runQuestion(f, caption, message, iconId, &answer);
}

void showErrorDialog(const char* caption, const char* message, Form* parent, int controlId) {
  auto* f = new ErrorDialogForm(parent);
  f->SetText(0, caption ? caption : "");
  // A null message is shown as empty text here, whereas runQuestion would keep the template's
  // text.
  f->SetText(IDC_DLG_ERROR_TEXT, message ? message : "");
  centerFormOver(parent, f, controlId);
  f->DoModal();
  delete f;
}

bool askOkCancel(const char* caption, int iconId, const char* message, Form* parent, int controlId,
                 const char* okText) {
  int answer = 0;
  auto* f = new OkCancelForm(parent, &answer);
  // Passing null gives the button an empty label, not the template's one, so callers should supply
  // a text.
  f->SetText(IDC_DLG_OK, okText ? okText : "");
  centerFormOver(parent, f, controlId);
  return runQuestion(f, caption, message, iconId, &answer) != 0;
}

bool askOkSkip(const char* caption, const char* message, Form* parent) {
  int answer = 0;
  auto* f = new OkSkipForm(parent, &answer);
  centerOnParent(parent, f);
  return runQuestion(f, caption, message, 0, &answer) != 0;
}

bool showSplashSuccess(const char* caption, int iconId, const char* message, Form* parent, int tickLimit) {
  int answer = 0;
  auto* f = new SplashSuccessForm(parent, &answer, tickLimit);
  // The template is shared with the OK and Cancel question, but a splash has nothing to cancel.
  // The result is true only if OK is pressed before the ticks run out.
  f->ShowItem(IDC_DLG_CANCEL, false);
  return runQuestion(f, caption, message, iconId, &answer) != 0;
}

int askYesNoCancel(int iconId, const char* caption, const char* message, Form* parent, int fontHeight) {
  int answer = 2;
  auto* f = new YesNoCancelForm(parent, &answer);
  f->SetFont(IDC_DLG_MESSAGE, "arial", fontHeight, 0);
  centerOnParent(parent, f);
  return runQuestion(f, caption, message, iconId, &answer);
}

int askYesNoAllCancel(int iconId, const char* caption, const char* message, bool* yesToAll, bool* noToAll,
                      Form* parent) {
  // The two flags are not initialised here, so after a cancel they hold whatever the caller put in
  // them.
  int answer = 2;
  auto* f = new YesNoAllCancelForm(parent, &answer, yesToAll, noToAll);
  f->SetFont(IDC_DLG_MESSAGE, "arial", 140, 0);
  centerOnParent(parent, f);
  return runQuestion(f, caption, message, iconId, &answer);
}

int askYesSkip(const char* caption, const char* message, Form* parent) {
  // Starts at the value of a single skip, so closing without any listed button does not count as
  // yes.
  int answer = 2;
  auto* f = new YesSkipForm(parent, &answer);
  return runQuestion(f, caption, message, 0, &answer);
}
