/*
 * Gives hosted controls their default behaviour and keeps the process-wide table of factories that
 * make them. A control's reports travel through its wrapper to the callbacks of the owning form,
 * and the form's answer comes back as the return value. Nothing can be reported until SetWrapper
 * has bound the control. The window is held by a guarded pointer, so calls that arrive after it is
 * gone skip the window work.
 */
#include "forms_src/cctrl.h"

#include <QPixmap>
#include <algorithm>
#include <cstring>
#include <vector>

#include "forms_src/form.h"
#include "forms_src/form_cctrl.h"
#include "forms_src/formintl.h"
#include "platform/resources.h"

Cctrl::Cctrl(QWidget* window) : window_(window) {}
Cctrl::~Cctrl() = default;

void Cctrl::Init(Form*, const int*) {}

int Cctrl::OnGetText(char* buffer, int size) {
  if (buffer != nullptr && size > 0) buffer[0] = '\0';
  return 0;
}

// Hiding also disables the window, and showing enables it again, so an earlier separate disable
// does not survive a Show(true).
void Cctrl::Show(bool on, int) {
  if (window_.isNull()) return;
  window_->setVisible(on);
  window_->setEnabled(on);
}

int Cctrl::GetLeft() { return window_.isNull() ? 0 : window_->geometry().left(); }

bool Cctrl::NotifyAction(int id) {
  if (wrapper_ == nullptr) return false;
  // An id of -1 stands for the control's own item id; other ids go to the form as given.
  return wrapper_->OwnerForm().Action(id == -1 ? wrapper_->ItemId() : id);
}

bool Cctrl::NotifyEscape() {
  if (wrapper_ == nullptr) return false;
  Formintl* form = wrapper_->OwnerForm().Intl();
  return form != nullptr && form->EscapeKey(true);
}

bool Cctrl::NotifySelect(int select, int ix) {
  if (wrapper_ == nullptr) return false;
  return wrapper_->OwnerForm().newselect(wrapper_->ItemId(), ix, select);
}

bool Cctrl::NotifyReal(double value, int ix) {
  if (wrapper_ == nullptr) return false;
  NumValue v(value);
  return wrapper_->OwnerForm().newvalue(wrapper_->ItemId(), v, ix);
}

bool Cctrl::NotifyText(const char* text, int ix) {
  if (wrapper_ == nullptr) return false;
  TextValue v(text != nullptr ? text : "");
  return wrapper_->OwnerForm().newvalue(wrapper_->ItemId(), v, ix);
}

bool Cctrl::NotifyUserValue(int userType, int ix, const char* text, int number) {
  if (wrapper_ == nullptr) return false;
  // The value object lives only for this call, so a form that wants the data later must copy it
  // out inside newvalue.
  UserTypeValue v(userType, number, text != nullptr ? text : "");
  return wrapper_->OwnerForm().newvalue(wrapper_->ItemId(), v, ix);
}

void Cctrl::MoveTo(int x, int y) {
  if (wrapper_ != nullptr) wrapper_->Move(x, y);
}

void Cctrl::LoadCursor(int cursorResourceId) {
  // Starting from the arrow means that id 0, an unknown resource and undecodable image data all
  // end with the arrow, not with the previous cursor.
  cursor_ = QCursor(Qt::ArrowCursor);
  const uint8_t* data = nullptr;
  uint32_t size = 0;
  if (cursorResourceId != 0 && platform::findProgramResource(platform::kResIcon, cursorResourceId, &data, &size)) {
    QPixmap pm;
    if (pm.loadFromData(data, size)) cursor_ = QCursor(pm);
  }
  if (!window_.isNull()) window_->setCursor(cursor_);
}

void Cctrl::LoadStdCursor(Qt::CursorShape shape) {
  cursor_ = QCursor(shape);
  if (!window_.isNull()) window_->setCursor(cursor_);
}

void Cctrl::CaptureMouse(bool on) {
  // Repeated requests stop here, which keeps grabs and releases paired.
  if (on == captured_) return;
  captured_ = on;
  if (window_.isNull() || !window_->isVisible()) return;
  if (on) {
    window_->grabMouse();
  } else {
    window_->releaseMouse();
  }
}

namespace {

struct FactoryEntry {
  int id;
  CctrlFactory* factory;
};

std::vector<FactoryEntry>& factories() {
  // A function-local static is built on first use, so registration also works from the
  // initialisers of other static objects.
  static std::vector<FactoryEntry> table;
  return table;
}

}  // namespace

void registerCctrlFactory(CctrlFactory* factory, int controlId) {
  if (factory == nullptr || factories().size() >= static_cast<size_t>(kMaxCctrlFactories)) return;
  factories().push_back({controlId, factory});
}

Cctrl* createCctrlFromFactories(int controlId, QWidget* window) {
  for (const FactoryEntry& e : factories()) {
    if (e.id != controlId) continue;
    // Several factories may share an id; one that returns null passes the request on to the next
    // with the same id.
    if (Cctrl* c = e.factory->Create(controlId, window, nullptr)) return c;
  }
  return nullptr;
}

void clearCctrlFactories() { factories().clear(); }
