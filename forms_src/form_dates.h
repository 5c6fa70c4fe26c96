// Date-time pickers and month calendars: a changed date is reported as a
// FILETIME of the shown calendar fields.
#pragma once

#include <QMetaObject>

#include "forms_src/form_item.h"
#include "platform/systime.h"

class Form;

// A calendar's or time picker's reported value (a FILETIME) taken into st:
// the date (year, month, day of week, day) or the time of day (hour,
// minute, second). False, st unchanged, when the value is no time.
bool takePickedDate(SYSTEMTIME& st, int64_t fileTime);
bool takePickedTime(SYSTEMTIME& st, int64_t fileTime);
// Shows st in a form's calendar and time picker.
void showSystemTime(Form& form, int calendarId, int timeId, const SYSTEMTIME& st);

class FrmDateTimeType : public FrmItemType {
 public:
  FrmDateTimeType(Formintl* form, platform::ui::UiControl* control, const ItemDef* def);
  static QWidget* Make(platform::ui::UiControl& c, const platform::DialogControl& d, QWidget* parent);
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
  static QWidget* Make(platform::ui::UiControl& c, const platform::DialogControl& d, QWidget* parent);
  ~FrmCalType() override;
  void SetInt64(uint32_t low, int32_t high, int ix) override;

 private:
  void selected();
  SYSTEMTIME current_;
  QMetaObject::Connection conn_;
};
