// The wrapper of the "formcctrl" control kind: the window that hosts a
// program's own control, and the form's control operations forwarded to it.
#pragma once

#include "forms_src/cctrl.h"
#include "forms_src/form_item.h"

// The wrapper of a hosted control: forwards the form's control operations.
class FrmCctrlType : public FrmItemType {
 public:
  FrmCctrlType(Formintl* form, platform::ui::UiControl* control, const ItemDef* def);
  // The "formcctrl" window, which makes its control from the factories.
  static QWidget* Make(platform::ui::UiControl& c, const platform::DialogControl& d, QWidget* parent);
  ~FrmCctrlType() override;
  Cctrl* Control() const { return ctrl_; }
  Form& OwnerForm() const { return form(); }

  void SetInt64(uint32_t low, int32_t high, int ix) override;
  void SetNum(int value, int ix) override;
  void SetReal(double value, int ix) override;
  void SetText(const char* text, int ix) override;
  void Enable(bool on, int ix) override;
  void Show(bool on, int ix) override;
  void Delete(int ix) override;
  void Select(int ix) override;
  int GetLeft() override;
  void* Query(void* x) override;

 private:
  Cctrl* ctrl_;
};
