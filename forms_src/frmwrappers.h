// Wrappers of pictures, frames and date controls, and the picture loading
// that buttons share with them.
#pragma once

#include <QIcon>
#include <QImage>
#include <QMetaObject>

#include "forms_src/frmitem.h"
#include "platform/systime.h"

// A bitmap resource of the program; false when it is missing or unreadable.
bool loadBitmapResource(int id, QImage& out);
// Bitmap or icon picture of a button: icons as they are, bitmaps with their
// pure green turned into the button face when recolour is set.
QIcon loadButtonPicture(const QWidget* button, int resourceId, bool icon, bool recolour);

class FrmBmpType : public FrmItemType {
 public:
  using FrmItemType::FrmItemType;
  void SetNum(int resourceId, int ix) override;
  void SetText(const char* fileName, int ix) override;

 private:
  void show(const QImage* bitmap);
};

class FrmIconType : public FrmItemType {
 public:
  using FrmItemType::FrmItemType;
  void SetNum(int resourceId, int ix) override;
  int IconId() const { return iconId_; }

 private:
  int iconId_ = 0;
};

class FrmFrameType : public FrmItemType {
 public:
  FrmFrameType(Formintl* form, platform::ui::UiControl* control, const ItemDef* def);
  platform::ui::UiWindow* ChildWindow() const { return child_; }

 private:
  platform::ui::UiWindow* child_ = nullptr;
};

class FrmDateTimeType : public FrmItemType {
 public:
  FrmDateTimeType(Formintl* form, platform::ui::UiControl* control, const ItemDef* def);
  ~FrmDateTimeType() override;
  void SetInt64(uint32_t low, int32_t high, int ix) override;
  void SetText(const char* format, int ix) override;

 private:
  void changed();
  SYSTEMTIME current_;
  QMetaObject::Connection conn_;
};

class FrmCalType : public FrmItemType {
 public:
  FrmCalType(Formintl* form, platform::ui::UiControl* control, const ItemDef* def);
  ~FrmCalType() override;
  void SetInt64(uint32_t low, int32_t high, int ix) override;

 private:
  void selected();
  SYSTEMTIME current_;
  QMetaObject::Connection conn_;
};
