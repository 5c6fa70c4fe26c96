// Edit controls: a changed text is reported when the user commits it (the
// field is left or Enter is pressed), or at once in immediate mode.
#pragma once

#include "forms_src/form_item.h"

class FrmEditType : public FrmItemType {
 public:
  static constexpr int kMaxLines = 100;
  FrmEditType(Formintl* form, platform::ui::UiControl* control, const ItemDef* def);
  static QWidget* Make(platform::ui::UiControl& c, const platform::DialogControl& d, QWidget* parent);
  void Command(platform::ui::Notice notice, int param) override;
  // Leaving the field commits a pending change.
  void FocusChanged(bool gained) override;
  void SetNum(int value, int ix) override;
  void SetText(const char* text, int ix) override;
  void Delete(int ix) override;
  bool Pending() const { return pending_; }

 private:
  void report();
  bool pending_ = false;
  bool immediate_ = false;
};

