/*
 * Drives the history control as its window and owner would, through Sized, Mouse, Update and the
 * setters, and checks what it rebuilds, fetches, draws and reports. Sized and SetTimeWindow only
 * mark work as pending, and Update carries it out, so the tests read Pending before and after. The
 * fetch counter of the parameter shows whether data was read again. Mouse tests follow the
 * capture, the hover and the windows handed to the owner.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTest>
#include <QWindow>

#include "Graphics/chart/devhistqv_impl.h"
#include "chart_fixture.h"
#include "testing/fakes/logcapture.h"

namespace {

// Stands in for the control's parent. It stores each reported window by value, so a test can still
// read it after the control has moved on.
struct Owner : DevHistqvParent {
  void Resized() override { ++resized; }
  void TimeWindowChanged(const HistTimeWindow* w) override { windows.push_back(*w); }
  int resized = 0;
  std::vector<HistTimeWindow> windows;
};

// Builds a control with one analog curve but no size, so no chart exists until Built or Sized plus
// Update. The factory must be registered before the CctrlWindow is made, since the window creates
// its control from the id.
struct ControlRig {
  explicit ControlRig(const HistTimeWindow& w = chartWindow(false, 10)) {
    platform::ui::ensureApplication();
    clearCctrlFactories();
    registerDevHistqvControl(kDevHistqvControlId);
    window = std::make_unique<CctrlWindow>(kDevHistqvControlId, nullptr);
    ctrl = dynamic_cast<DevHistqvImpl*>(window->Control());
    api = static_cast<DevHistqv*>(ctrl->Query(&owner));
    parm = chartParm(true, 0);
    // Samples reach an hour past both ends of the window, so a pan or shift still finds data. The
    // constant 50 puts the curve at half height, which OnCurve and Empty rely on.
    const auto t0 = static_cast<HistTime>(w.GetStart()) - 3600 * kSecond;
    parm->Fill(t0, static_cast<HistTime>(w.GetEnd()) + 3600 * kSecond, 10, [](int) { return 50.0f; });
    api->SetTimeWindow(w);
    api->SetParms({CountedPtr<HistqvParm>(parm)});
  }
  // The window, and with it the control, goes before the factories are cleared.
  ~ControlRig() {
    window.reset();
    clearCctrlFactories();
  }
  // Asks the control on every call instead of keeping a pointer, since the chart does not exist
  // before the first build.
  GrHistItemImpl* Chart() { return static_cast<GrHistItemImpl*>(ctrl->Chart()); }
  // Sized alone leaves the work pending; Update then makes the tools and the chart and draws.
  void Built(int w = 500, int h = 360) {
    ctrl->Sized(w, h);
    api->Update();
  }
  GdiPoint ButtonCentre(int i) {
    const GdiRect& r = Chart()->Button(i)->Rect();
    return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  }
  // Near the right end and 3 pixels below the top of the plot, far from the curve at half height,
  // so a press here meets neither curve nor button.
  GdiPoint Empty() { return {Chart()->Plot().left + Chart()->Plot().width() * 9 / 10, Chart()->Plot().top + 3}; }
  GdiPoint OnCurve() {
    const GdiRect& p = Chart()->Plot();
    return {p.left + p.width() / 3, p.top + p.height() / 2};
  }

  // Declared before window and so destroyed after it, because the control keeps calling its owner
  // while it lives.
  Owner owner;
  std::unique_ptr<CctrlWindow> window;
  DevHistqvImpl* ctrl = nullptr;
  DevHistqv* api = nullptr;
  CountedPtr<ChartParm> parm;
};

TEST(DevHistqv, FirstUpdateBuildsToolsThenChartThenDraws) {
  ControlRig rig;
  ASSERT_NE(rig.ctrl, nullptr);
  EXPECT_EQ(rig.parm->fetches, 0);  // no chart yet
  rig.ctrl->Sized(500, 360);
  EXPECT_EQ(rig.owner.resized, 1);
  // Only the tools bit is tested, as other work may be pending at the same time.
  EXPECT_EQ(rig.ctrl->Pending() & kPendTools, kPendTools);
  rig.api->Update();
  ASSERT_NE(rig.ctrl->Tools(), nullptr);
  ASSERT_NE(rig.Chart(), nullptr);
  EXPECT_EQ(rig.Chart()->GetWidth(), 500);
  EXPECT_EQ(rig.Chart()->GetHeight(), 360);
  EXPECT_EQ(rig.Chart()->GetKind(), 12);
  EXPECT_EQ(rig.parm->fetches, 1);
  EXPECT_EQ(rig.Chart()->Curves().size(), 1u);
  EXPECT_EQ(rig.ctrl->Pending(), 0);
  EXPECT_TRUE(rig.Chart()->Drawn());
  GdiDC* mem = rig.ctrl->Tools()->GetMemDC();
  const GdiRect& p = rig.Chart()->Plot();
  EXPECT_EQ(mem->GetPixel(p.left + 5, p.top + 5), 0xFFFFFFu);
  // The last column of the control lies right of the plot and shows the button face colour.
  EXPECT_EQ(mem->GetPixel(499, p.top + 5), gdiButtonFaceColor());
}

// One zero dimension is enough to hold back the tools. The request stays pending rather than being
// dropped, so a later real size builds everything.
TEST(DevHistqv, NoToolsOrChartWhileTheClientAreaIsEmpty) {
  for (GdiPoint size : {GdiPoint{0, 300}, GdiPoint{300, 0}, GdiPoint{0, 0}}) {
    ControlRig rig;
    rig.ctrl->Sized(size.x, size.y);
    rig.api->Update();
    EXPECT_EQ(rig.ctrl->Tools(), nullptr);
    EXPECT_EQ(rig.ctrl->Chart(), nullptr);
    EXPECT_EQ(rig.ctrl->Pending() & kPendTools, kPendTools);
    rig.Built();
    EXPECT_NE(rig.ctrl->Chart(), nullptr);
  }
}

TEST(DevHistqv, TheSameSizeRebuildsNothing) {
  ControlRig rig;
  rig.Built();
  GrHistItem* chart = rig.ctrl->Chart();
  rig.ctrl->Sized(500, 360);
  EXPECT_EQ(rig.ctrl->Pending(), 0);
  rig.api->Update();
  EXPECT_EQ(rig.ctrl->Chart(), chart);
  EXPECT_EQ(rig.owner.resized, 1);
  EXPECT_EQ(rig.parm->fetches, 1);
  // One pixel more in width is a new size: the owner is told again and the data is fetched again.
  rig.Built(501, 360);
  EXPECT_EQ(rig.owner.resized, 2);
  EXPECT_EQ(rig.parm->fetches, 2);
  EXPECT_EQ(rig.Chart()->GetWidth(), 501);
}

TEST(DevHistqv, ASizeEventWithTheStoredSizeLogsOnlyItsFirstLine) {
  // Made before the rig, so that it also catches what the control logs while it is built.
  LogCapture capture;
  ControlRig rig;
  rig.Built();
  rig.ctrl->Sized(500, 360);
  rig.api->Update();
  // The first line of a size event is logged for both events, hence the count of 2. Waiting for
  // the expected lines first keeps the counts below from being taken too early.
  ASSERT_TRUE(capture->WaitFor("do_resize(w=500,h=360)", 2));
  ASSERT_TRUE(capture->WaitFor("redraw()", 1));
  ASSERT_TRUE(capture->WaitFor("RefreshData - end", 1));
  int resizes = 0, redraws = 0;
  for (const std::string& line : capture->Lines()) {
    // Whole lines are compared: the resize line ends in a newline and the redraw line does not.
    resizes += line == "DevHistqv:resize\n";
    redraws += line == "DevHistqv:redraw()";
  }
  EXPECT_EQ(resizes, 1);
  EXPECT_EQ(redraws, 1);  // the second Update found nothing to do
}

TEST(DevHistqv, SetTimeWindowRedrawsWithoutFetching) {
  ControlRig rig;
  rig.Built();
  HistTimeWindow later = chartWindow(false, 10);
  later.ShiftSeconds(600);
  rig.api->SetTimeWindow(later);
  // Compared with the whole value and not one bit, to prove that a new window asks for a drawing
  // and nothing else.
  EXPECT_EQ(rig.ctrl->Pending(), kPendDraw);
  rig.api->Update();
  EXPECT_EQ(rig.Chart()->Window().reference.value(), later.reference.value());
  EXPECT_EQ(rig.parm->fetches, 1);
  // RefreshData fetches at once, with no Update needed.
  rig.api->RefreshData();
  EXPECT_EQ(rig.parm->fetches, 2);
}

TEST(DevHistqv, AButtonPressKeepsTheCapturePastTheEdge) {
  ControlRig rig;
  rig.Built();
  const GdiPoint b = rig.ButtonCentre(kHistBtnZoomIn);
  rig.ctrl->Mouse(kMouseEnter, 0, b.x, b.y, 0);
  EXPECT_EQ(rig.Chart()->Hover().kind, kHistHitNone);  // the entering move is no hover
  rig.ctrl->Mouse(kMouseMove, 0, b.x, b.y, 0);
  EXPECT_EQ(rig.Chart()->Hover().kind, kHistHitButton);
  rig.ctrl->Mouse(kMouseLeft, kMouseDown, b.x, b.y, kMkLButton);
  EXPECT_TRUE(rig.ctrl->Captured());
  EXPECT_TRUE(rig.Chart()->Button(kHistBtnZoomIn)->State());
  // The zoom acts on the press, not on the release: the level goes from 10 to 9 here.
  ASSERT_EQ(rig.owner.windows.size(), 1u);
  EXPECT_EQ(rig.owner.windows[0].level, 9);
  // This point is outside the 500 by 360 control on both axes. Capture must hold, or the release
  // would be lost and the button would stay down.
  rig.ctrl->Mouse(kMouseMove, 1, -40, 900, kMkLButton);
  EXPECT_TRUE(rig.ctrl->Captured());
  rig.ctrl->Mouse(kMouseLeft, kMouseUp, -40, 900, 0);
  EXPECT_FALSE(rig.ctrl->Captured());
  EXPECT_FALSE(rig.Chart()->Button(kHistBtnZoomIn)->State());
  EXPECT_EQ(rig.ctrl->TimeWindow().level, 9);
  // Nothing is left to draw, although the test called no Update after the press.
  EXPECT_EQ(rig.ctrl->Pending(), 0);
}

// The pointer comes into the control on a preset and presses it at once, as
// the window system delivers it: the entering move, then the click. Each
// preset is the first thing pressed on a window that opened at 10 hours.
TEST(DevHistqv, APresetPressedAsThePointerComesInSetsItsSpan) {
  // Spans are in seconds and are not always what the button's name suggests: the day preset gives
  // 20 hours, or 72000, and the week preset 5 days.
  const struct {
    int button;
    double span;
  } cases[] = {{kHistBtnHour, 3600}, {kHistBtnDay, 20 * 3600}, {kHistBtnWeek, 5 * 86400},
               {kHistBtnMonth, 20 * 86400}, {kHistBtnYear, 180 * 86400}};
  for (const auto& c : cases) {
    ControlRig rig(chartWindow(true, 14));
    rig.window->resize(500, 360);
    rig.window->show();
    // Lets Qt deliver the show and resize events, so the control knows its size before Update.
    QCoreApplication::processEvents();
    rig.api->Update();
    ASSERT_NE(rig.Chart(), nullptr);
    ASSERT_EQ(rig.ctrl->TimeWindow().GetSpanSeconds(), 36000.0);
    // Events go to the native window and not to Mouse, so that Qt itself produces the entering
    // move before the press.
    QWindow* screen = rig.window->windowHandle();
    ASSERT_NE(screen, nullptr);
    const GdiPoint b = rig.ButtonCentre(c.button);
    QTest::mouseMove(screen, QPoint(b.x, b.y));
    QTest::mouseClick(screen, Qt::LeftButton, Qt::NoModifier, QPoint(b.x, b.y));
    EXPECT_EQ(rig.ctrl->TimeWindow().GetSpanSeconds(), c.span) << c.button;
    EXPECT_EQ(rig.Chart()->Window().GetSpanSeconds(), c.span) << c.button;
    ASSERT_EQ(rig.owner.windows.size(), 1u) << c.button;
    EXPECT_EQ(rig.owner.windows[0].GetSpanSeconds(), c.span);
    EXPECT_FALSE(rig.Chart()->Button(c.button)->State()) << "released";
    EXPECT_FALSE(rig.ctrl->Captured());
  }
}

TEST(DevHistqv, APanReleaseReachesTheOwner) {
  ControlRig rig;
  rig.Built();
  const HistTimeWindow start = rig.Chart()->Window();
  // Taken before the drag and reused for every event, so the pointer travels exactly 100 pixels.
  const GdiPoint e = rig.Empty();
  rig.ctrl->Mouse(kMouseMove, 0, e.x, e.y, 0);
  rig.ctrl->Mouse(kMouseLeft, kMouseDown, e.x, e.y, kMkLButton);
  EXPECT_TRUE(rig.ctrl->Captured());
  rig.ctrl->Mouse(kMouseMove, 1, e.x - 100, e.y, kMkLButton);
  // The chart follows the drag at once, but the owner hears of it only on release. Dragging left
  // brings later times into view, so the start grows.
  EXPECT_TRUE(rig.owner.windows.empty());
  EXPECT_GT(rig.Chart()->Window().GetStart(), start.GetStart());
  rig.ctrl->Mouse(kMouseLeft, kMouseUp, e.x - 100, e.y, 0);
  ASSERT_EQ(rig.owner.windows.size(), 1u);
  EXPECT_EQ(rig.owner.windows[0].reference.value(), rig.Chart()->Window().reference.value());
  EXPECT_EQ(rig.ctrl->TimeWindow().reference.value(), rig.Chart()->Window().reference.value());
  EXPECT_FALSE(rig.ctrl->Captured());
}

// A live window is tied to the present and cannot be panned, so a press on empty plot takes no
// capture and the release reports nothing.
TEST(DevHistqv, APressOnALiveWindowStartsNoDrag) {
  ControlRig rig(chartWindow(true, 10));
  rig.Built();
  const GdiPoint e = rig.Empty();
  rig.ctrl->Mouse(kMouseMove, 0, e.x, e.y, 0);
  rig.ctrl->Mouse(kMouseLeft, kMouseDown, e.x, e.y, kMkLButton);
  EXPECT_FALSE(rig.ctrl->Captured());
  rig.ctrl->Mouse(kMouseLeft, kMouseUp, e.x, e.y, 0);
  EXPECT_TRUE(rig.owner.windows.empty());
}

TEST(DevHistqv, RightButtonAndDoubleClickChangeNothing) {
  ControlRig rig;
  rig.Built();
  const GdiPoint c = rig.OnCurve();
  rig.ctrl->Mouse(kMouseMove, 0, c.x, c.y, 0);
  ASSERT_EQ(rig.Chart()->Hover().kind, kHistHitCurve);
  // Draws the hover now, so that Pending can be expected to be 0 at the end.
  rig.api->Update();
  const uint64_t ref = rig.Chart()->Window().reference.value();
  for (int kind : {kMouseRight}) {
    for (int state : {kMouseDown, kMouseUp, kMouseDblClick}) rig.ctrl->Mouse(kind, state, c.x, c.y, 0);
  }
  rig.ctrl->Mouse(kMouseLeft, kMouseDblClick, c.x, c.y, 0);
  rig.ctrl->Mouse(kMouseLeave, 0, 0, 0, 0);
  // A single left press on a hovered curve would have pinned a note here. The leave event also
  // keeps the hover as it was.
  EXPECT_TRUE(rig.Chart()->Curves()[0].notes.empty());
  EXPECT_EQ(rig.Chart()->Hover().kind, kHistHitCurve);
  EXPECT_EQ(rig.Chart()->Window().reference.value(), ref);
  EXPECT_TRUE(rig.owner.windows.empty());
  EXPECT_FALSE(rig.ctrl->Captured());
  EXPECT_EQ(rig.ctrl->Pending(), 0);
}

}  // namespace
