#include "forms_src/cctrl.h"

#include <QPixmap>
#include <algorithm>
#include <cstring>
#include <vector>

#include "forms_src/form.h"
#include "forms_src/formintl.h"
#include "platform/resources.h"

Cctrl::Cctrl(QWidget* window) : window_(window) {}
Cctrl::~Cctrl() = default;

void Cctrl::Init(Form*, const int*) {}

int Cctrl::OnGetText(char* buffer, int size) {
  if (buffer != nullptr && size > 0) buffer[0] = '\0';
  return 0;
}

void Cctrl::Show(bool on, int) {
  if (window_.isNull()) return;
  window_->setVisible(on);
  window_->setEnabled(on);
}

int Cctrl::GetLeft() { return window_.isNull() ? 0 : window_->geometry().left(); }

bool Cctrl::NotifyAction(int id) {
  if (wrapper_ == nullptr) return false;
  return wrapper_->OwnerForm().Action(id == -1 ? wrapper_->ItemId() : id);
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
  UserTypeValue v(userType, number, text != nullptr ? text : "");
  return wrapper_->OwnerForm().newvalue(wrapper_->ItemId(), v, ix);
}

void Cctrl::MoveTo(int x, int y) {
  if (wrapper_ != nullptr) wrapper_->Move(x, y);
}

void Cctrl::LoadCursor(int cursorResourceId) {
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

namespace {

struct FactoryEntry {
  int id;
  CctrlFactory* factory;
};

std::vector<FactoryEntry>& factories() {
  static std::vector<FactoryEntry> table;
  return table;
}

QWidget* makeCctrlWindow(const platform::DialogControl& def, QWidget* parent) {
  return new CctrlWindow(def.id, parent);
}

}  // namespace

void registerCctrlFactory(CctrlFactory* factory, int controlId) {
  if (factory == nullptr || factories().size() >= static_cast<size_t>(kMaxCctrlFactories)) return;
  factories().push_back({controlId, factory});
}

Cctrl* createCctrlFromFactories(int controlId, QWidget* window) {
  for (const FactoryEntry& e : factories()) {
    if (e.id != controlId) continue;
    if (Cctrl* c = e.factory->Create(controlId, window, nullptr)) return c;
  }
  return nullptr;
}

void clearCctrlFactories() { factories().clear(); }

void registerFormCctrlClass() { platform::ui::setCustomControlMaker(&makeCctrlWindow); }

FrmCctrlType::FrmCctrlType(Formintl* form, platform::ui::UiControl* c, const ItemDef* def)
    : FrmItemType(form, c, def), ctrl_(nullptr) {
  if (auto* w = dynamic_cast<CctrlWindow*>(c->widget)) ctrl_ = w->Control();
  if (ctrl_ == nullptr) return;
  ctrl_->SetWrapper(this);
  const int* parameter = nullptr;
  if (def != nullptr && def->IsKind(kCctrlItemDef)) parameter = &static_cast<const CctrlItemDef*>(def)->parameter;
  ctrl_->Init(form->Owner(), parameter);
}

FrmCctrlType::~FrmCctrlType() {
  if (ctrl_ != nullptr && ctrl_->Wrapper() == this) ctrl_->SetWrapper(nullptr);
}

void FrmCctrlType::SetInt64(uint32_t low, int32_t high, int ix) {
  if (ctrl_) ctrl_->SetInt64(low, high, ix);
}
void FrmCctrlType::SetNum(int value, int ix) {
  if (ctrl_) ctrl_->SetNum(value, ix);
}
void FrmCctrlType::SetReal(double value, int ix) {
  if (ctrl_) ctrl_->SetReal(value, ix);
}
void FrmCctrlType::SetText(const char* text, int ix) {
  if (ctrl_) ctrl_->SetText(text, ix);
}
void FrmCctrlType::Enable(bool on, int ix) {
  if (ctrl_) ctrl_->Enable(on, ix);
}
void FrmCctrlType::Show(bool on, int ix) {
  if (ctrl_) ctrl_->Show(on, ix);
}
void FrmCctrlType::Delete(int ix) {
  if (ctrl_) ctrl_->Delete(ix);
}
void FrmCctrlType::Select(int ix) {
  if (ctrl_) ctrl_->Select(ix);
}
int FrmCctrlType::GetLeft() { return ctrl_ ? ctrl_->GetLeft() : FrmItemType::GetLeft(); }
void* FrmCctrlType::Query(void* x) { return ctrl_ ? ctrl_->Query(x) : nullptr; }
