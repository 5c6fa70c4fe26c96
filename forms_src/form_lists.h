// Combo boxes and list boxes.
#pragma once

#include <QMetaObject>
#include <memory>

#include "forms_src/form_item.h"

class QLineEdit;

// The control record of a combo box's edit part; a base of FrmComboEdit so
// that it outlives the wrapper's own base.
struct ComboEditControl {
  std::unique_ptr<platform::ui::UiControl> own;
};

// The edit part of an editable combo box: a plain wrapper of its own with
// the combo's id (row included) that reports every edit of its text as
// newvalue (id, text, -1) and the combo's focus changes. It shares the
// combo's ScrollInfo without owning it.
class FrmComboEdit : private ComboEditControl, public FrmItemType {
 public:
  FrmComboEdit(Formintl* form, platform::ui::UiControl* combo, QLineEdit* edit);
  ~FrmComboEdit() override;
  void Command(platform::ui::Notice notice, int param) override;
  // Takes the combo's item id and ScrollInfo.
  void Follow(int itemId, ScrollInfo* shared);

 private:
  FrmComboEdit(Formintl* form, std::unique_ptr<platform::ui::UiControl> own);
  QMetaObject::Connection edited_;
  bool sharing_ = false;
};

class FrmComboType : public FrmItemType {
 public:
  FrmComboType(Formintl* form, platform::ui::UiControl* control, const ItemDef* def);
  ~FrmComboType() override;
  // The closed box is as tall as its own field, not the template height
  // that includes the dropped-down list.
  static QWidget* Make(platform::ui::UiControl& c, const platform::DialogControl& d, QWidget* parent, QRect& place);
  void Command(platform::ui::Notice notice, int param) override;
  void SetText(const char* text, int ix) override;
  void SetNum(int value, int ix) override;
  void Select(int ix) override;
  void Delete(int ix) override;
  void SetRow(int row) override;
  void SetScrollInfo(ScrollInfo* info) override;
  // Focus changes of an editable box are its edit part's.
  void FocusChanged(bool gained) override;
  FrmComboEdit* Edit() const { return edit_.get(); }

 private:
  std::unique_ptr<FrmComboEdit> edit_;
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
  // The width the list scrolls over horizontally (SetNum (value, -12)).
  int HorizontalExtent() const { return extent_; }

 private:
  bool multi_ = false;
  int extent_ = 0;
};

