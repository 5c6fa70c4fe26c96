/*
 * Forwards a form's operations to its Formintl, which finds the addressed item or the window. A
 * setter on an unknown id does nothing, and a getter returns 0 or null. The numeric setters turn
 * reserved "no value" numbers into empty text before they reach the item. The default callbacks
 * accept what the user does, and Cancel closes the form. DoModal runs a nested message loop and
 * holds the opener's window until the form closes.
 */
#include "forms_src/form.h"

#include <QApplication>
#include <cstring>

#include "forms_src/formapp.h"
#include "forms_src/formintl.h"
#include "forms_src/form_item.h"
#include "platform/codepage.h"
#include "platform/ui/uidialogs.h"

using platform::ui::UiWindow;

Form::Form(int templateId, const ItemDef* const* defs, Form* parent, bool owner, bool minimised)
    : intl_(nullptr) {
  // Children link to the parent's Formintl, not to the Form; modalOwnerOf later follows that link
  // to find the window that opened this one.
  intl_ = new Formintl(this, templateId, defs, parent != nullptr ? parent->intl_ : nullptr, owner, minimised);
}

Form::~Form() { delete intl_; }

// An override that does not pass kIdCancel on to this version must close the form itself.
bool Form::Action(int id) {
  if (id == kIdCancel) Close();
  return true;
}

bool Form::newvalue(int, FormValue&, int) { return true; }
bool Form::newselect(int, int, int) { return true; }
void Form::ScrollEvent(int, ScrollSection*) {}
void Form::newscrollselect(int, int) {}
void Form::focus(int, bool) {}
void Form::usermsg(intptr_t, intptr_t) {}

void Form::SetData(int id, void* data, int) {
  if (AppSetItem* it = intl_->Item(id)) it->SetData(data);
}

void Form::SetColors(int id, const FormColors& colors, int) {
  if (AppSetItem* it = intl_->Item(id)) it->SetColors(colors);
}

void Form::SetInt64(int id, uint32_t low, int32_t high, int ix) {
  AppSetItem* it = intl_->Item(id);
  if (it == nullptr) return;
  // As a signed 64-bit number this pair is -2147483646, the one value that blanks the item; its
  // neighbours are shown as numbers.
  if (low == 0x80000002u && high == -1) {
    it->SetText("", ix);
  } else {
    it->SetInt64(low, high, ix);
  }
}

void Form::SetNum(int id, int value, int ix) {
  AppSetItem* it = intl_->Item(id);
  if (it == nullptr) return;
  if (value == kFormNoInt) {
    it->SetText("", ix);
  } else {
    it->SetNum(value, ix);
  }
}

void Form::SetReal(int id, double value, int ix) {
  AppSetItem* it = intl_->Item(id);
  if (it == nullptr) return;
  // Everything at or below the limit counts as no value, so the test does not depend on an exact
  // floating-point match.
  if (value <= static_cast<double>(kFormNoRealLimit)) {
    it->SetText("", ix);
  } else {
    it->SetReal(value, ix);
  }
}

void Form::SetText(int id, const char* text, int ix) {
  if (AppSetItem* it = intl_->Item(id)) it->SetText(text ? text : "", ix);
}

void Form::SetTextW(int id, const char16_t* text, int ix) {
  std::string narrow;
  // A null text skips the loop and leaves narrow empty, so the item is cleared, just as with
  // SetText.
  for (const char16_t* p = text; p != nullptr && *p != 0; ++p) {
    const int byte = platform::unicodeToAnsi(*p);
    if (byte < 0) return;  // not representable in 8 bits: nothing is set
    narrow.push_back(static_cast<char>(byte));
  }
  SetText(id, narrow.c_str(), ix);
}

void Form::SetColorIx(int id, int colorSet, int) {
  if (AppSetItem* it = intl_->Item(id)) it->SetColorIx(colorSet);
}

void Form::SetFont(int id, const char* face, int height, int style, int) {
  if (AppSetItem* it = intl_->Item(id)) it->SetFont(face, height, style);
}

void Form::Enable(int id, bool on, int ix) {
  if (AppSetItem* it = intl_->Item(id)) it->Enable(on, ix);
}

void Form::ShowItem(int id, bool on, int ix) {
  if (AppSetItem* it = intl_->Item(id)) it->Show(on, ix);
}

void Form::MoveItem(int id, int x, int y) {
  if (AppSetItem* it = intl_->Item(id)) it->Move(x, y);
}

void Form::ResizeItem(int id, int cx, int cy) {
  if (AppSetItem* it = intl_->Item(id)) it->Resize(cx, cy);
}

void Form::Delete(int id, int ix) {
  if (AppSetItem* it = intl_->Item(id)) it->Delete(ix);
}

void Form::Select(int id, int ix) {
  if (AppSetItem* it = intl_->Item(id)) it->Select(ix);
}

ScrollInfo* Form::GetScrollInfo(int id) {
  AppSetItem* it = intl_->Item(id);
  return it ? it->GetScrollInfo() : nullptr;
}

int Form::ItemWidth(int id) {
  AppSetItem* it = intl_->Item(id);
  return it ? it->GetWidth() : 0;
}

int Form::ItemHeight(int id) {
  AppSetItem* it = intl_->Item(id);
  return it ? it->GetHeight() : 0;
}

int Form::ItemLeft(int id) {
  AppSetItem* it = intl_->Item(id);
  return it ? it->GetLeft() : 0;
}

int Form::ItemTop(int id) {
  AppSetItem* it = intl_->Item(id);
  return it ? it->GetTop() : 0;
}

void* Form::Query(int id, void* x) {
  AppSetItem* it = intl_->Item(id);
  return it ? it->Query(x) : nullptr;
}

void Form::Show() {
  if (UiWindow* w = intl_->Window()) w->show();
}

void Form::Hide() {
  if (UiWindow* w = intl_->Window()) w->hide();
}

void Form::Maximize() {
  if (UiWindow* w = intl_->Window()) w->showMaximized();
}

void Form::Minimize() {
  if (UiWindow* w = intl_->Window()) w->showMinimized();
}

void Form::Activate() {
  UiWindow* w = intl_->Window();
  if (w == nullptr) return;
  // A minimised window has to be restored first, since raising it alone would not bring it back to
  // the screen.
  if (w->isMinimized()) w->showNormal();
  w->raise();
  w->activateWindow();
}

void Form::MoveTo(int x, int y) {
  if (UiWindow* w = intl_->Window()) w->move(x, y);
  // Records that the program chose the position; DoModal hands this on to holdOver. The mark is
  // set even when there is no window to move.
  intl_->MarkPlaced();
}

namespace {

// The window a modal run holds: the top-level window of the form that
// opened this one (a pane's or a tab's is the main window around it). While
// another form waits for an answer over that window, the new form goes over
// the newest of them: a person answers the newest question first, and the
// window beneath stays held until every form over it has closed.
UiWindow* modalOwnerOf(Formintl& intl) {
  UiWindow* self = intl.Window();
  UiWindow* opener = intl.Parent() != nullptr ? intl.Parent()->Window() : nullptr;
  // A form without a parent form falls back on the dialog around its own window. DoModal has
  // already made sure that self is not null.
  if (opener == nullptr) opener = self->parentDialog();
  UiWindow* owner = UiWindow::answeringWindow(opener);
  // Null tells DoModal to hold nothing; without this test a form could disable its own window and
  // could then not be answered.
  return owner != self ? owner : nullptr;
}

}  // namespace

void Form::DoModal() {
  UiWindow* w = intl_->Window();
  if (w == nullptr) return;  // nothing could ever close it
  // Guarded pointers, because the nested loop can run code that destroys either window; both are
  // tested again after it.
  QPointer<UiWindow> owner = modalOwnerOf(*intl_);
  if (!owner.isNull()) {
    if (owner->isMinimized()) owner->showNormal();
    owner->raise();
    owner->activateWindow();
    // Comes after the restore and the raise, so the held window is visible beneath the form while
    // it takes no input.
    owner->setEnabled(false);
  }
  // The form waits for an answer, so it is on the screen and has the focus
  // whatever its template says; where the program put it stays its place.
  QPointer<UiWindow> self = w;
  w->holdOver(owner.data(), intl_->Placed());
  *intl_->OpenFlag() = 1;
  // The open flag is set before the form is added and the loop starts, because the loop watches
  // that flag to know when to end.
  theFormApp.Add(intl_);
  // The flag lives in the form; its destructor ends the loop should the form
  // go away while it runs.
  runMessageLoop(theFormApp, intl_->OpenFlag());
  if (!self.isNull()) self->releaseHold();
  if (!owner.isNull()) {
    // Enabled before it is activated, so that the window can take input again when the focus
    // returns to it.
    owner->setEnabled(true);
    owner->activateWindow();
  }
}

void placePane(Form& f, int32_t x, int32_t y, int32_t width, int32_t height) {
  // Leaves a margin inside the given rectangle: 200 by 100 at (0, 0) puts the form at (1, 8) and
  // sizes item 0 to 198 by 90. Showing comes last, so the pane appears already in place.
  f.MoveTo(x + 1, y + 8);
  f.ResizeItem(0, width - 2, height - 10);
  f.Show();
}

void Form::Close() {
  intl_->Close();
  // The deletion is deferred because Close can be called from the form's own callbacks, as Action
  // does, and the object must outlive that call.
  if (selfOwned_) theFormApp.DeleteLater(this);
}

void Form::RefreshItems() {
  // All items are refreshed before the focus callback runs, so the form sees up-to-date items when
  // it is told again which one has the focus.
  for (FrmItemType* w : intl_->Wrappers()) w->Refresh();
  UiWindow* win = intl_->Window();
  if (win == nullptr) return;
  if (platform::ui::UiControl* c = win->focusedControl()) {
    // The control's user pointer leads back to its item wrapper; a control without one causes no
    // focus report.
    if (auto* w = static_cast<FrmItemType*>(c->user)) focus(w->ItemId(), true);
  }
}

bool Form::PostUserMsg(intptr_t wparam, intptr_t lparam) {
  return UiWindow::postUserMessage(intl_->PostTarget(), wparam, lparam);
}

int Form::MessageBox(const char* text, const char* caption) {
  return platform::ui::messageBox(intl_->Window(), text ? text : "", caption ? caption : "",
                                  platform::ui::MsgIcon::Exclamation);
}

bool Form::ChooseOpenFile(char* file, const char* filter, const char* initialDir, bool multiple) {
  // The buffer must hold kFileBufferSize characters, since that size is passed on without knowing
  // the caller's real one; the same goes for ChooseSaveFile.
  return platform::ui::chooseOpenFile(intl_->Window(), file, kFileBufferSize, filter, initialDir, multiple);
}

bool Form::ChooseSaveFile(char* file, const char* filter, const char* initialDir) {
  return platform::ui::chooseSaveFile(intl_->Window(), file, kFileBufferSize, filter, initialDir);
}

bool Form::ChooseFolder(char* path, const char* initialDir) {
  std::string chosen;
  if (!platform::ui::chooseFolder("Pick a Directory", initialDir, chosen)) return false;
  // A longer path is cut to leave room for the terminator. When the user cancels, the function has
  // already returned and path is unchanged.
  size_t n = std::min(chosen.size(), kFileBufferSize - 1);
  std::memcpy(path, chosen.data(), n);
  path[n] = '\0';
  return true;
}
