// Bitmap and icon statics, frames holding a child form, and the picture
// loading that buttons share with them.
#pragma once

#include <QIcon>
#include <QImage>

#include "forms_src/form_item.h"

// A bitmap resource of the program; false when it is missing or unreadable.
bool loadBitmapResource(int id, QImage& out);
// Bitmap or icon picture of a button: icons as they are, bitmaps with their
// pure green turned into the button face when recolour is set.
QIcon loadButtonPicture(const QWidget* button, int resourceId, bool icon, bool recolour);

class FrmBmpType : public FrmItemType {
 public:
  using FrmItemType::FrmItemType;
  static QWidget* Make(platform::ui::UiControl& c, const platform::DialogControl& d, QWidget* parent);
  void SetNum(int resourceId, int ix) override;
  void SetText(const char* fileName, int ix) override;

 private:
  void show(const QImage* bitmap);
};

class FrmIconType : public FrmItemType {
 public:
  using FrmItemType::FrmItemType;
  static QWidget* Make(platform::ui::UiControl& c, const platform::DialogControl& d, QWidget* parent);
  void SetNum(int resourceId, int ix) override;
  int IconId() const { return iconId_; }

 private:
  int iconId_ = 0;
};

class FrmFrameType : public FrmItemType {
 public:
  FrmFrameType(Formintl* form, platform::ui::UiControl* control, const ItemDef* def);
  static QWidget* Make(platform::ui::UiControl& c, const platform::DialogControl& d, QWidget* parent);
  platform::ui::UiWindow* ChildWindow() const { return child_; }

 private:
  platform::ui::UiWindow* child_ = nullptr;
};
