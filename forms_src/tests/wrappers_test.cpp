// Typed wrappers of pictures, frames, dates and ranges: which wrapper each
// control gets, what each reports, and that a value set by the program
// reports nothing.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCalendarWidget>
#include <QDateTimeEdit>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QSlider>
#include <QSpinBox>
#include <typeinfo>

#include "forms_src/cctrl.h"
#include "forms_src/form_buttons.h"
#include "forms_src/form_dates.h"
#include "forms_src/form_pictures.h"
#include "forms_src/form_ranges.h"
#include "forms_src/tests/recording_form.h"
#include "forms_src/tests/wrappers/wrappers_ids.h"

using namespace formtest;

namespace {

constexpr int kWrapTpl = 140;
// These ids come back as numbers in the expected log lines, as in "newvalue 2009 '31' -1", so a
// changed id must be changed there too.
enum {
  kPushIcon = 2001,
  kCheckBmp = 2002,
  kBmp = 2003,
  kIcon = 2004,
  kFrame = 2005,
  kDate = 2006,
  kCal = 2007,
  kWrapProgress = 2008,
  kSlider = 2009,
  kLiveSlider = 2010,
  kUpDown = 2011,
  kScroll = 2012,
  kPlainStatic = 2013,
  kRadioBmp = 2014,
  kPushBmp = 2015,
  kPushCheck = 2016,
};

// Builds one dialog with a control for each wrapper kind. The window class and the style bits
// together decide the wrapper and the Qt widget, so several BUTTON and STATIC entries differ only
// in style.
platform::DialogTemplate wrapTemplate() {
  platform::DialogTemplate t;
  t.cx = 320;
  t.cy = 220;
  t.style = kWsPopup | kWsCaption | kWsVisible;
  t.caption = "Wrappers";
  t.fontName = "MS Shell Dlg";
  t.controls = {
      {"BUTTON", "Cancel", 2, kWsChild, 0, 260, 200, 50, 14},
      {"BUTTON", "", kPushIcon, kVis | kBsIcon, 0, 10, 10, 24, 24},
      {"BUTTON", "", kCheckBmp, kVis | kBsAutoCheckBox | kBsBitmap, 0, 40, 10, 24, 24},
      {"STATIC", "", kBmp, kVis | kSsBitmap, 0, 70, 10, 20, 20},
      {"STATIC", "", kIcon, kVis | kSsIcon, 0, 100, 10, 20, 20},
      {"STATIC", "", kFrame, kVis | kSsGrayFrame, 0, 130, 10, 110, 60},
      {"SysDateTimePick32", "", kDate, kVis, 0, 10, 80, 100, 14},
      {"SysMonthCal32", "", kCal, kVis, 0, 10, 100, 140, 100},
      {"msctls_progress32", "", kWrapProgress, kVis, 0, 160, 80, 100, 10},
      {"msctls_trackbar32", "", kSlider, kVis, 0, 160, 95, 100, 15},
      {"msctls_trackbar32", "", kLiveSlider, kVis, 0, 160, 115, 100, 15},
      {"msctls_updown32", "", kUpDown, kVis, 0, 160, 135, 40, 14},
      {"ScrollBar", "", kScroll, kVis, 0, 160, 155, 100, 10},
      {"STATIC", "Plain", kPlainStatic, kVis, 0, 160, 170, 50, 8},
      {"BUTTON", "", kRadioBmp, kVis | kBsAutoRadioButton | kBsBitmap, 0, 250, 10, 24, 24},
      {"BUTTON", "Go", kPushBmp, kVis | kBsBitmap, 0, 280, 10, 24, 24},
      {"BUTTON", "", kPushCheck, kVis | kBsAutoCheckBox | kBsPushLike | kBsBitmap, 0, 250, 40, 46, 33},
  };
  return t;
}

// The check box definitions name the unchecked picture first and the checked one second. For the
// plain push button kPushBmp the second picture is the one shown while it is disabled.
const ButtonItemDef kPushIconDef(kPushIcon, IDI_PROBE, 0, 0);
const ButtonItemDef kCheckBmpDef(kCheckBmp, IDB_GREEN, IDB_GREEN2, 0);
const ButtonItemDef kRadioBmpDef(kRadioBmp, IDB_GREEN, 0, 0);
const ButtonItemDef kPushBmpDef(kPushBmp, IDB_GREEN, IDB_GREEN2, 0);
const ButtonItemDef kPushCheckDef(kPushCheck, IDB_GREEN, IDB_GREEN2, 0);
const FrameItemDef kFrameDef(kFrame, kChildTpl, 0);
// The range is 10 to 500, so a position outside it has to end up at one of these two values.
const ProgressItemDef kWrapProgressDef(kWrapProgress, 10, 500, 5, 0);
const SliderItemDef kLiveDef(kLiveSlider, SliderItemDef::kLive, 0, 50, 5, 0);
const UpDownItemDef kUpDownDef(kUpDown, -5, 5, 0);
// A range of 200 with a page of 20 puts the bottom position at 200 - 20 = 180.
const ScrlBarItemDef kScrollDef(kScroll, 200, 20, 0);
// The list ends with a null pointer. kBmp, kIcon, kDate, kCal, kSlider and kPlainStatic are left
// out on purpose of the list, so their wrappers come from the template alone.
const ItemDef* const kWrapDefs[] = {&kPushIconDef, &kCheckBmpDef, &kRadioBmpDef, &kPushBmpDef, &kFrameDef,
                                    &kWrapProgressDef, &kLiveDef,     &kUpDownDef,   &kScrollDef,  &kPushCheckDef, nullptr};

class Wrappers : public ::testing::Test {
 protected:
  // The order matters: Qt needs its application object before any widget, and the templates must
  // be registered before the form looks up kWrapTpl by number.
  void SetUp() override {
    ensureApplication();
    registerTemplates();
    registerDialogTemplate(kWrapTpl, wrapTemplate());
    form = std::make_unique<RecordingForm>(kWrapTpl, kWrapDefs);
  }
  void TearDown() override {
    // The form goes first, while the application and the registered templates are still there.
    form.reset();
    closeAll();
  }
  FrmItemType* wrapper(int id) { return form->Intl()->Wrapper(id); }
  template <class W>
  W* as(int id) {
    // Gives null when the control has a wrapper of another type, so a wrong kind shows up as a
    // null pointer and not as a bad cast.
    return dynamic_cast<W*>(wrapper(id));
  }
  std::unique_ptr<RecordingForm> form;
};

TEST_F(Wrappers, KindFollowsClassAndStyle) {
  struct Case {
    int id;
    const std::type_info& type;
  } cases[] = {
      {kPushIcon, typeid(FrmPushBtnType)},   {kCheckBmp, typeid(FrmCheckBtnType)},
      {kBmp, typeid(FrmBmpType)},            {kIcon, typeid(FrmIconType)},
      {kFrame, typeid(FrmFrameType)},        {kDate, typeid(FrmDateTimeType)},
      {kCal, typeid(FrmCalType)},            {kWrapProgress, typeid(FrmProgressType)},
      {kSlider, typeid(FrmSliderType)},      {kUpDown, typeid(FrmUpDownType)},
      {kScroll, typeid(FrmScrlBarType)},     {kPlainStatic, typeid(FrmItemType)},
      {kRadioBmp, typeid(FrmRadioBtnType)},
  };
  // typeid compares the exact dynamic type, where a dynamic_cast would also accept a derived
  // wrapper. The null check has to stop the test first, because typeid of a dereferenced null
  // pointer throws. The plain static expects the base type itself.
  for (const Case& c : cases) {
    ASSERT_NE(wrapper(c.id), nullptr) << c.id;
    EXPECT_EQ(typeid(*wrapper(c.id)), c.type) << c.id;
  }
}

// Sets each kind of value through the form and expects an empty log, then reads the Qt widgets to
// prove that the values did arrive. Reals lose their fraction and are not rounded: 12.7 shows as
// 12, 3.9 as 3 and 123.9 as 123.
TEST_F(Wrappers, ValuesSetByTheProgramReportNothing) {
  form->SetNum(kSlider, 40);
  form->SetReal(kLiveSlider, 12.7);
  form->SetReal(kUpDown, 3.9);
  form->SetNum(kScroll, 77, -1);
  form->SetNum(kCheckBmp, 1);
  form->SetNum(kRadioBmp, 1);
  form->SetReal(kWrapProgress, 123.9);
  form->SetInt64(kDate, 0x2AC18000u, 0x01D5B0D0);
  form->SetInt64(kCal, 0x2AC18000u, 0x01D5B0D0);
  // The message is evaluated only when the check fails, so front() is not called on an empty log.
  EXPECT_TRUE(form->log.empty()) << form->log.front();
  EXPECT_EQ(static_cast<QSlider*>(form->widget(kSlider))->value(), 40);
  EXPECT_EQ(static_cast<QSlider*>(form->widget(kLiveSlider))->value(), 12);
  EXPECT_EQ(static_cast<QSpinBox*>(form->widget(kUpDown))->value(), 3);
  EXPECT_EQ(static_cast<QScrollBar*>(form->widget(kScroll))->value(), 77);
  EXPECT_EQ(static_cast<QProgressBar*>(form->widget(kWrapProgress))->value(), 123);
  EXPECT_EQ(static_cast<QProgressBar*>(form->widget(kWrapProgress))->minimum(), 10);
  EXPECT_TRUE(as<FrmCheckBtnType>(kCheckBmp)->State());
}

// A plain progress bar takes a whole number as it takes any position,
// kept within its range.
TEST_F(Wrappers, AProgressBarTakesWholeNumbers) {
  auto* bar = static_cast<QProgressBar*>(form->widget(kWrapProgress));
  // The order of the rows counts. QProgressBar ignores a value outside its range, so 9999 passed
  // straight through would leave the 10 of the row before, not 500. In the same way -3 would leave
  // 500, not 10.
  const struct {
    int set, shown;
  } cases[] = {{250, 250}, {10, 10}, {9999, 500}, {-3, 10}};
  for (const auto& c : cases) {
    form->SetNum(kWrapProgress, c.set);
    EXPECT_EQ(bar->value(), c.shown) << c.set;
  }
  EXPECT_TRUE(form->log.empty());
}

// A normal slider stays silent while the thumb is dragged and reports the final position. A live
// one reports during the drag and stays silent at the end, so neither reports the same move twice.
TEST_F(Wrappers, SliderReportsLiveOrFinalPositions) {
  auto* normal = as<FrmSliderType>(kSlider);
  auto* live = as<FrmSliderType>(kLiveSlider);
  struct Case {
    FrmSliderType* slider;
    ScrollRequest request;
    int position;
    const char* expected;  // null: no report
  } cases[] = {
      {normal, ScrollRequest::ThumbTrack, 30, nullptr},
      {normal, ScrollRequest::ThumbPosition, 31, "newvalue 2009 '31' -1"},
      {live, ScrollRequest::ThumbTrack, 32, "newvalue 2010 '32' -1"},
      {live, ScrollRequest::ThumbPosition, 33, nullptr},
      {live, ScrollRequest::EndScroll, 34, nullptr},
  };
  for (const Case& c : cases) {
    form->log.clear();
    c.slider->Scroll(c.request, c.position);
    if (c.expected == nullptr) {
      EXPECT_TRUE(form->log.empty()) << c.position;
    } else {
      // Stops the test here, because log[0] below needs an entry.
      ASSERT_EQ(form->log.size(), 1u);
      EXPECT_EQ(form->log[0], c.expected);
    }
  }
  // Other requests report where the thumb stands.
  form->log.clear();
  // Sets a known position after the log is cleared. PageDown then passes 999, which must be
  // ignored in favour of the 20 that the slider holds.
  form->SetNum(kSlider, 20);
  normal->Scroll(ScrollRequest::PageDown, 999);
  EXPECT_EQ(form->log.at(0), "newvalue 2009 '20' -1");
  // The definition's range and step.
  auto* s = static_cast<QSlider*>(form->widget(kLiveSlider));
  EXPECT_EQ(s->maximum(), 50);
  EXPECT_EQ(s->pageStep(), 5);
  EXPECT_EQ(s->tickInterval(), 5);
}

TEST_F(Wrappers, ScrollBarRequestArithmetic) {
  auto* bar = as<FrmScrlBarType>(kScroll);
  // Every row starts from 50, as the bar stays put between requests. A line moves by 1 (49, 51)
  // and a page by 20 (30, 70), while ThumbPosition takes the track value as it is. The last number
  // of the report differs with the request, and EndScroll reports nothing.
  form->SetNum(kScroll, 50, -1);
  struct Case {
    ScrollRequest request;
    int track;
    std::string expected;
  } cases[] = {
      {ScrollRequest::LineUp, 0, "newvalue 2012 '49' 0"},   {ScrollRequest::LineDown, 0, "newvalue 2012 '51' 1"},
      {ScrollRequest::PageUp, 0, "newvalue 2012 '30' 2"},   {ScrollRequest::PageDown, 0, "newvalue 2012 '70' 3"},
      {ScrollRequest::ThumbPosition, 123, "newvalue 2012 '123' 4"}, {ScrollRequest::Top, 0, "newvalue 2012 '0' 6"},
      {ScrollRequest::Bottom, 0, "newvalue 2012 '180' 7"},   {ScrollRequest::EndScroll, 0, ""},
  };
  for (const Case& c : cases) {
    form->log.clear();
    bar->Scroll(c.request, c.track);
    if (c.expected.empty()) {
      EXPECT_TRUE(form->log.empty());
    } else {
      ASSERT_EQ(form->log.size(), 1u);
      EXPECT_EQ(form->log[0], c.expected);
    }
  }
  // The wrapper never moves the bar itself.
  EXPECT_EQ(static_cast<QScrollBar*>(form->widget(kScroll))->value(), 50);
  // The index chooses what SetNum changes: -1 sets the position, as above, -12 the maximum and -13
  // the page step.
  form->SetNum(kScroll, 300, -12);
  EXPECT_EQ(static_cast<QScrollBar*>(form->widget(kScroll))->maximum(), 300);
  form->SetNum(kScroll, 100, -13);
  EXPECT_EQ(static_cast<QScrollBar*>(form->widget(kScroll))->pageStep(), 95);
  form->SetNum(kScroll, 5, -7);  // other indexes do nothing
  EXPECT_EQ(static_cast<QScrollBar*>(form->widget(kScroll))->value(), 50);
}

TEST_F(Wrappers, UpDownReportsOnlyThumbPositions) {
  auto* ud = as<FrmUpDownType>(kUpDown);
  // A line request carries a position too, but only the thumb position counts as a new value.
  ud->Scroll(ScrollRequest::LineUp, 2);
  EXPECT_TRUE(form->log.empty());
  ud->Scroll(ScrollRequest::ThumbPosition, 4);
  EXPECT_EQ(form->log.at(0), "newvalue 2011 '4' -1");
  EXPECT_EQ(static_cast<QSpinBox*>(form->widget(kUpDown))->minimum(), -5);
}

TEST_F(Wrappers, DisabledBitmapCheckBoxIgnoresClicksAndStaysEnabled) {
  auto* b = static_cast<QAbstractButton*>(form->widget(kCheckBmp));
  EXPECT_FALSE(b->icon().isNull());  // unchecked picture from the definition
  // The first click turns the box on. The later checks build on that state: a click that is
  // refused must leave it on, and the next accepted one reports 0.
  b->click();
  EXPECT_TRUE(form->has("newselect 2002 -1 1"));
  form->log.clear();
  form->Enable(kCheckBmp, false);
  // The Qt widget stays enabled, so Qt itself does not block the click. The wrapper has to swallow
  // it and keep the checked state, which a click on a checkable button would otherwise flip.
  EXPECT_TRUE(b->isEnabled());
  b->click();
  EXPECT_TRUE(form->log.empty());
  EXPECT_TRUE(b->isChecked());
  EXPECT_TRUE(as<FrmCheckBtnType>(kCheckBmp)->State());
  form->Enable(kCheckBmp, true);
  b->click();
  EXPECT_TRUE(form->has("newselect 2002 -1 0"));
}

TEST_F(Wrappers, PushLikeCheckBoxIsAButtonThatStaysDown) {
  // qobject_cast gives null for a QCheckBox, so this also proves which widget class the push-like
  // style leads to.
  auto* b = qobject_cast<QPushButton*>(form->widget(kPushCheck));
  ASSERT_NE(b, nullptr);
  ASSERT_NE(as<FrmCheckBtnType>(kPushCheck), nullptr);
  EXPECT_TRUE(b->isCheckable());
  EXPECT_EQ(b->iconSize(), b->size() - QSize(4, 4));  // the picture fills the face
  // The cache key identifies an icon, and copies share it. An icon built anew from the same
  // picture would get another key, so the check at the end needs the very icon shown at the start.
  const qint64 offKey = b->icon().cacheKey();
  b->click();
  EXPECT_TRUE(form->has("newselect 2016 -1 1"));
  EXPECT_TRUE(b->isChecked());
  EXPECT_NE(b->icon().cacheKey(), offKey);  // the checked picture
  // A state set by the program must swap the picture just as a click does.
  form->SetNum(kPushCheck, 0);
  EXPECT_FALSE(b->isChecked());
  EXPECT_EQ(b->icon().cacheKey(), offKey);
}

// A number loads a resource and a text loads a file. Each failing call comes after a successful
// load, so an empty pixmap proves that the old picture was dropped and not merely that none was
// ever set.
TEST_F(Wrappers, BitmapStaticRecoloursAndDropsOnFailure) {
  auto* l = static_cast<QLabel*>(form->widget(kBmp));
  form->SetNum(kBmp, IDB_GREEN);
  QImage img = l->pixmap().toImage();
  ASSERT_FALSE(img.isNull());
  // The expected colour comes from the label's own palette, so the check holds under any style or
  // theme.
  QColor face = l->palette().color(QPalette::Button);
  EXPECT_EQ(QColor(img.pixel(0, 0)).rgb(), face.rgb());     // green became the button face
  EXPECT_EQ(QColor(img.pixel(7, 0)), QColor(255, 0, 0));    // other pixels stay
  form->SetText(kBmp, "/nonexistent/picture.bmp");
  EXPECT_TRUE(l->pixmap().isNull());
  // The path starts at the source folder, so the working directory of the run does not matter.
  std::string path = std::string(QV_SOURCE_DIR) + "/forms_src/tests/wrappers/green.bmp";
  form->SetText(kBmp, path.c_str());
  EXPECT_FALSE(l->pixmap().isNull());
  form->SetNum(kBmp, 9999);  // a missing resource leaves no picture
  EXPECT_TRUE(l->pixmap().isNull());
}

TEST_F(Wrappers, IconStaticLoadsOnlyANewId) {
  auto* l = static_cast<QLabel*>(form->widget(kIcon));
  auto* w = as<FrmIconType>(kIcon);
  form->SetNum(kIcon, IDI_PROBE);
  EXPECT_FALSE(l->pixmap().isNull());
  EXPECT_EQ(w->IconId(), IDI_PROBE);
  // Empties the label without the wrapper knowing. If the same id were loaded again the picture
  // would come back, so an empty label proves that the call was skipped.
  l->clear();
  form->SetNum(kIcon, IDI_PROBE);  // the same id: nothing happens
  EXPECT_TRUE(l->pixmap().isNull());
  form->SetNum(kIcon, IDI_PROBE2);
  EXPECT_FALSE(l->pixmap().isNull());
}

TEST_F(Wrappers, PushButtonPictures) {
  auto* icon = static_cast<QAbstractButton*>(form->widget(kPushIcon));
  EXPECT_FALSE(icon->icon().isNull());
  form->SetNum(kPushIcon, 0);  // icon buttons take an icon id
  EXPECT_TRUE(icon->icon().isNull());
  form->SetNum(kPushIcon, IDI_PROBE2);
  EXPECT_FALSE(icon->icon().isNull());
  auto* bmp = static_cast<QAbstractButton*>(form->widget(kPushBmp));
  // Remembers the enabled icon. Disabling must show another one, and enabling must bring this same
  // one back.
  qint64 enabledKey = bmp->icon().cacheKey();
  form->Enable(kPushBmp, false);
  EXPECT_FALSE(bmp->isEnabled());
  EXPECT_NE(bmp->icon().cacheKey(), enabledKey);  // the disabled picture
  form->Enable(kPushBmp, true);
  EXPECT_EQ(bmp->icon().cacheKey(), enabledKey);
  form->SetNum(kPushBmp, 7);  // not an icon button: the number as text
  EXPECT_EQ(bmp->text(), QStringLiteral("7"));
  bmp->click();
  EXPECT_TRUE(form->has("Action 2015"));
}

TEST_F(Wrappers, FrameHoldsItsChildFormOverItsRectangle) {
  auto* frame = as<FrmFrameType>(kFrame);
  ASSERT_NE(frame->ChildWindow(), nullptr);
  // geometry() is relative to the parent widget, so the check compares positions as well as sizes.
  EXPECT_EQ(frame->ChildWindow()->geometry(), form->widget(kFrame)->geometry());
  EXPECT_NE(frame->ChildWindow()->parentWidget(), nullptr);
}

TEST_F(Wrappers, DateChangesReportFileTimes) {
  auto* e = static_cast<QDateTimeEdit*>(form->widget(kDate));
  // Changing the Qt widget directly stands for the user's edit and is reported, unlike SetInt64 on
  // the form. From 1601 to this day are 154557 days; times 86400, plus 45015 seconds, gives
  // 13353769815 seconds, and seven more zeros give the logged count.
  e->setDateTime(QDateTime(QDate(2024, 3, 1), QTime(12, 30, 15)));
  // 2024-03-01 12:30:15 as 100-ns units since 1601.
  ASSERT_EQ(form->log.size(), 1u);
  EXPECT_EQ(form->log[0], "newvalue 2006 '133537698150000000' 0");
  form->log.clear();
  e->setDateTime(QDateTime(QDate(2024, 3, 1), QTime(12, 30, 15, 500)));  // milliseconds do not count
  EXPECT_TRUE(form->log.empty());
  auto* cal = static_cast<QCalendarWidget*>(form->widget(kCal));
  // A calendar day is reported as its midnight: 154558 days times 86400 seconds, in 100-ns units.
  cal->setSelectedDate(QDate(2024, 3, 2));
  ASSERT_EQ(form->log.size(), 1u);
  EXPECT_EQ(form->log[0], "newvalue 2007 '133538112000000000' 0");
  // For a date control the text is the display format, not a date.
  form->SetText(kDate, "yyyy");
  EXPECT_EQ(e->displayFormat(), QStringLiteral("yyyy"));
}

}  // namespace
