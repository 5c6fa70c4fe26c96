/*
 * Connects a program's own control to the form that hosts it. Make creates the host window, and
 * the constructor takes the control from it, attaches itself as wrapper and initialises the
 * control. Later operations go straight to that control; when there is none, they do nothing or
 * fall back to a default result.
 */
#include "forms_src/form_cctrl.h"

#include "forms_src/formintl.h"

QWidget* FrmCctrlType::Make(platform::ui::UiControl&, const platform::DialogControl& d, QWidget* parent) {
  return new CctrlWindow(d.id, parent);
}

FrmCctrlType::FrmCctrlType(Formintl* form, platform::ui::UiControl* c, const ItemDef* def)
    : FrmItemType(form, c, def), ctrl_(nullptr) {
  if (auto* w = dynamic_cast<CctrlWindow*>(c->widget)) ctrl_ = w->Control();
  if (ctrl_ == nullptr) return;
  // The wrapper is attached before Init, so the control can already reach it while it initialises.
  ctrl_->SetWrapper(this);
  // Stays null unless the definition is of the hosted-control kind; otherwise it points into the
  // definition itself.
  const int* parameter = nullptr;
  if (def != nullptr && def->IsKind(kCctrlItemDef)) parameter = &static_cast<const CctrlItemDef*>(def)->parameter;
  ctrl_->Init(form->Owner(), parameter);
}

FrmCctrlType::~FrmCctrlType() {
  // Clears the link only while it still names this wrapper, so one attached later is kept.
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
