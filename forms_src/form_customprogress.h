// The framework's own "customprogress" control.
#pragma once

#include <QObject>
#include <memory>

#include "forms_src/form_item.h"

// The framework's own "customprogress" window: a sunken frame filled from
// the left by the fraction of its range that the value reaches.
class FrmCustomProgressType : public FrmItemType {
 public:
  FrmCustomProgressType(Formintl* form, platform::ui::UiControl* control, const ItemDef* def);
  ~FrmCustomProgressType() override;
  void SetNum(int value, int ix) override;
  void SetReal(double value, int ix) override;
  double Fraction() const;

 private:
  std::unique_ptr<QObject> painter_;
  int low_ = 0;
  int high_ = 100;
};
