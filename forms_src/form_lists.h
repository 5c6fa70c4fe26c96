// Combo boxes and list boxes.
#pragma once

#include "forms_src/form_item.h"

class FrmComboType : public FrmItemType {
 public:
  FrmComboType(Formintl* form, platform::ui::UiControl* control, const ItemDef* def);
  // The closed box is as tall as its own field, not the template height
  // that includes the dropped-down list.
  static QWidget* Make(platform::ui::UiControl& c, const platform::DialogControl& d, QWidget* parent, QRect& place);
  void Command(platform::ui::Notice notice, int param) override;
  void SetText(const char* text, int ix) override;
  void SetNum(int value, int ix) override;
  void Select(int ix) override;
  void Delete(int ix) override;
};

class FrmListBoxType : public FrmItemType {
 public:
  FrmListBoxType(Formintl* form, platform::ui::UiControl* control, const ItemDef* def);
  static QWidget* Make(platform::ui::UiControl& c, const platform::DialogControl& d, QWidget* parent);
  void Command(platform::ui::Notice notice, int param) override;
  void SetText(const char* text, int ix) override;
  void SetNum(int value, int ix) override;
  void Select(int ix) override;
  void Delete(int ix) override;

 private:
  bool multi_ = false;
};

