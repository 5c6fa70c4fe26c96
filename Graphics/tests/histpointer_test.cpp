/*
 * Drives the trend chart through hovers, presses, drags and releases and checks the curve order,
 * axis, pinned callouts and time window that result. A step names a target instead of a pixel;
 * PointerRig::At works out the pixel from the current layout and Run passes it to the chart. The
 * chart finds what lies under the pointer from what its last Draw painted, so scripts begin with a
 * draw and need another one after the picture has changed. The owner's event list holds -1 for a
 * reported window and 0 for a redraw.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "chart_fixture.h"
#include "qvtoolslib/timeutil.h"
#include "testing/fakes/fakeclock.h"

namespace {

enum PointerOp { kDraw, kHover, kDown, kMove, kUp };
// Where a step points: on curve A or B (at a third of the plot, A2 at half),
// on empty plot area (and half a plot width left of it), on a button, on
// the close box or elsewhere in the box of the hovered pinned callout.
constexpr int kButton0 = 100;
// These values must stay below kButton0, since At takes whatever it does not list for a button.
// kNone is therefore valid for a draw only.
enum Target { kNone, kCurveA, kCurveA2, kCurveB, kEmpty, kEmptyLeft, kCloseBox, kBoxBody };

struct PointerStep {
  PointerOp op;
  // An int rather than a Target, so that it can also hold kButton0 plus a button index.
  int target = kNone;  // kButton0 + i for button i
  int ret = -1;        // expected result of a hover or press; -1 not checked
};

struct Expect {
  int hoverKind;
  int frontParm;         // colour index of the last curve
  // Stays at 100 until a curve has been hovered; then it is that curve's own maximum, such as 200
  // for curve A.
  float axisMax;
  int notes;             // pinned callouts of all curves
  int reports;           // windows reported to the owner
  // Compared only when the script leaves the level as it was.
  double shiftSeconds;   // start of the window against the start
  int level;
};

struct Script {
  const char* name;
  bool live;
  int level;
  std::vector<PointerStep> steps;
  Expect expect;
};

// Holds a chart with two flat curves: A at 30 on 0..200 and B at 105 on 0..150. They run at 15%
// and 70% of the plot height, far enough apart to be hit separately, and the different maxima tell
// from the axis which curve it belongs to. B is last in the list at the start.
class PointerRig {
 public:
  PointerRig(bool live, int level) : rig_(800, 600, chartWindow(live, level)), start_(rig_->Window()) {
    // The samples are laid around a fixed one-hour window whatever window the rig shows: three
    // hours, one sample every 10 s.
    const HistTimeWindow w = chartWindow(false, 10);
    a_ = chartParm(true, 0, 0, 200);
    b_ = chartParm(true, 1, 0, 150);
    const auto t0 = static_cast<HistTime>(w.GetStart()) - 3600 * kSecond;
    const auto t1 = static_cast<HistTime>(w.GetEnd()) + 3600 * kSecond;
    a_->Fill(t0, t1, 10, [](int) { return 30.0f; });
    b_->Fill(t0, t1, 10, [](int) { return 105.0f; });
    rig_.Set({a_, b_});
    rig_->RefreshData();
  }

  GdiPoint At(int target) {
    const GdiRect& p = rig_->Plot();
    const int W = p.width(), H = p.height();
    // The mapping a sample gets on its curve's own scale. On a plot of 400 rows curve A lies 340
    // rows below the top and curve B 120.
    auto curveY = [&](float v, float max) { return p.top + H - static_cast<int>(H * (v / max) + 0.5); };
    switch (target) {
      case kCurveA: return {p.left + W / 3, curveY(30, 200)};
      case kCurveA2: return {p.left + W / 2, curveY(30, 200)};
      case kCurveB: return {p.left + W / 3, curveY(105, 150)};
      case kEmpty: return {p.left + W * 9 / 10, p.top + 3};
      case kEmptyLeft: return {p.left + W * 9 / 10 - W / 2, p.top + 3};
      case kCloseBox:
      case kBoxBody: {
        // Valid only while the hover is on a pinned callout. A press that pins one puts the hover
        // there, so a script can aim at the box without hovering over it first.
        const HistHitCode& h = rig_->Hover();
        const HistPinnedNote& n = rig_->Curves()[h.index].notes[h.sub];
        if (target == kBoxBody) return {n.boxX + 3, n.boxY + 3};
        // The place of the close box is found by asking the annotator for each pixel from the box
        // corner on, so the test does not depend on its exact position.
        for (int y = n.boxY; y < n.boxY + 100; ++y) {
          for (int x = n.boxX; x < n.boxX + 400; ++x) {
            if (rig_->Annotator()->HitClose(n.boxX, n.boxY, x, y)) return {x, y};
          }
        }
        // The failure is recorded and the script goes on with a harmless position.
        ADD_FAILURE() << "no close box";
        return {0, 0};
      }
      default: {
        const GdiRect& r = rig_->Button(target - kButton0)->Rect();
        return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
      }
    }
  }

  // Gives 1 or 0 for a hover or press and -1 for operations without a result. The picture of a
  // draw is thrown away; what counts is that the chart now knows where things lie.
  int Run(const PointerStep& s) {
    // Handled before At is called, because a draw has no target to look up.
    if (s.op == kDraw) {
      Picture pic(800, 600);
      rig_->Draw(pic.get(), 0, 0, false, false);
      return -1;
    }
    const GdiPoint pt = At(s.target);
    switch (s.op) {
      case kHover: return rig_->OnMouseHover(pt.x, pt.y) ? 1 : 0;
      case kDown: return rig_->OnMouseDown(pt.x, pt.y, 0) ? 1 : 0;
      case kMove: rig_->OnMouseMove(pt.x, pt.y); return -1;
      default: rig_->OnMouseUp(pt.x, pt.y); return -1;
    }
  }

  // Must stay ahead of start_, which the constructor copies from the chart's window.
  ChartRig rig_;
  HistTimeWindow start_;
  CountedPtr<ChartParm> a_, b_;
};

// A hover gives 1 when it changes something. In the first script A moves to the front, so the
// hover on B gives 0 until a draw has painted the new order; A at the same place then gives 0 and
// A at another column gives 1. A press gives 1 when it starts a drag or holds a button, and 0 when
// it pins or removes a callout, lands in a box or meets a live window. Zooming at the end of the
// range keeps the level but still reports.
const Script kScripts[] = {
    {"hover brings the curve to the front and switches the axis",
     false, 10,
     {{kDraw}, {kHover, kCurveA, 1}, {kHover, kCurveB, 0}, {kDraw}, {kHover, kCurveA, 0}, {kHover, kCurveA2, 1}},
     {kHistHitCurve, 0, 200, 0, 0, 0, 10}},
    {"the last curve stays in place and takes the axis",
     false, 10,
     {{kDraw}, {kHover, kCurveB, 1}, {kHover, kCurveA, 1}},
     {kHistHitCurve, 0, 200, 0, 0, 0, 10}},
    {"a press pins one callout, a second pins nothing",
     false, 10,
     {{kDraw}, {kHover, kCurveA, 1}, {kDown, kCurveA, 0}, {kDown, kCurveA, 0}},
     {kHistHitNote, 0, 200, 1, 0, 0, 10}},
    {"the close box removes the callout",
     false, 10,
     {{kDraw}, {kHover, kCurveA, 1}, {kDown, kCurveA, 0}, {kDraw}, {kHover, kCloseBox, 0}, {kDown, kCloseBox, 0}},
     {kHistHitNone, 0, 200, 0, 0, 0, 10}},
    {"a press elsewhere in the box does nothing",
     false, 10,
     {{kDraw}, {kHover, kCurveA, 1}, {kDown, kCurveA, 0}, {kDraw}, {kHover, kBoxBody, 0}, {kDown, kBoxBody, 0}},
     {kHistHitNote, 0, 200, 1, 0, 0, 10}},
    {"a live window is not panned",
     true, 10,
     {{kDraw}, {kHover, kEmpty, 0}, {kDown, kEmpty, 0}},
     {kHistHitNone, 1, 100, 0, 0, 0, 10}},
    {"a half-width drag moves a fixed window half its span later",
     false, 10,
     {{kDraw}, {kHover, kEmpty, 0}, {kDown, kEmpty, 1}, {kMove, kEmptyLeft}, {kUp, kEmptyLeft}},
     {kHistHitNone, 1, 100, 0, 1, 1800, 10}},
    {"moving back to the press restores the window",
     false, 10,
     {{kDraw}, {kDown, kEmpty, 1}, {kMove, kEmptyLeft}, {kMove, kCurveA}, {kMove, kEmpty}, {kUp, kEmpty}},
     {kHistHitNone, 1, 100, 0, 1, 0, 10}},
    {"a press without movement still reports",
     false, 10,
     {{kDraw}, {kDown, kEmpty, 1}, {kUp, kEmpty}},
     {kHistHitNone, 1, 100, 0, 1, 0, 10}},
    {"zoom out at the longest level still reports",
     false, 27,
     {{kDraw}, {kHover, kButton0 + kHistBtnZoomOut, 1}, {kDown, kButton0 + kHistBtnZoomOut, 1},
      {kUp, kButton0 + kHistBtnZoomOut}},
     {kHistHitButton, 1, 100, 0, 1, 0, 27}},
    {"zoom in at the shortest level still reports",
     false, 0,
     {{kDraw}, {kHover, kButton0 + kHistBtnZoomIn, 1}, {kDown, kButton0 + kHistBtnZoomIn, 1},
      {kUp, kButton0 + kHistBtnZoomIn}},
     {kHistHitButton, 1, 100, 0, 1, 0, 0}},
    {"zoom out steps one level longer",
     false, 10,
     {{kDraw}, {kHover, kButton0 + kHistBtnZoomOut, 1}, {kDown, kButton0 + kHistBtnZoomOut, 1}},
     {kHistHitButton, 1, 100, 0, 1, 0, 11}},
};

TEST(HistChartPointer, Scripts) {
  for (const Script& s : kScripts) {
    SCOPED_TRACE(s.name);
    // A new rig for each script, so no callout, curve order or window carries over.
    PointerRig r(s.live, s.level);
    for (size_t i = 0; i < s.steps.size(); ++i) {
      const int got = r.Run(s.steps[i]);
      if (s.steps[i].ret >= 0) {
        EXPECT_EQ(got, s.steps[i].ret) << "step " << i;
      }
    }
    const Expect& e = s.expect;
    GrHistItemImpl& c = *r.rig_.chart;
    EXPECT_EQ(c.Hover().kind, e.hoverKind);
    if (e.hoverKind == kHistHitCurve || e.hoverKind == kHistHitNote) {
      // The hovered curve has moved to the end of the list, which is index 1 of two.
      EXPECT_EQ(c.Hover().index, 1);
    }
    EXPECT_EQ(c.Curves().back().parm->GetIndex(), e.frontParm);
    EXPECT_EQ(c.Axis().max, e.axisMax);
    int notes = 0;
    for (const HistCurveRecord& rec : c.Curves()) notes += static_cast<int>(rec.notes.size());
    EXPECT_EQ(notes, e.notes);
    const std::vector<int>& ev = r.rig_.parent.events;
    EXPECT_EQ(static_cast<int>(r.rig_.parent.windows.size()), e.reports);
    // A report must be followed directly by a redraw, so a -1 as the last entry fails as well.
    for (size_t i = 0; i < ev.size(); ++i) {
      if (ev[i] == -1) {
        EXPECT_TRUE(i + 1 < ev.size() && ev[i + 1] == 0) << "a report is followed by a redraw";
      }
    }
    EXPECT_EQ(c.Window().level, e.level);
    EXPECT_EQ(c.Window().live, s.live ? 1 : 0);
    // How far the window moved, leaving out what a change of span moved its start.
    const double spanChange = r.start_.GetSpanSeconds() - c.Window().GetSpanSeconds();
    // A change of span around a fixed centre moves the start by half the change. Cut from 3 h to 1
    // h, the start moves 1 h later and spanChange / 2 is 1 h, which leaves a shift of 0.
    const double shift = fileTimeDiffSeconds(r.start_.GetStart(), c.Window().GetStart()) - spanChange / 2;
    if (e.level == s.level) {
      // Half the plot width in whole pixels: within one pixel's seconds of half the span.
      EXPECT_NEAR(shift, e.shiftSeconds, r.start_.GetSpanSeconds() / c.Plot().width());
      if (e.shiftSeconds == 0) {
        // A tolerance of one pixel would hide a slow drift, so a drag that returns to its start
        // must restore the reference exactly.
        EXPECT_EQ(c.Window().reference.value(), r.start_.reference.value());
      }
    }
    if (e.reports > 0) {
      // The last window the owner was told about must be the one the chart now shows.
      EXPECT_EQ(r.rig_.parent.windows.back().reference.value(), c.Window().reference.value());
    }
  }
}

TEST(HistChartPointer, PinnedCalloutSitsAtTheNearestSample) {
  PointerRig r(false, 10);
  r.Run({kDraw});
  const GdiRect& p = r.rig_->Plot();
  const GdiPoint a = r.At(kCurveA);
  ASSERT_TRUE(r.rig_->OnMouseHover(a.x, a.y));
  r.Run({kDraw});  // curve A came to the front: hovers wait for the next draw
  for (int dx : {0, 1, 2, 3}) {
    // The call is made for each dx, but its result does not count for 0: the pointer has not moved
    // since the first hover, so nothing changes.
    ASSERT_TRUE(r.rig_->OnMouseHover(a.x + dx, a.y) || dx == 0);
    r.rig_->OnMouseDown(a.x + dx + 7, a.y, 0);  // the press position counts, not the hover's
    const HistTimeWindow& w = r.rig_->Window();
    // The column of the press becomes a fraction of the plot width, then a time, then seconds from
    // the window's start.
    const double t = w.SecondsFromStart(w.TimeAt(static_cast<double>(a.x + dx + 7 - p.left) / p.width()));
    const HistTime first = r.a_->data.segments[0][0].time;
    const double fromFirst = t + fileTimeDiffSeconds(static_cast<uint64_t>(first), w.GetStart());
    // Samples are 10 s apart, so the nearest is found by rounding: 37 s after the first gives
    // floor(4.2) = 4, the sample at 40 s.
    const auto nearest = first + static_cast<HistTime>(std::floor(fromFirst / 10 + 0.5)) * 10 * kSecond;
    const HistCurveRecord& rec = r.rig_->Curves().back();
    // There is no draw between the presses, so the new callouts are not yet in the way and the
    // next hover finds the curve again.
    ASSERT_EQ(rec.notes.size(), static_cast<size_t>(dx + 1));
    EXPECT_EQ(rec.notes.back().sample.time, nearest) << dx;
    EXPECT_EQ(r.rig_->Hover().kind, kHistHitNote);
    EXPECT_EQ(r.rig_->Hover().sub, dx);
  }
}

TEST(HistChartPointer, AtMostEightCalloutsOnACurve) {
  PointerRig r(false, 10);
  r.Run({kDraw});
  const GdiPoint a = r.At(kCurveA);
  // One pixel to the left of the first position in the loop, so that the hover there is a change
  // and returns true.
  ASSERT_TRUE(r.rig_->OnMouseHover(a.x - 1, a.y));
  r.Run({kDraw});
  for (int i = 0; i < 9; ++i) {
    ASSERT_TRUE(r.rig_->OnMouseHover(a.x + i, a.y));
    // Eight presses pin a callout; the ninth finds the curve full and adds none.
    r.rig_->OnMouseDown(a.x + i, a.y, 0);
  }
  EXPECT_EQ(r.rig_->Curves().back().notes.size(), 8u);
  EXPECT_EQ(r.rig_->Hover().kind, kHistHitCurve);  // the ninth press left the hover on the curve
  r.Run({kDraw});
  // Every callout box reads back as its own number.
  const HistCurveRecord& rec = r.rig_->Curves().back();
  std::vector<int> seen(8, 0);
  // The boxes belong to neighbouring columns and may cover one another, so only the last one,
  // drawn on top, is required to be found.
  for (const HistPinnedNote& n : rec.notes) {
    const HistHitCode h = r.rig_->HitTest(n.boxX + 3, n.boxY + 3);
    if (h.kind == kHistHitNote) seen[h.sub] = 1;
  }
  EXPECT_EQ(seen[7], 1);  // the last drawn is on top and its own
}

TEST(HistChartPointer, PresetsSelectTheirLevels) {
  struct Case {
    int button, level;
    int64_t span;
  } cases[] = {{kHistBtnHour, 10, 3600},
               {kHistBtnDay, 15, 20 * 3600},
               {kHistBtnWeek, 18, 5 * 86400},
               {kHistBtnMonth, 22, 20 * 86400},
               {kHistBtnYear, 26, 180 * 86400}};
  for (const Case& c : cases) {
    // Level 14 is none of the preset levels, so each button has something to change.
    PointerRig r(false, 14);
    r.Run({kDraw});
    EXPECT_EQ(r.Run({kHover, kButton0 + c.button}), 1);
    EXPECT_EQ(r.Run({kDown, kButton0 + c.button}), 1);
    // The button reads as down while it is held and comes back up on release; the level has
    // already changed with the press.
    EXPECT_TRUE(r.rig_->Button(c.button)->State());
    r.Run({kUp, kButton0 + c.button});
    EXPECT_FALSE(r.rig_->Button(c.button)->State());
    EXPECT_EQ(r.rig_->Window().level, c.level);
    EXPECT_EQ(histZoomSpanSeconds(r.rig_->Window().level), c.span);
    ASSERT_EQ(r.rig_.parent.windows.size(), 1u);
    EXPECT_EQ(r.rig_.parent.windows[0].level, c.level);
    // Press: report and redraw; release: redraw.
    EXPECT_EQ(std::vector<int>(r.rig_.parent.events.end() - 3, r.rig_.parent.events.end()),
              (std::vector<int>{-1, 0, 0}));
  }
}

TEST(HistChartPointer, LiveSwitchFixesAroundTheCentreThenEndsNow) {
  // Two hours after the time the chart's window was made for, so an end taken from the clock
  // differs from the old one.
  FakeClock clock(kChartNow + 7200 * kSecond);
  PointerRig r(true, 10);
  const uint64_t centre = r.rig_->Window().GetCentre();
  r.Run({kDraw});
  r.Run({kHover, kButton0 + kHistBtnLive});
  EXPECT_EQ(r.Run({kDown, kButton0 + kHistBtnLive}), 1);
  r.Run({kUp, kButton0 + kHistBtnLive});
  EXPECT_EQ(r.rig_->Window().live, 0);
  // Switching live off keeps the picture in place: the window stays around the centre it had.
  EXPECT_EQ(r.rig_->Window().GetCentre(), centre);
  EXPECT_FALSE(r.rig_->Button(kHistBtnLive)->State());
  r.Run({kDown, kButton0 + kHistBtnLive});
  EXPECT_EQ(r.rig_->Window().live, 1);
  // Switching live on again takes the end from the clock, not from the window's earlier end.
  EXPECT_EQ(r.rig_->Window().GetEnd(), kChartNow + 7200 * kSecond);
  EXPECT_EQ(r.rig_.parent.windows.size(), 2u);
}

TEST(HistChartPointer, BandSwitchRefetchesBeforeTheRedraw) {
  PointerRig r(false, 10);
  r.Run({kDraw});
  r.Run({kHover, kButton0 + kHistBtnHiLo});
  EXPECT_EQ(r.Run({kDown, kButton0 + kHistBtnHiLo}), 1);
  // Unlike the zoom and preset buttons, the band switch does its work on the release, so the press
  // alone leaves the band on.
  EXPECT_TRUE(r.rig_->HiLo());
  const size_t before = r.rig_.parent.events.size();
  r.Run({kUp, kButton0 + kHistBtnHiLo});
  EXPECT_FALSE(r.rig_->HiLo());
  EXPECT_TRUE(r.rig_->Button(kHistBtnHiLo)->State());
  EXPECT_EQ(r.a_->fetches, 2);
  EXPECT_EQ(r.b_->fetches, 2);
  // The release causes a single redraw, although both curves were fetched again, and no report, as
  // the window is the same.
  EXPECT_EQ(r.rig_.parent.events.size(), before + 1);
  EXPECT_TRUE(r.rig_.parent.windows.empty());
}

// The person changes the window: a change of span renders the curves for the
// new window at once from what the parameters hold (the owner's read may be
// out for a long while), so curve A is drawn at the centre; a change that
// keeps the span leaves the curves to be shifted and fetches nothing.
TEST(HistChartPointer, AChangeOfSpanRendersTheCurvesFromWhatIsHeld) {
  struct Case {
    const char* name;
    std::vector<PointerStep> steps;
    int fetches;
  } cases[] = {
      {"zoom in", {{kHover, kButton0 + kHistBtnZoomIn}, {kDown, kButton0 + kHistBtnZoomIn}}, 2},
      {"zoom out", {{kHover, kButton0 + kHistBtnZoomOut}, {kDown, kButton0 + kHistBtnZoomOut}}, 2},
      {"a day", {{kHover, kButton0 + kHistBtnDay}, {kDown, kButton0 + kHistBtnDay}}, 2},
      {"the hour it shows", {{kHover, kButton0 + kHistBtnHour}, {kDown, kButton0 + kHistBtnHour}}, 1},
      {"the live switch", {{kHover, kButton0 + kHistBtnLive}, {kDown, kButton0 + kHistBtnLive}}, 1},
      {"a drag", {{kHover, kEmpty}, {kDown, kEmpty}, {kMove, kEmptyLeft}, {kUp, kEmptyLeft}}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PointerRig r(false, 10);
    r.Run({kDraw});
    for (const PointerStep& s : c.steps) r.Run(s);
    ASSERT_EQ(r.rig_.parent.windows.size(), 1u);
    // One fetch comes from the rig's constructor. A second one appears only when the span changed;
    // the hour button on a window that already shows an hour does not count as a change.
    EXPECT_EQ(r.a_->fetches, c.fetches);
    EXPECT_EQ(r.b_->fetches, c.fetches);
    if (c.fetches == 1) continue;
    Picture pic(800, 600);
    r.rig_->Draw(pic.get(), 0, 0, false, false);
    const GdiPoint a = r.At(kCurveA2);  // the centre, which every span keeps
    int line = 0;
    // Three rows up and down allow for the width of the line and for rounding.
    for (int y = a.y - 3; y <= a.y + 3; ++y) line += pic.at(a.x, y) == histCurveColor(0);
    EXPECT_GT(line, 0) << "curve A is not drawn in the new window";
  }
}

// A callout number has room for 0 to 7 in its code, so 9 comes back as 9 - 8 = 1. Codes that
// belong to no kind, such as 4, decode to nothing.
TEST(HistChartPointer, PickCodes) {
  struct Case {
    int code;
    int kind, index, sub;
  } cases[] = {{0, 0, 0, 0},
               {histCurveCode(5), kHistHitCurve, 5, 0},
               {histCurveCode(4095), kHistHitCurve, 4095, 0},
               {histNoteCode(3, 6), kHistHitNote, 3, 6},
               {histNoteCode(511, 9), kHistHitNote, 511, 1},
               {histButtonCode(8), kHistHitButton, 8, 0},
               {4, 0, 0, 0}};
  for (const Case& c : cases) {
    const HistHitCode h = histDecodePick(static_cast<uint32_t>(c.code), 3, 4);
    EXPECT_EQ(h.kind, c.kind) << c.code;
    EXPECT_EQ(h.index, c.index) << c.code;
    EXPECT_EQ(h.sub, c.sub) << c.code;
  }
  // A painted key reads back as itself.
  HistPickMap map(4, 4);
  EXPECT_EQ(map.Key(1, 1), 0u);
  for (int code : {1, 0x7FFF, histNoteCode(300, 5), histButtonCode(7)}) {
    // The code travels as a pixel colour, so the colour and the bitmap behind it must keep each
    // bit of the code.
    map.DC()->SetPixel(1, 1, histPickColor(code));
    EXPECT_EQ(map.Key(1, 1), static_cast<uint32_t>(code));
  }
  EXPECT_EQ(map.Key(4, 1), 0u);
  EXPECT_EQ(map.Key(-1, 1), 0u);
  map.Clear();
  EXPECT_EQ(map.Key(1, 1), 0u);
}

}  // namespace
