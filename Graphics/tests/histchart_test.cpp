/*
 * Checks the trend chart's layout, scales, sample mapping, callout texts and painted pixels. A
 * ChartRig holds the chart together with an owner whose events and windows lists record redraws
 * and reported time windows. The usual path is to hand parameters over with Set, fetch their
 * samples with RefreshData, paint into a Picture with Draw and then read pixels back. Hit tests
 * and hovers come after a Draw, because they look up what it painted.
 */
#include <gtest/gtest.h>

#include "chart_fixture.h"
#include "forms_src/grcolor.h"

namespace {

constexpr ColorRef kMarkerGrey = rgbRef(128, 128, 128);

// A row of the plot between grid lines, in item coordinates.
int midRow(const GdiRect& p) { return p.bottom - static_cast<int>(p.height() * 0.55); }

// Right and bottom are excluded, so a rectangle from x to x + 1 covers a single column. The match
// is exact: a blended shade of the colour adds nothing.
int countColor(Picture& pic, const GdiRect& area, ColorRef c) {
  int n = 0;
  for (int y = area.top; y < area.bottom; ++y) {
    for (int x = area.left; x < area.right; ++x) n += pic.at(x, y) == c;
  }
  return n;
}

// An analog parameter flat at `level` over three window spans around the reference.
CountedPtr<ChartParm> flatParm(int idx, float level, const HistTimeWindow& w, double min = 0, double max = 100) {
  CountedPtr<ChartParm> p = chartParm(true, idx, min, max);
  // One extra span on both sides keeps samples under the plot when a test shifts the window. The
  // step is a 360th of the span, so 3600 s gives a sample every 10 s. The cast truncates, so the
  // span must be at least 360 s for a step above 0.
  const double span = w.GetSpanSeconds();
  const auto t0 = static_cast<HistTime>(w.GetStart()) - static_cast<HistTime>(span) * kSecond;
  const auto t1 = static_cast<HistTime>(w.GetEnd()) + static_cast<HistTime>(span) * kSecond;
  p->Fill(t0, t1, static_cast<int>(span / 360), [level](int) { return level; });
  return p;
}

TEST(HistChart, DigitalCurvesAreNumberedInListOrder) {
  ChartRig rig(800, 600, chartWindow(false, 10));
  // Analog curves carry the number 0 and use up none of the count, so the digital ones at
  // positions 1, 3 and 4 become 1, 2 and 3.
  rig.Set({chartParm(true, 0), chartParm(false, 1), chartParm(true, 2), chartParm(false, 3), chartParm(false, 4)});
  std::vector<int> numbers;
  for (const HistCurveRecord& c : rig->Curves()) numbers.push_back(c.digitalNumber);
  EXPECT_EQ(numbers, (std::vector<int>{0, 1, 0, 2, 3}));
  // Event 0 is a redraw request: handing over the whole list costs one, not one per parameter.
  EXPECT_EQ(rig.parent.events, (std::vector<int>{0}));
}

// The expected figures follow max(2, plot / 40) for the band and half of that, rounded down, for
// HalfBand: a plot of 79 gives 1, raised to 2, and a plot of 200 gives 5 with a half of 2.
TEST(HistChart, BandHeightFollowsThePlotHeight) {
  const HistTimeWindow w = chartWindow(false, 10);
  const int plot300 = ChartRig(400, 300, w)->Plot().height();
  struct Case {
    int plot, band, half;
  } cases[] = {{60, 2, 1}, {79, 2, 1}, {120, 3, 1}, {160, 4, 2}, {200, 5, 2}};
  for (const Case& c : cases) {
    // What surrounds the plot has a fixed height, so the chart is made taller or shorter by the
    // difference to the plot of the 300 pixel chart. The ASSERT below guards that assumption.
    ChartRig rig(400, 300 + c.plot - plot300, w);
    ASSERT_EQ(rig->Plot().height(), c.plot);
    EXPECT_EQ(rig->BandHeight(), c.band) << c.plot;
    EXPECT_EQ(rig->HalfBand(), c.half) << c.plot;
  }
}

TEST(HistChart, ButtonLayoutOverlapsNeighbouringPresets) {
  ChartRig rig(800, 600, chartWindow(true, 10));
  // P is the height of the button strip at the bottom and the unit of its layout. With P = 30 the
  // band button covers x 0 to 39 and y 573 to 600, zoom out starts at 36, zoom in at 56 and the
  // hour button at 84.
  const int P = rig.tools->ToPixelsX(5600);
  ASSERT_GT(P, 20);
  // The button indices from hour to year must be consecutive for this walk. Neighbours share one
  // column, hence the right - 1.
  for (int i = kHistBtnHour; i < kHistBtnYear; ++i) {
    EXPECT_EQ(rig->Button(i + 1)->Rect().left, rig->Button(i)->Rect().right - 1) << i;
    EXPECT_EQ(rig->Button(i)->Rect().top, 600 - P + P / 2 - static_cast<int>(P * 0.65) / 2);
  }
  const int top = 600 - P + P / 10;
  EXPECT_EQ(rig->Button(kHistBtnHiLo)->Rect(), (GdiRect{0, top, P * 13 / 10, top + P * 9 / 10}));
  EXPECT_EQ(rig->Button(kHistBtnZoomOut)->Rect().left, P * 12 / 10);
  EXPECT_EQ(rig->Button(kHistBtnZoomIn)->Rect().left, P * 12 / 10 + P - P / 3);
  EXPECT_EQ(rig->Button(kHistBtnHour)->Rect().left, P * 12 / 10 + P - P / 3 + P - 2);
  EXPECT_EQ(rig->Button(kHistBtnLive)->Rect().left, rig->Plot().right - rig.tools->ToPixelsX(5000));
  EXPECT_EQ(rig->Button(kHistBtnLive)->Rect().top, rig->Plot().bottom + P / 10);
  EXPECT_TRUE(rig->Button(kHistBtnLive)->State());
  EXPECT_FALSE(ChartRig(800, 600, chartWindow(false, 10))->Button(kHistBtnLive)->State());
}

TEST(HistChart, WithoutParametersTheScaleReadsZeroToHundred) {
  ChartRig rig(600, 400, chartWindow(false, 10));
  rig.Set({});
  EXPECT_EQ(rig->Axis().unit, "");
  EXPECT_EQ(rig->Axis().min, 0.0f);
  EXPECT_EQ(rig->Axis().max, 100.0f);
  // A ground that is neither white nor the button face colour shows that both colours read below
  // were painted by Draw.
  Picture pic(600, 400, 0x123456);
  rig->Draw(pic.get(), 0, 0, false, false);
  const GdiRect& p = rig->Plot();
  EXPECT_EQ(pic.at(p.left + 7, midRow(p)), 0xFFFFFFu);
  EXPECT_EQ(pic.at(599, p.top + 5), gdiButtonFaceColor());
  EXPECT_TRUE(rig->Drawn());
}

TEST(HistChart, MarkerLineAtTheRightEdgeWhenLiveAndMiddleWhenFixed) {
  for (bool live : {true, false}) {
    ChartRig rig(600, 400, chartWindow(live, 10));
    Picture pic(600, 400);
    rig->Draw(pic.get(), 0, 0, false, false);
    const GdiRect& p = rig->Plot();
    const int y = midRow(p);
    // Comparing the match with live checks both directions: the marker must be at its own column
    // and missing from the other. The right side is exclusive, so the last plot column is p.right
    // - 1.
    EXPECT_EQ(pic.at(p.right - 1, y) == kMarkerGrey, live) << live;
    EXPECT_EQ(pic.at((p.left + p.right) / 2, y) == kMarkerGrey, !live) << live;
  }
}

TEST(HistChart, DrawnAtAnOffsetTheMarkerMovesAlong) {
  ChartRig rig(400, 300, chartWindow(false, 10));
  Picture pic(500, 400);
  rig->Draw(pic.get(), 50, 60, false, false);
  // Plot() stays in item coordinates whatever the offset of the draw, so 50 and 60 are added by
  // hand.
  const GdiRect& p = rig->Plot();
  EXPECT_EQ(pic.at(50 + (p.left + p.right) / 2, 60 + midRow(p)), kMarkerGrey);
  EXPECT_EQ(pic.at(20, 20), 0xFFFFFFu);  // nothing outside the face
  EXPECT_EQ(pic.at(49, 56), gdiButtonFaceColor());  // the face reaches 1 left and 5 up
}

TEST(HistChart, SetTimeWindowKeepsTheCurvesUntilTheSpanChanges) {
  const HistTimeWindow w = chartWindow(false, 10);
  ChartRig rig(600, 400, w);
  CountedPtr<ChartParm> parm = flatParm(0, 50, w);
  rig.Set({parm});
  rig->RefreshData();
  ASSERT_EQ(parm->fetches, 1);
  const GdiRect& p = rig->Plot();
  // A single column at a quarter of the plot. A shift of 600 s on a span of 3600 s moves the
  // picture left by a sixth, so this column is still covered afterwards.
  const GdiRect column{p.left + p.width() / 4, p.top, p.left + p.width() / 4 + 1, p.bottom};
  const ColorRef line = histCurveColor(0);
  {
    Picture pic(600, 400);
    rig->Draw(pic.get(), 0, 0, false, false);
    EXPECT_GT(countColor(pic, column, line), 0);
  }
  HistTimeWindow later = w;
  later.ShiftSeconds(600);
  rig->SetTimeWindow(&later);
  {
    Picture pic(600, 400);
    rig->Draw(pic.get(), 0, 0, false, false);
    EXPECT_GT(countColor(pic, column, line), 0);  // the shifted picture
  }
  HistTimeWindow longer = w;
  // Another level means another span, and a picture rendered for the old span cannot be shifted to
  // fit, so no curve shows until data is rendered again.
  longer.level = 11;
  rig->SetTimeWindow(&longer);
  {
    Picture pic(600, 400);
    rig->Draw(pic.get(), 0, 0, false, false);
    EXPECT_EQ(countColor(pic, p, line), 0);
  }
  // SetTimeWindow neither fetches nor reports back to the owner: the count stays at the one fetch
  // of RefreshData.
  EXPECT_EQ(parm->fetches, 1);
  EXPECT_TRUE(rig.parent.windows.empty());
}

TEST(HistChart, ToggleHiLoRefetchesAndDropsTheRange) {
  const HistTimeWindow w = chartWindow(false, 10);
  ChartRig rig(600, 400, w);
  rig.Set({flatParm(0, 50, w), chartParm(false, 1)});
  rig->RefreshData();
  // The fields are time, average, minimum and maximum. The callout shows the average as the value
  // and the other two as the range.
  const ParmHistSample s{static_cast<HistTime>(w.GetCentre()), 50, 45, 55};
  EXPECT_EQ(rig->CalloutText(rig->Curves()[0], s).range, "45.0:55.0");
  EXPECT_EQ(rig->CalloutText(rig->Curves()[0], s).value, "50.0degC");
  rig->ToggleHiLo();
  EXPECT_FALSE(rig->HiLo());
  EXPECT_EQ(rig->Curves()[0].parm->GetScale()->IsAnalog(), true);
  // The first fetch came from RefreshData and the second from ToggleHiLo, which includes the
  // digital curve although it has no range to show.
  EXPECT_EQ(static_cast<ChartParm*>(rig->Curves()[0].parm.get())->fetches, 2);
  EXPECT_EQ(static_cast<ChartParm*>(rig->Curves()[1].parm.get())->fetches, 2);
  EXPECT_EQ(rig->CalloutText(rig->Curves()[0], s).range, "");
  EXPECT_EQ(rig->CalloutText(rig->Curves()[0], s).value, "50.0degC");
}

TEST(HistChart, CalloutTextsOfDigitalCurves) {
  ChartRig rig(600, 400, chartWindow(false, 10));
  rig.Set({chartParm(false, 0)});
  const HistCurveRecord& c = rig->Curves()[0];
  struct Case {
    float average;
    const char* value;
  } cases[] = {{1, "ON"}, {0, "OFF"}, {-1, "ON"}, {0.5f, "ON"}};
  // An average other than 0 reads ON here, so an interval that was on for half its time (0.5)
  // counts as on, and so does -1.
  for (const Case& k : cases) {
    const HistCalloutText t = rig->CalloutText(c, {0, k.average, 0, 1});
    EXPECT_EQ(t.value, k.value);
    EXPECT_EQ(t.range, "");  // the band flag is on, but digital points have no range
    EXPECT_FALSE(t.time.empty());
  }
}

TEST(HistChart, SampleAnchors) {
  const HistTimeWindow w = chartWindow(false, 10);
  ChartRig rig(600, 400, w);
  rig.Set({chartParm(true, 0, 0, 100), chartParm(false, 1), chartParm(true, 2, 5, 5), chartParm(false, 3)});
  const GdiRect& p = rig->Plot();
  const int H = p.height(), W = p.width();
  const auto mid = static_cast<HistTime>(w.GetCentre());
  const auto start = static_cast<HistTime>(w.GetStart());
  const int B1 = p.bottom - rig->HalfBand();
  const int B2 = B1 - (rig->BandHeight() + rig->HalfBand());
  struct Case {
    int curve;
    HistTime t;
    float v;
    int x, y;
  } cases[] = {
      {0, mid, 50, p.left + W / 2, p.top + H - static_cast<int>(H * 0.5 + 0.5)},
      {0, start, 0, p.left, p.bottom},
      {0, start, 100, p.left, p.top},
      {0, start, 150, p.left, p.top + H - static_cast<int>(H * 1.5 + 0.5)},  // not limited to the plot
      {1, mid, 0, p.left + W / 2, B1},
      {1, mid, 1, p.left + W / 2, B1 - rig->BandHeight()},
      {3, mid, 1, p.left + W / 2, B2 - rig->BandHeight()},
      {2, mid, 5, p.left + W / 2, p.bottom},  // equal scale ends: the bottom row
      {2, mid, 9, p.left + W / 2, p.bottom},
  };
  for (const Case& c : cases) {
    // Average, minimum and maximum are equal, so the result does not depend on which of them is
    // mapped.
    const GdiPoint a = rig->SamplePoint(rig->Curves()[c.curve], {c.t, c.v, c.v, c.v});
    EXPECT_EQ(a.x, c.x) << c.curve << " " << c.v;
    EXPECT_EQ(a.y, c.y) << c.curve << " " << c.v;
  }
  // A missing value lies far below the plot, without overflow.
  EXPECT_GT(rig->SamplePoint(rig->Curves()[0], {mid, HistNoValue, 0, 0}).y, p.bottom);
}

TEST(HistChart, CalloutPlacementKeepsTheBoxInThePlot) {
  ChartRig rig(800, 600, chartWindow(false, 10));
  const GdiRect& p = rig->Plot();
  // The placement is 0 near the left edge, 1 in the middle and 2 near the right edge, plus 3 when
  // the point is less than a box height below the plot's top. At exactly half a box width from an
  // edge the box still fits and stays centred.
  const int half = rig->Annotator()->GetWidth() / 2, h = rig->Annotator()->GetHeight();
  struct Case {
    int x, y, placement;
  } cases[] = {
      {(p.left + p.right) / 2, p.bottom - 5, 1},      {p.right - half, p.bottom - 5, 1},
      {p.right - half + 1, p.bottom - 5, 2},          {p.left + half, p.bottom - 5, 1},
      {p.left + half - 1, p.bottom - 5, 0},           {(p.left + p.right) / 2, p.top + h, 1},
      {(p.left + p.right) / 2, p.top + h - 1, 4},     {p.left, p.top, 3},
      {p.right, p.top, 5},
  };
  for (const Case& c : cases) EXPECT_EQ(rig->CalloutPlacement(c.x, c.y), c.placement) << c.x << "," << c.y;
}

TEST(HistChart, PickCodesOnlyForTheFirst512Curves) {
  const HistTimeWindow w = chartWindow(false, 10);
  ChartRig rig(300, 200, w);
  std::vector<CountedPtr<ChartParm>> parms;
  // The curves share one flat line at half height, so a later curve paints over the codes of the
  // earlier ones and the hit test finds the highest index that has a code.
  for (int i = 0; i < 513; ++i) parms.push_back(flatParm(i, 50, w));
  rig.Set(parms);
  rig->RefreshData();
  Picture pic(300, 200);
  rig->Draw(pic.get(), 0, 0, false, false);
  const GdiRect& p = rig->Plot();
  const HistHitCode h = rig->HitTest(p.left + p.width() / 2, p.top + p.height() / 2);
  EXPECT_EQ(h.kind, kHistHitCurve);
  EXPECT_EQ(h.index, 511);  // curve 512 is drawn but has no code
}

TEST(HistChart, LabelOnlyBelowNameStyleFour) {
  for (int style : {2, 4}) {
    const HistTimeWindow w = chartWindow(false, 10);
    ChartRig rig(600, 400, w, style);
    rig.Set({flatParm(0, 50, w)});
    rig->RefreshData();
    Picture first(600, 400);
    rig->Draw(first.get(), 0, 0, false, false);
    const GdiRect& p = rig->Plot();
    // The value 50 on a scale of 0 to 100 puts the line at half height. The hover needs the codes
    // painted by the first draw, and the label can only appear in the draw that follows it.
    ASSERT_TRUE(rig->OnMouseHover(p.left + p.width() / 3, p.top + p.height() / 2));
    ASSERT_EQ(rig->Hover().kind, kHistHitCurve);
    Picture pic(600, 400);
    rig->Draw(pic.get(), 0, 0, false, false);
    // Black pixels in a strip of 16 rows near the top stand for the text of the label.
    const int black = countColor(pic, {p.left + 10, 10, p.left + 200, 10 + 16}, 0);
    if (style < 4) {
      EXPECT_GT(black, 20);
    } else {
      EXPECT_EQ(black, 0);
    }
  }
}

}  // namespace
