// The timeline in a dialog: time texts, ruler and bar layout, painting with
// the mouse, the hover arrow over its saved strip, first slot and scale.
#include <gtest/gtest.h>

#include <QImage>
#include <QLabel>
#include <filesystem>
#include <map>

#include "editor/timeline/timelinectrl.h"
#include "editor/timeline/timelineimpl.h"
#include "forms_src/cctrl.h"
#include "forms_src/form.h"
#include "forms_src/formapp.h"
#include "forms_src/formintl.h"
#include "forms_src/formvalue.h"
#include "platform/ui/uistyles.h"
#include "platform/ui/uiwindow.h"

namespace {

constexpr int kTimelineId = 1396;
constexpr int kTpl = 5701;

platform::DialogTemplate hostTemplate() {
  using namespace platform::ui;
  platform::DialogTemplate t;
  t.cx = 330;
  t.cy = 120;
  t.style = kWsPopup | kWsCaption | kWsVisible;
  t.caption = "Timeline";
  t.fontName = "MS Shell Dlg";
  // The timeline starts at y 40, which leaves space above it for the time tip.
  t.controls = {
      {"BUTTON", "Cancel", 2, kWsChild, 0, 0, 0, 10, 10},
      {"formcctrl", "", kTimelineId, kWsChild | kWsVisible | kWsTabStop, 0, 8, 40, 314, 60},
  };
  return t;
}

// Collects the on time in hours that the control sends to the form when the user paints.
struct HostForm : Form {
  HostForm() : Form(kTpl) {}
  std::vector<double> values;
  bool newvalue(int id, FormValue& v, int) override {
    if (id == kTimelineId) values.push_back(v.Real());
    return true;
  }
};

struct RecordingParent : TimelineCtrlParent {
  std::vector<DaySlots> seen;
  void ScheduleChanged(int32_t id, const DaySlots* slots) override {
    EXPECT_EQ(id, kTimelineId);
    // Copies the record, because the pointer leads to the control's own slots, which later changes
    // overwrite.
    seen.push_back(*slots);
  }
};

class Timeline : public ::testing::Test {
 protected:
  // The control factory and the dialog template must be registered before the form is built from
  // them. Query() then hands the control its parent.
  void SetUp() override {
    platform::ui::ensureApplication();
    registerTimelineControls({kTimelineId});
    registerDialogTemplate(kTpl, hostTemplate());
    form = std::make_unique<HostForm>();
    // The control returns itself as a TimelineCtrl pointer, so that is the type to cast to first;
    // the step down to TimelineImpl comes after.
    ctrl = static_cast<TimelineCtrl*>(form->Query(kTimelineId, &parent));
    ASSERT_NE(ctrl, nullptr);
    impl = static_cast<TimelineImpl*>(ctrl);
  }
  void TearDown() override {
    // The form goes first, then forms still open are closed, and the flush carries out the pending
    // deletes before the next test starts.
    form.reset();
    while (theFormApp.Count() > 0) theFormApp.At(0)->Owner()->Close();
    platform::ui::flushDeferredDeletes();
  }
  const TimelineGeometry& g() const { return impl->Geometry(); }
  int y() const { return g().barTop; }
  // These helpers aim at slotX(s), which slotAt() maps back to s. In a move, state 1 stands for a
  // held button and 0 for plain hovering.
  void press(int32_t s) { impl->Mouse(kMouseLeft, kMouseDown, g().slotX(s), y(), kMkLButton); }
  void drag(int32_t s) { impl->Mouse(kMouseMove, 1, g().slotX(s), y(), kMkLButton); }
  void hover(int32_t s) { impl->Mouse(kMouseMove, 0, g().slotX(s), y(), 0); }
  void release(int32_t s) { impl->Mouse(kMouseLeft, kMouseUp, g().slotX(s), y(), 0); }
  // A deep copy, so that later painting cannot change a picture kept for comparison.
  QImage picture() const { return impl->Picture()->CurrentBitmap()->image().copy(); }

  RecordingParent parent;
  std::unique_ptr<HostForm> form;
  TimelineCtrl* ctrl = nullptr;
  TimelineImpl* impl = nullptr;
};

TEST(SlotTimeText, Forms) {
  struct Case {
    int32_t slot;
    bool minutes, ampm;
    const char* text;
  } cases[] = {
      {0, false, true, "12am"},   {30, true, false, "7:30"}, {32, true, false, "8:00"},  {36, false, true, "9am"},
      {48, false, true, "12pm"},  {49, false, false, "12:15"}, {95, true, true, "11:45pm"}, {96, true, false, "12:00"},
      {60, false, true, "3pm"},   {47, true, true, "11:45am"},
  };
  // Slot 49 shows its minutes although they were not asked for, since 49 % 4 is 1. Slot 96 wraps
  // to 0 and reads as 12:00.
  for (const Case& c : cases) EXPECT_EQ(slotTimeText(c.slot, c.minutes, c.ampm), c.text) << c.slot;
}

TEST_F(Timeline, RulerFromSevenThirty) {
  ASSERT_GT(g().slotWidth, 0);
  EXPECT_EQ(g().firstSlot, 30);
  std::vector<RulerMark> marks = g().rulerMarks();
  ASSERT_GT(marks.size(), 20u);
  EXPECT_EQ(marks[0].slot, 30);
  EXPECT_EQ(marks[0].x, g().xOrigin);
  // Keyed by slot, so the checks do not depend on where a mark stands in the list.
  std::map<int32_t, RulerMark> bySlot;
  for (const RulerMark& m : marks) bySlot[m.slot] = m;
  EXPECT_EQ(bySlot[36].text, "9am");
  EXPECT_EQ(bySlot[36].x, g().slotX(36));
  EXPECT_EQ(bySlot[48].text, "12pm");
  EXPECT_EQ(bySlot[48].x, g().slotX(48));
  // Only slots divisible by 12 carry text, and 33 is not.
  EXPECT_EQ(bySlot[33].text, "");
  EXPECT_EQ(bySlot[36].tick, g().lineHeight / 2);  // whole hours get the long tick
  EXPECT_EQ(bySlot[37].tick, g().lineHeight / 3);
}

TEST_F(Timeline, RulerEndsAtMidnight) {
  int32_t first = 0;
  double f = 0;
  // Narrower slots let more marks fit. Starting at 72, the ruler needs 25 of them to reach 96.
  ctrl->SetScale(f, 0.6);
  ctrl->SetFirstSlot(first, 72);
  std::vector<RulerMark> marks = g().rulerMarks();
  ASSERT_FALSE(marks.empty());
  EXPECT_EQ(marks.back().slot, 96);
  EXPECT_EQ(marks.back().text, "12am");
  EXPECT_FALSE(marks.back().lineAfter);
}

TEST_F(Timeline, DragFromEightToTwelvePaintsAPeriod) {
  ctrl->SetEditable(true);
  press(32);
  for (int32_t s = 33; s <= 48; ++s) drag(s);
  release(48);
  // The slot where the drag ends is not part of the run: 32 to 48 sets 32..47, which is 16 slots
  // or 4.0 hours.
  for (int32_t s = 0; s < 96; ++s) EXPECT_EQ(impl->Schedule().at(s), s >= 32 && s < 48 ? 1 : 0) << s;
  ASSERT_FALSE(form->values.empty());
  EXPECT_DOUBLE_EQ(form->values.back(), 4.0);
  ASSERT_FALSE(parent.seen.empty());
  EXPECT_EQ(parent.seen.back().countSet(), 16);
  std::vector<TimelineBar> bars = g().bars(impl->Schedule());
  ASSERT_EQ(bars.size(), 1u);
  ASSERT_EQ(bars[0].labels.size(), 2u);
  EXPECT_EQ(bars[0].labels[0].text, "8:00");
  EXPECT_EQ(bars[0].labels[0].x, g().slotX(32));
  EXPECT_FALSE(bars[0].labels[0].rightAligned);
  EXPECT_EQ(bars[0].labels[1].text, "12:00");
  EXPECT_EQ(bars[0].labels[1].x, g().slotX(48));
  EXPECT_TRUE(bars[0].labels[1].rightAligned);
  // The bar is in the picture.
  const int mid = (g().slotX(32) + g().slotX(48)) / 2;
  // This x is also the mark of slot 40. The ruler's tick there is drawn with the bar's pen, so the
  // pixel has the bar colour either way.
  EXPECT_EQ(impl->Picture()->GetPixel(mid, (g().barTop + g().barBottom) / 2), rgbRef(200, 50, 100));
}

TEST_F(Timeline, DraggingBackClearsAgain) {
  ctrl->SetEditable(true);
  press(40);
  drag(44);
  // Moving back from 44 to 42 clears 42 and 43 again. Slots 40 and 41 stay, giving 0.5 hours.
  drag(42);
  release(42);
  EXPECT_EQ(impl->Schedule().countSet(), 2);
  EXPECT_DOUBLE_EQ(form->values.back(), 0.5);
}

TEST_F(Timeline, ShortRunPutsItsEndLabelLower) {
  DaySlots d;
  d.setRange(40, 43);  // four slots
  d.setRange(50, 59);  // ten slots
  ctrl->SetSchedule(&d);
  std::vector<TimelineBar> bars = g().bars(impl->Schedule());
  ASSERT_EQ(bars.size(), 2u);
  ASSERT_EQ(bars[0].labels.size(), 2u);
  // Four slots are under the limit of six, so the end label's leader is 15 pixels longer. The
  // ten-slot run below keeps both leaders equal.
  EXPECT_EQ(bars[0].labels[1].leader - bars[0].labels[0].leader, 15);
  ASSERT_EQ(bars[1].labels.size(), 2u);
  EXPECT_EQ(bars[1].labels[1].leader, bars[1].labels[0].leader);
}

TEST_F(Timeline, LabelsOutsideTheViewAreLeftOut) {
  DaySlots d;
  d.setRange(20, 39);  // starts left of 7:30
  ctrl->SetSchedule(&d);
  std::vector<TimelineBar> bars = g().bars(impl->Schedule());
  ASSERT_EQ(bars.size(), 1u);
  // Slot 20 lies ten slots left of the first one shown, so its x is negative and it gets no label.
  // Only the end label at slot 40 remains.
  ASSERT_EQ(bars[0].labels.size(), 1u);
  EXPECT_EQ(bars[0].labels[0].text, "10:00");
}

TEST_F(Timeline, SetScheduleHandsTheParentACopy) {
  DaySlots d;
  d.setRange(0, 3);
  EXPECT_TRUE(ctrl->SetSchedule(&d));
  ASSERT_EQ(parent.seen.size(), 1u);
  EXPECT_EQ(parent.seen[0].countSet(), 4);
  // Only painting with the mouse reports hours to the form; a schedule set by the program goes to
  // the parent alone.
  EXPECT_TRUE(form->values.empty());
}

TEST_F(Timeline, FirstSlotIsClamped) {
  int32_t out = -5;
  EXPECT_TRUE(ctrl->SetFirstSlot(out, 100));
  EXPECT_EQ(out, 72);
  // The first slot is already 72 after the clamped request, so nothing changes and the result is
  // false.
  EXPECT_FALSE(ctrl->SetFirstSlot(out, 72));
  EXPECT_TRUE(ctrl->SetFirstSlot(out, -3));
  EXPECT_EQ(out, 0);
}

TEST_F(Timeline, ScaleOfTheSameWidthIsRefused) {
  double out = 0;
  const int width = g().slotWidth;
  // A factor a hair above 1.2 gives the same whole pixel width.
  EXPECT_FALSE(ctrl->SetScale(out, 1.2 + 0.01 / g().charWidth));
  EXPECT_DOUBLE_EQ(impl->Scale(), 1.2);
  // A refused scale leaves the output argument as it was.
  EXPECT_EQ(out, 0);
  EXPECT_TRUE(ctrl->SetScale(out, 1.8));
  EXPECT_DOUBLE_EQ(out, 1.8);
  EXPECT_EQ(g().slotWidth, static_cast<int>(g().charWidth * 1.8));
  EXPECT_NE(g().slotWidth, width);
}

TEST_F(Timeline, ReadOnlyShowsTheArrowButPaintsNothing) {
  // The control has not been made editable here, and the arrow and tip do not depend on that.
  hover(40);
  EXPECT_GE(impl->SavedArrowX(), 0);
  ASSERT_NE(impl->TipWindow(), nullptr);
  // isVisibleTo() asks whether the tip would show once its parent does, so the dialog itself need
  // not be on screen.
  EXPECT_TRUE(impl->TipWindow()->isVisibleTo(impl->TipWindow()->parentWidget()));
  EXPECT_EQ(impl->TipWindow()->text().toStdString(), "10:00am");
  press(40);
  drag(44);
  release(44);
  EXPECT_EQ(impl->Schedule().countSet(), 0);
  EXPECT_TRUE(form->values.empty());
  EXPECT_TRUE(parent.seen.empty());
}

TEST_F(Timeline, TipWindowIsASunkenChildAboveTheControl) {
  // The tip's id is the control's id plus 100, the offset used when it is created.
  auto* tipControl = form->Intl()->Window()->control(kTimelineId + 100);
  ASSERT_NE(tipControl, nullptr);
  auto* tip = qobject_cast<QLabel*>(tipControl->widget);
  ASSERT_EQ(tip, impl->TipWindow());
  EXPECT_EQ(tip->frameShadow(), QFrame::Sunken);
  EXPECT_EQ(tip->size(), QSize(80, 30));
  EXPECT_FALSE(tip->isVisibleTo(tip->parentWidget()));
  hover(48);
  const QRect control = impl->Window()->geometry();
  // QRect::bottom() is the last row inside the rectangle, so the + 1 gives the edge. One pixel row
  // stays free between tip and control.
  EXPECT_EQ(tip->geometry().bottom() + 1, control.top() - 1);
  // The tip is 80 wide and starts 40 left of the arrow. QRect puts the center of an even width at
  // offset 39, hence the - 1.
  EXPECT_EQ(tip->geometry().center().x(), control.left() + g().slotX(48) - 1);
}

TEST_F(Timeline, HoverPutsTheSavedStripBack) {
  DaySlots d;
  d.setRange(36, 47);
  ctrl->SetSchedule(&d);
  // SetSchedule() does not paint, so the bars must be drawn before the reference picture is taken.
  ctrl->Redraw();
  const QImage clean = picture();
  hover(40);
  EXPECT_NE(picture(), clean);
  hover(41);
  // Neighbouring arrows have overlapping strips. Each strip must go back before the next is saved,
  // or parts of an old arrow would remain.
  hover(52);
  impl->Mouse(kMouseLeave, 0, 0, 0, 0);
  EXPECT_EQ(impl->SavedArrowX(), -1);
  EXPECT_EQ(picture(), clean);
  EXPECT_FALSE(impl->TipWindow()->isVisibleTo(impl->TipWindow()->parentWidget()));
}

TEST_F(Timeline, PastTheDayEndIsTheEndOfTheDay) {
  int32_t out = 0;
  ctrl->SetFirstSlot(out, 72);
  // Points far outside the control are clamped to the ends of the day, 0 and 96.
  EXPECT_EQ(g().slotAt(g().clientRight + 500), 96);
  EXPECT_EQ(g().slotAt(-100000), 0);
  ctrl->SetEditable(true);
  impl->Mouse(kMouseLeft, kMouseDown, g().slotX(90), y(), kMkLButton);
  impl->Mouse(kMouseMove, 1, g().clientRight - 1, y(), kMkLButton);
  // The pointer is outside the control here. Only the press has to be inside; a drag goes on past
  // the edge.
  impl->Mouse(kMouseMove, 1, g().clientRight + 300, y(), kMkLButton);
  EXPECT_EQ(impl->Schedule().countSet(), 6);  // 90..95
}

TEST_F(Timeline, PictureWithRunsAndArrow) {
  DaySlots d;
  d.setRange(32, 47);
  d.setRange(52, 54);
  d.setRange(64, 75);
  ctrl->SetSchedule(&d);
  ctrl->Redraw();
  // The hover comes after Redraw(), which would paint over the arrow.
  hover(44);
  QWidget* window = form->Intl()->Window();
  window->show();
  const QImage shot = window->grab().toImage();
  const std::filesystem::path path = std::filesystem::current_path() / "timeline_runs_arrow.png";
  // The picture is written to the working directory to be looked at. The test checks only that
  // saving works, not the pixels.
  ASSERT_TRUE(shot.save(QString::fromStdString(path.string())));
  std::printf("picture: %s\n", path.string().c_str());
}

}  // namespace
