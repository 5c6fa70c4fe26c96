// Sliders, progress bars, up-down controls and scroll bars.
#pragma once

#include "forms_src/form_item.h"

// The constructor sets range, ticks and page step on the control's existing widget, so Make must
// have run before it.
class FrmSliderType : public FrmItemType {
 public:
  FrmSliderType(Formintl* form, platform::ui::UiControl* control, const ItemDef* def);
  static QWidget* Make(platform::ui::UiControl& c, const platform::DialogControl& d, QWidget* parent);
  void Scroll(platform::ui::ScrollRequest request, int position) override;
  void SetNum(int value, int ix) override;
  void SetReal(double value, int ix) override;

 private:
  // True reports the thumb while it is being dragged; false waits for its release.
  bool live_ = false;
};

class FrmProgressType : public FrmItemType {
 public:
  FrmProgressType(Formintl* form, platform::ui::UiControl* control, const ItemDef* def);
  static QWidget* Make(platform::ui::UiControl& c, const platform::DialogControl& d, QWidget* parent);
  void SetNum(int value, int ix) override;
  // SetNum forwards here, so whole numbers get the same clamping to the bar's range.
  void SetReal(double value, int ix) override;
};

class FrmUpDownType : public FrmItemType {
 public:
  FrmUpDownType(Formintl* form, platform::ui::UiControl* control, const ItemDef* def);
  static QWidget* Make(platform::ui::UiControl& c, const platform::DialogControl& d, QWidget* parent);
  void Scroll(platform::ui::ScrollRequest request, int position) override;
  // Holds the value to 16 bits before the spin box applies its limits.
  void SetReal(double value, int ix) override;
};

class FrmScrlBarType : public FrmItemType {
 public:
  FrmScrlBarType(Formintl* form, platform::ui::UiControl* control, const ItemDef* def);
  static QWidget* Make(platform::ui::UiControl& c, const platform::DialogControl& d, QWidget* parent);
  void Scroll(platform::ui::ScrollRequest request, int position) override;
  // ix says what value means: -1 the position, -12 the maximum, -13 the page. Other indexes change
  // nothing.
  void SetNum(int value, int ix) override;
};

