/*
 * Keeps Qt's date-time editor and calendar in step with a form that deals in FILETIME values. A
 * user's change arrives by a Qt signal, is compared with the last known value in current_ and goes
 * to the form's newvalue. Values set by the program take the opposite path with signals blocked,
 * so they are not reported back. The helpers convert between the formats and let a form combine a
 * separately picked date and time.
 */
#include "forms_src/form_dates.h"

#include <QCalendarWidget>
#include <QDateTimeEdit>
#include <QSignalBlocker>

#include "forms_src/form.h"
#include "forms_src/formintl.h"

namespace {

SYSTEMTIME systemTimeOf(const QDateTime& t) {
  SYSTEMTIME st;
  QDate d = t.date();
  QTime tm = t.time();
  st.wYear = static_cast<uint16_t>(d.year());
  st.wMonth = static_cast<uint16_t>(d.month());
  st.wDay = static_cast<uint16_t>(d.day());
  // Qt counts Monday as 1 to Sunday as 7, while SYSTEMTIME has Sunday as 0; the remainder turns 7
  // into 0 and keeps the rest.
  st.wDayOfWeek = static_cast<uint16_t>(d.dayOfWeek() % 7);
  st.wHour = static_cast<uint16_t>(tm.hour());
  st.wMinute = static_cast<uint16_t>(tm.minute());
  st.wSecond = static_cast<uint16_t>(tm.second());
  st.wMilliseconds = static_cast<uint16_t>(tm.msec());
  return st;
}

// The weekday is not used. A date that does not exist gives an invalid QDateTime, which SetInt64
// tests for.
QDateTime dateTimeOf(const SYSTEMTIME& st) {
  return QDateTime(QDate(st.wYear, st.wMonth, st.wDay), QTime(st.wHour, st.wMinute, st.wSecond, st.wMilliseconds));
}

bool sameDate(const SYSTEMTIME& a, const SYSTEMTIME& b) {
  return a.wDay == b.wDay && a.wMonth == b.wMonth && a.wYear == b.wYear;
}

// Milliseconds are left out, so a difference below one second does not count as a change.
bool sameDateTime(const SYSTEMTIME& a, const SYSTEMTIME& b) {
  return sameDate(a, b) && a.wHour == b.wHour && a.wMinute == b.wMinute && a.wSecond == b.wSecond;
}

bool fromFileTime(uint32_t low, int32_t high, SYSTEMTIME& st) {
  // Joins the two halves of the FILETIME: high 1 and low 5 give 0x100000005.
  uint64_t ft = (static_cast<uint64_t>(static_cast<uint32_t>(high)) << 32) | low;
  return platform::fileTimeToSystemTime(ft, st);
}

int64_t toFileTime(const SYSTEMTIME& st) {
  uint64_t ft = 0;
  // A time that cannot be converted is passed on as 0.
  if (!platform::systemTimeToFileTime(st, ft)) return 0;
  return static_cast<int64_t>(ft);
}

}  // namespace

bool takePickedDate(SYSTEMTIME& st, int64_t fileTime) {
  // Converting into a separate variable leaves st untouched on failure. The time of day is kept:
  // 10 May 14:30 with a picked 12 May 00:00 becomes 12 May 14:30.
  SYSTEMTIME picked;
  if (!platform::fileTimeToSystemTime(static_cast<uint64_t>(fileTime), picked)) return false;
  st.wYear = picked.wYear;
  st.wMonth = picked.wMonth;
  st.wDayOfWeek = picked.wDayOfWeek;
  st.wDay = picked.wDay;
  return true;
}

bool takePickedTime(SYSTEMTIME& st, int64_t fileTime) {
  SYSTEMTIME picked;
  if (!platform::fileTimeToSystemTime(static_cast<uint64_t>(fileTime), picked)) return false;
  // The date and the milliseconds of st stay as they were.
  st.wHour = picked.wHour;
  st.wMinute = picked.wMinute;
  st.wSecond = picked.wSecond;
  return true;
}

void showSystemTime(Form& form, int calendarId, int timeId, const SYSTEMTIME& st) {
  uint64_t ft = 0;
  // If st is no valid time, both controls keep what they show. Otherwise both receive the same
  // full value, split into its low and high 32 bits.
  if (!platform::systemTimeToFileTime(st, ft)) return;
  form.SetInt64(calendarId, static_cast<uint32_t>(ft), static_cast<int32_t>(ft >> 32));
  form.SetInt64(timeId, static_cast<uint32_t>(ft), static_cast<int32_t>(ft >> 32));
}

QWidget* FrmDateTimeType::Make(platform::ui::UiControl&, const platform::DialogControl& d, QWidget* parent) {
  auto* e = new QDateTimeEdit(parent);
  // The time-format style (its bits 0x9; the century date format shares bit
  // 0x8 with 0x4) shows the time of day alone.
  if ((d.style & 0xD) == 0x9) e->setDisplayFormat("HH:mm:ss");
  return e;
}

QWidget* FrmCalType::Make(platform::ui::UiControl&, const platform::DialogControl&, QWidget* parent) {
  return new QCalendarWidget(parent);
}

FrmDateTimeType::FrmDateTimeType(Formintl* form, platform::ui::UiControl* c, const ItemDef* def)
    : FrmItemType(form, c, def), current_(systemTimeOf(QDateTime::currentDateTime())) {
  if (auto* e = qobject_cast<QDateTimeEdit*>(c->widget)) {
    // Blocked so that the starting value is not signalled as a change.
    QSignalBlocker block(e);
    e->setDateTime(dateTimeOf(current_));
    conn_ = QObject::connect(e, &QDateTimeEdit::dateTimeChanged, [this]() { changed(); });
  }
}

// The connected lambda holds this wrapper's address and has no context object, so Qt would not
// drop the connection by itself when the wrapper goes.
FrmDateTimeType::~FrmDateTimeType() { QObject::disconnect(conn_); }

void FrmDateTimeType::changed() {
  auto* e = qobject_cast<QDateTimeEdit*>(widget());
  if (e == nullptr) return;
  SYSTEMTIME now = systemTimeOf(e->dateTime());
  if (sameDateTime(now, current_)) return;
  // Stored before the callback, so a repeated signal for the same time is dropped. The callback
  // comes last, and no member is used after it.
  current_ = now;
  Int64Value v(toFileTime(now));
  form().newvalue(itemId_, v, 0);
}

void FrmDateTimeType::SetInt64(uint32_t low, int32_t high, int) {
  SYSTEMTIME st;
  auto* e = qobject_cast<QDateTimeEdit*>(widget());
  if (e == nullptr || !fromFileTime(low, high, st)) return;
  QDateTime t = dateTimeOf(st);
  // Checked before the editor is touched, so a refused value leaves both the editor and current_
  // unchanged.
  if (!t.isValid()) return;
  QSignalBlocker block(e);
  e->setDateTime(t);
  current_ = st;
}

// The text is a Qt display format such as HH:mm, not a date to show.
void FrmDateTimeType::SetText(const char* format, int) {
  if (auto* e = qobject_cast<QDateTimeEdit*>(widget())) e->setDisplayFormat(QString::fromLatin1(format ? format : ""));
}

FrmCalType::FrmCalType(Formintl* form, platform::ui::UiControl* c, const ItemDef* def)
    : FrmItemType(form, c, def), current_(systemTimeOf(QDateTime::currentDateTime())) {
  if (auto* cal = qobject_cast<QCalendarWidget*>(c->widget)) {
    QSignalBlocker block(cal);
    cal->setSelectedDate(QDate(current_.wYear, current_.wMonth, current_.wDay));
    conn_ = QObject::connect(cal, &QCalendarWidget::selectionChanged, [this]() { selected(); });
  }
}

// Needed for the same reason as in the date-time picker: the lambda captures this wrapper.
FrmCalType::~FrmCalType() { QObject::disconnect(conn_); }

void FrmCalType::selected() {
  auto* cal = qobject_cast<QCalendarWidget*>(widget());
  if (cal == nullptr) return;
  SYSTEMTIME now = systemTimeOf(QDateTime(cal->selectedDate(), QTime(0, 0)));
  // Compares the date alone, because current_ may carry a time of day from SetInt64 while a picked
  // date is at midnight.
  if (sameDate(now, current_)) return;
  current_ = now;  // the time of day is midnight
  Int64Value v(toFileTime(now));
  form().newvalue(itemId_, v, 0);
}

void FrmCalType::SetInt64(uint32_t low, int32_t high, int) {
  SYSTEMTIME st;
  auto* cal = qobject_cast<QCalendarWidget*>(widget());
  if (cal == nullptr || !fromFileTime(low, high, st)) return;
  QDate d(st.wYear, st.wMonth, st.wDay);
  if (!d.isValid()) return;
  QSignalBlocker block(cal);
  cal->setSelectedDate(d);
  // Keeps the time of day too, although the calendar shows the date alone.
  current_ = st;
}
