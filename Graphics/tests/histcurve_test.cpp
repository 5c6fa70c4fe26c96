/*
 * Tests single trend curves, from the mapping of samples to pixels up to finished pictures. The
 * geometry functions turn values into rows and times into columns, and the point builders make
 * analog lines, bands and digital steps from series of samples. A curve object is rendered for one
 * window by SetData and then painted by Draw, which can move that picture to another window of the
 * same span but not stretch it. The later tests compare the thinned geometry with plain versions
 * that map each sample by itself, and save sample pictures.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <memory>
#include <random>

#include "Graphics/chart/histcurve.h"
#include "Graphics/chart/histcurvecolors.h"
#include "fake_series.h"
#include "picture.h"

namespace {

// This is beyond 2 to the power of 53, so a double cannot hold neighbouring times exactly. The
// mapping has to subtract whole numbers before it scales, or the one-unit cases below would fail.
constexpr HistTime kT0 = 133000000000000000LL;
constexpr HistTime kSpan = 3600LL * 10000000;  // one hour
constexpr ColorRef kCurveWhite = 0xFFFFFF;

TEST(HistCurveGeometry, ValueToRow) {
  struct Case {
    float v, min, max;
    int height, y;
  } cases[] = {
      {100, 0, 100, 200, 0},   {0, 0, 100, 200, 200},  {50, 0, 100, 200, 100}, {150, 0, 100, 200, 0},
      {-1e37f, 0, 100, 200, 200}, {5, 5, 5, 200, 200}, {0, 5, 5, 200, 200},    {1e38f, 5, 5, 200, 200},
      {1e38f, 0, 100, 200, 0}, {-5, -10, 10, 100, 75}, {0.4f, 0, 100, 100, 100}, {0.6f, 0, 100, 100, 99},
  };
  // The row is height - int(height * fraction + 0.5), limited to 0..height. For 0.4 of 100 on 100
  // rows the sum is 0.9, cut to 0, which leaves row 100; 0.6 gives 1.1 and row 99. A scale with
  // equal ends yields the bottom row whatever the value.
  for (const Case& c : cases) EXPECT_EQ(histCurveY(c.v, c.min, c.max, c.height), c.y) << c.v << " " << c.min;
}

TEST(HistCurveGeometry, TimeToColumn) {
  struct Case {
    HistTime t;
    int x;
  } cases[] = {
      {kT0, 0}, {kT0 + kSpan, 1000}, {kT0 + kSpan / 2, 500}, {kT0 - kSpan, 0}, {kT0 + 5 * kSpan, 1000},
      {kT0 + kSpan / 2000, 1}, {kT0 + kSpan / 2000 - 1, 0}, {INT64_MAX, 1000}, {INT64_MIN, 0},
  };
  // Columns are rounded to the nearest and limited to 0..width. A column here is 36000000 units,
  // so 18000000 after the start gives 1 and one unit less gives 0. The difference between
  // INT64_MIN and the start does not fit a signed 64-bit number, so a plain signed subtraction
  // would overflow.
  for (const Case& c : cases) EXPECT_EQ(histCurveX(c.t, kT0, kT0 + kSpan, 1000), c.x) << c.t - kT0;
  EXPECT_EQ(histCurveX(kT0, kT0, kT0, 1000), 0);  // an empty window
  // The span of this window does not fit a signed 64-bit number either; time 0 lies at its middle.
  EXPECT_EQ(histCurveX(0, INT64_MIN, INT64_MAX, 1000), 500);  // the widest window
  // The spans differ here, so nothing can be reused, while the same widest window against itself
  // can.
  EXPECT_FALSE(histCurveShift(INT64_MIN, INT64_MAX, 0, 1, 10).any);
  EXPECT_TRUE(histCurveShift(INT64_MIN, INT64_MAX, INT64_MIN, INT64_MAX, 10).any);
}

TEST(HistCurveGeometry, ShiftOfTheCachedPicture) {
  const int w = 800;
  struct Case {
    HistTime t0, t1;
    bool any;
    int a, b, c;
  } cases[] = {
      {kT0, kT0 + kSpan, true, 0, 0, w},
      {kT0 + kSpan / 4, kT0 + kSpan / 4 + kSpan, true, 0, w / 4, 3 * w / 4},
      {kT0 - kSpan / 4, kT0 - kSpan / 4 + kSpan, true, w / 4, 0, 3 * w / 4},
      {kT0 + kSpan, kT0 + 2 * kSpan, false, 0, 0, 0},
      {kT0 - kSpan, kT0, false, 0, 0, 0},
      {kT0, kT0 + kSpan / 2, false, 0, 0, 0},
      {kT0, kT0, false, 0, 0, 0},
  };
  for (const Case& c : cases) {
    // The result is a copy: a is the target column, b the source column and c the width. A window
    // a quarter later on 800 pixels takes 600 columns from 200 to 0; a quarter earlier takes them
    // from 0 to 200. A move by a whole span leaves no overlap.
    HistCurveShift s = histCurveShift(c.t0, c.t1, kT0, kT0 + kSpan, w);
    EXPECT_EQ(s.any, c.any) << (c.t0 - kT0);
    // Without an overlap the three numbers are not compared.
    if (!c.any) continue;
    EXPECT_EQ(s.a, c.a);
    EXPECT_EQ(s.b, c.b);
    EXPECT_EQ(s.c, c.c);
  }
}

TEST(HistCurveGeometry, DigitalSteps) {
  // Five samples a quarter span apart land on columns 0, 100, 200, 300 and 400. Off is row 0 and
  // on is 5 rows higher, hence the negative y.
  const HistTime step = kSpan / 4;
  const int w = 400, on = -5;
  auto points = [&](const std::vector<float>& v) {
    FakeSeries s;
    s.add(kT0, step, v);
    return histStepPoints(s, 0, kT0, kT0 + kSpan, w, 5);
  };
  auto eq = [](const std::vector<GdiPoint>& a, const std::vector<GdiPoint>& b) {
    // The form with four iterators also fails when the lengths differ, so a surplus point is
    // noticed.
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](GdiPoint p, GdiPoint q) { return p.x == q.x && p.y == q.y; });
  };
  // An edge is two points in the same column, at the old and at the new level. Samples that repeat
  // the level add no points except for the end of the line at the last sample.
  EXPECT_TRUE(eq(points({0, 0, 1, 1, 0}), {{0, 0}, {200, 0}, {200, on}, {400, on}, {400, 0}}));
  EXPECT_TRUE(eq(points({1, 1, 1, 1, 1}), {{0, on}, {400, on}}));
  EXPECT_TRUE(eq(points({0.5f, 0, 0, 0, 0}), {{0, on}, {100, on}, {100, 0}, {400, 0}}));
  // A single sample is start and end at once and gives one point.
  EXPECT_TRUE(eq(points({0}), {{0, 0}}));
  EXPECT_TRUE(points({}).empty());
  // Many samples in one column holding both levels: one edge, ending at the last.
  FakeSeries dense;
  dense.add(kT0, 1, {0, 1, 0, 1, 1, 0, 1});
  // The start point is followed by the two ends of the edge, which is why the first two points
  // coincide.
  EXPECT_TRUE(eq(histStepPoints(dense, 0, kT0, kT0 + kSpan, w, 5), {{0, 0}, {0, 0}, {0, on}}));
}

TEST(HistCurveColors, PalettesWrapAndBrushesAreCached) {
  // The palettes repeat after 32 entries, so 33 falls on 1 and 64 on 0.
  EXPECT_EQ(histCurveColor(33), histCurveColor(1));
  EXPECT_EQ(histCurveColor(1), rgbRef(225, 0, 0));
  EXPECT_EQ(histCurveLightColor(33), rgbRef(246, 179, 179));
  EXPECT_EQ(histCurveColor(21), rgbRef(225, 107, 31));
  EXPECT_EQ(histCurveLightColor(10), rgbRef(211, 255, 179));
  // This compares the brushes themselves, not their colours: the same palette entry must hand out
  // the same brush again.
  EXPECT_EQ(histCurveBrush(33), histCurveBrush(1));
  EXPECT_EQ(histCurveBrush(1)->color, rgbRef(225, 0, 0));
  EXPECT_EQ(histCurveLightBrush(64)->color, rgbRef(179, 179, 179));
  EXPECT_NE(histCurveBrush(2), histCurveLightBrush(2));
}

// A curve of colour index 3 (blue) on a plot of w x h, its data a step from
// max in the first half to min in the second.
struct StepCurve {
  static constexpr int w = 400, h = 100;
  // Declared before curve, so it is built first and destroyed last, around the curve that is
  // created from its address.
  FakeParm parm;
  std::unique_ptr<HistCurve> curve;
  StepCurve(bool digital = false) {
    parm.index = 3;
    FakeSeries s;
    std::vector<float> v(101);
    // The samples lie 4 columns apart, number 49 on column 196 and number 50 on 200, so the drop
    // crosses row 50 at column 198.
    for (int i = 0; i <= 100; ++i) v[i] = i < 50 ? 100.f : 0.f;
    s.add(kT0, kSpan / 100, v, 5);
    curve.reset(digital ? createHistDCurve(&parm, w, h) : createHistCurve(&parm, w, h));
    // The series is local and gone when the constructor returns, so SetData has to take from it
    // whatever later draws need.
    curve->SetData(&s, kT0, kT0 + kSpan, false);
  }
};

bool painted(Picture& p, int x, int y) { return p.at(x, y) != kCurveWhite; }

TEST(HistCurve, DrawsTheLineInItsColourAndShiftsWithTheWindow) {
  StepCurve c;
  // The minimum lies on row h itself, one below the last of h rows, so the picture needs extra
  // rows to show the line there.
  Picture p(StepCurve::w, StepCurve::h + 5);
  p->SetTextColor(0);
  c.curve->Draw(p.get(), 0, 0, kT0, kT0 + kSpan, false);
  EXPECT_EQ(p.at(100, 0), histCurveColor(3));       // max on row 0
  EXPECT_EQ(p.at(300, 100), histCurveColor(3));     // min on the bottom row
  EXPECT_EQ(p.at(300, 50), kCurveWhite);
  EXPECT_EQ(p.at(198, 50), histCurveColor(3));      // the drop at x = 198 .. 200
  // Moved later by a quarter span: source x = w / 4 lands on 0, width 3w/4.
  Picture q(StepCurve::w, StepCurve::h + 5);
  c.curve->Draw(q.get(), 0, 0, kT0 + kSpan / 4, kT0 + kSpan / 4 + kSpan, false);
  // The drop moves left by w / 4 = 100 columns, from 198 to 98.
  EXPECT_EQ(q.at(98, 50), histCurveColor(3));
  EXPECT_EQ(q.at(198, 50), kCurveWhite);
  // The last quarter of the new window was not part of the rendered one and stays empty until
  // SetData is called again.
  for (int x = 3 * StepCurve::w / 4; x < StepCurve::w; ++x) EXPECT_FALSE(painted(q, x, 100)) << x;
  // Another span or no overlap: nothing.
  Picture r(StepCurve::w, StepCurve::h + 5);
  // A half span does not match the rendered one, and the two windows below only touch it at an
  // end, so none of the three calls may paint.
  c.curve->Draw(r.get(), 0, 0, kT0, kT0 + kSpan / 2, false);
  c.curve->Draw(r.get(), 0, 0, kT0 + kSpan, kT0 + 2 * kSpan, false);
  c.curve->DrawPick(r.get(), 0, 0, kT0 - kSpan, kT0, 0x123456);
  for (int y = 0; y < StepCurve::h + 5; y += 3)
    for (int x = 0; x < StepCurve::w; x += 3) ASSERT_FALSE(painted(r, x, y)) << x << "," << y;
}

TEST(HistCurve, PickTraceIsWideAndInTheCode) {
  StepCurve c;
  Picture p(StepCurve::w, StepCurve::h);
  c.curve->DrawPick(p.get(), 0, 0, kT0, kT0 + kSpan, rgbRef(0, 0, 7));
  // The line runs along row 0. Its pick trace reaches at least 6 rows down but not 9, so a pointer
  // slightly off the line still hits the curve.
  EXPECT_EQ(p.at(100, 6), rgbRef(0, 0, 7));
  EXPECT_EQ(p.at(100, 9), kCurveWhite);
}

// Draw before the first SetData must leave the picture alone for both kinds of curve, and a null
// parameter yields no curve.
TEST(HistCurve, NothingBeforeData) {
  FakeParm parm;
  std::unique_ptr<HistCurve> a(createHistCurve(&parm, 50, 50)), d(createHistDCurve(&parm, 50, 50));
  Picture p(50, 55);
  a->Draw(p.get(), 0, 0, kT0, kT0 + kSpan, true);
  d->Draw(p.get(), 0, 0, kT0, kT0 + kSpan, true);
  for (int y = 0; y < 55; ++y)
    for (int x = 0; x < 50; ++x) ASSERT_FALSE(painted(p, x, y));
  EXPECT_EQ(createHistCurve(nullptr, 5, 5), nullptr);
}

TEST(HistDCurve, DrawsStepsAndMovesThem) {
  StepCurve c(true);
  // The on level lies a fortieth of the height above the off level, at least 2 rows: 100 / 40 = 2
  // here, so off is row 10 and on is row 8.
  const int step = std::max(2, StepCurve::h / 40);
  Picture p(StepCurve::w, 20);
  c.curve->Draw(p.get(), 0, 10, kT0, kT0 + kSpan, false);
  EXPECT_EQ(p.at(100, 10 - step), histCurveColor(3));  // on in the first half
  EXPECT_EQ(p.at(300, 10), histCurveColor(3));         // off in the second
  EXPECT_EQ(p.at(300, 10 - step), kCurveWhite);
  Picture q(StepCurve::w, 20);
  // The last argument asks for the light colour. With the edge now at column 100, column 120 is
  // off and column 80 is on.
  c.curve->Draw(q.get(), 0, 10, kT0 + kSpan / 4, kT0 + kSpan / 4 + kSpan, true);
  EXPECT_EQ(q.at(120, 10), histCurveLightColor(3));  // the edge moved from 200 to 100
  EXPECT_EQ(q.at(80, 10 - step), histCurveLightColor(3));
}

// A random walk of a million samples on a 1920-pixel chart: the thinned line
// keeps every column's whole range and paints nothing the full line leaves
// unpainted in that column and its neighbours.
TEST(HistCurve, ThinnedLineKeepsEachColumnsRange) {
  const int w = 1920, h = 1080, n = 1000000;
  // The fixed seed repeats the same walk in each run with the same standard library, so a failure
  // can be reproduced.
  std::mt19937 rng(7);
  std::normal_distribution<float> stepDist(0.f, 1.5f);
  std::vector<float> v(n);
  float x = 50;
  // Limiting the walk to 0..100 keeps it within the scale used for the full line, so no value is
  // cut off by the mapping.
  for (float& a : v) a = x = std::clamp(x + stepDist(rng), 0.f, 100.f);
  FakeSeries s;
  s.add(kT0, 36, v);  // one sample every 3.6 us: 1920 columns of about 520 samples
  // The last sample lies on the window's end and therefore maps to column w, one past the bitmap.
  // The arrays per column below need w + 1 entries for it.
  const HistTime t1 = kT0 + 36LL * (n - 1);

  FakeParm parm;
  std::unique_ptr<HistCurve> curve(createHistCurve(&parm, w, h));
  curve->SetData(&s, kT0, t1, false);
  Picture thin(w, h + 5);
  thin->SetTextColor(0);
  curve->Draw(thin.get(), 0, 0, kT0, t1, false);

  // The full line through every sample, as the chart drew it before thinning.
  GdiHandle fullBits(gdiCreateBitmap(w, h + 5, GdiFormat::Mono));
  MemDCHandle full(GdiDC::createMemoryDC(nullptr));
  full.get()->Select(fullBits.get());
  GdiHandle pen(gdiCreatePen(kPenSolid, 3, 0xFFFFFF));
  full.get()->Select(pen.get());
  std::vector<GdiPoint> all(n);
  for (int i = 0; i < n; ++i) all[i] = {histCurveX(s.segments[0][i].time, kT0, t1, w), histCurveY(v[i], 0, 100, h)};
  full.get()->Polyline(all.data(), n);
  GdiBitmap* fb = fullBits.as<GdiBitmap>();
  // Columns left and right of the bitmap count as unpainted, because the check below asks for both
  // neighbours of the edge columns.
  auto fullAt = [&](int px, int py) { return px >= 0 && px < w && fb->pixel(px, py) == 0xFFFFFF; };

  // A column without samples keeps lo = h + 1 and hi = -1, which makes the loop over its rows
  // empty.
  std::vector<int> lo(w + 1, h + 1), hi(w + 1, -1), perColumn(w + 1, 0);
  for (const GdiPoint& p : all) lo[p.x] = std::min(lo[p.x], p.y), hi[p.x] = std::max(hi[p.x], p.y);
  // Two points per column, its highest and lowest row, are enough for the whole range and replace
  // about 520 samples.
  for (const GdiPoint& p : histLinePoints(s, 0, kT0, t1, w, 0, 100, h)) ++perColumn[p.x];
  for (int col = 0; col < w; ++col) {
    ASSERT_LE(perColumn[col], 2) << col;
    for (int y = lo[col]; y <= hi[col]; ++y) ASSERT_TRUE(painted(thin, col, y)) << col << "," << y;
    for (int y = 0; y < h + 5; ++y) {
      if (painted(thin, col, y)) {
        // Joins between columns run at a slightly different slant once points are left out, so a
        // pixel may come from a neighbouring column of the full line.
        ASSERT_TRUE(fullAt(col - 1, y) || fullAt(col, y) || fullAt(col + 1, y)) << col << "," << y;
      }
    }
  }
}

// The one-pass geometry against the plain definition: samples grouped by
// their column, each value mapped, extremes taken per column. Windows and
// scales include the awkward ones: times outside the window, an empty
// window, a reversed scale, equal ends, infinite scale ends, NaN and
// infinite values.
TEST(HistCurveGeometry, OnePassAgreesWithPerSampleMapping) {
  struct Case {
    HistTime t0, t1;
    int width;
    float min, max;
  };
  const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
  const Case cases[] = {{kT0, kT0 + 1000, 37, 0, 100},    {kT0 + 200, kT0 + 700, 50, 100, 0},
                        {kT0, kT0 + 7, 200, -5, 5},       {kT0, kT0, 40, 0, 100},
                        {kT0, kT0 + 1000, 0, 0, 100},     {kT0, kT0 + 1000, 37, 20, 20},
                        {kT0, kT0 + 1000, 37, -inf, 100}, {kT0 + 990, kT0 + 2000, 3, 0, 1e30f}};
  std::mt19937 rng(11);
  // A gap of 0 repeats a time. Of twenty picks one is NaN and two are infinities; the rest are
  // ordinary values, some of them off the scale.
  std::uniform_int_distribution<int> gap(0, 9), pick(0, 19);
  std::uniform_real_distribution<float> val(-20.f, 120.f);
  auto value = [&] {
    const int k = pick(rng);
    return k == 0 ? nan : k == 1 ? inf : k == 2 ? -inf : val(rng);
  };
  FakeSeries s;
  std::vector<ParmHistSample> seg;
  // Times start before the first windows and end after the last one. The three values are
  // independent, so a minimum may well exceed its maximum and the band may cross itself.
  for (HistTime t = kT0 - 50; t < kT0 + 2100; t += gap(rng)) seg.push_back({t, value(), value(), value()});
  s.segments.push_back(seg);

  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.t0 - kT0 << ".." << c.t1 - kT0 << " w" << c.width << " " << c.min << ".."
                                    << c.max);
    std::vector<GdiPoint> line, top, bottom;
    // One round handles one column: j is its first sample and k ends up at the first sample of the
    // next. The first sample always matches its own column, so j advances.
    for (size_t j = 0; j < seg.size();) {
      const int x = histCurveX(seg[j].time, c.t0, c.t1, c.width);
      size_t k = j, lo = j, hi = j;
      int loY = histCurveY(seg[j].average, c.min, c.max, 100), hiY = loY;
      int topY = 1 << 30, bottomY = -1;
      // An empty window or a width of 0 gathers the whole series in one column.
      for (; k < seg.size() && (c.t1 <= c.t0 || c.width <= 0 || histCurveX(seg[k].time, c.t0, c.t1, c.width) == x); ++k) {
        const int y = histCurveY(seg[k].average, c.min, c.max, 100);
        // The strict comparison keeps the first sample that reaches an extreme, which decides the
        // order of the two points on ties.
        if (y < loY) loY = y, lo = k;
        if (y > hiY) hiY = y, hi = k;
        topY = std::min(topY, histCurveY(seg[k].maximum, c.min, c.max, 100));
        bottomY = std::max(bottomY, histCurveY(seg[k].minimum, c.min, c.max, 100));
      }
      // A flat column gives one point, otherwise the extremes follow in the order of time. Rows
      // 40, 70, 20 give 70 and then 20, so the line leaves the column from the extreme reached
      // last.
      if (loY == hiY) {
        line.push_back({x, loY});
      } else {
        line.push_back({x, lo < hi ? loY : hiY});
        line.push_back({x, lo < hi ? hiY : loY});
      }
      top.push_back({x, topY});
      bottom.push_back({x, bottomY});
      j = k;
    }
    // The band is one closed outline: the top from left to right, then the bottom from right to
    // left.
    top.insert(top.end(), bottom.rbegin(), bottom.rend());
    std::vector<GdiPoint> gotLine, gotBand, arrayLine, arrayBand;
    histCurvePoints(s, 0, c.t0, c.t1, c.width, c.min, c.max, 100, &gotLine, &gotBand);
    s.contiguous = true;  // the same through the array path
    histCurvePoints(s, 0, c.t0, c.t1, c.width, c.min, c.max, 100, &arrayLine, &arrayBand);
    s.contiguous = false;
    auto same = [](const std::vector<GdiPoint>& a, const std::vector<GdiPoint>& b) {
      // The lengths must be compared first, because this form of equal would read past the end of
      // a shorter b.
      return a.size() == b.size() &&
             std::equal(a.begin(), a.end(), b.begin(), [](GdiPoint p, GdiPoint q) { return p.x == q.x && p.y == q.y; });
    };
    EXPECT_TRUE(same(line, gotLine));
    EXPECT_TRUE(same(top, gotBand));
    EXPECT_TRUE(same(line, arrayLine));
    EXPECT_TRUE(same(top, arrayBand));
    EXPECT_TRUE(same(line, histLinePoints(s, 0, c.t0, c.t1, c.width, c.min, c.max, 100)));
  }
}

TEST(HistCurvePictures, PalettesAndCurves) {
  Picture pal(32 * 24, 48);
  for (int i = 0; i < kHistCurveColors; ++i) {
    pal->FillRect({i * 24, 0, i * 24 + 24, 24}, histCurveBrush(i));
    pal->FillRect({i * 24, 24, i * 24 + 24, 48}, histCurveLightBrush(i));
  }
  pal.save("graphics_curve_palettes");

  const int w = 600, h = 200;
  FakeSeries s;
  std::vector<float> v(600);
  // The two waves stay within 50 +- 35, that is 15 to 85, well inside a scale of 0 to 100.
  for (int i = 0; i < 600; ++i) v[i] = 50 + 30 * std::sin(i / 40.0f) + 5 * std::sin(i / 3.0f);
  s.add(kT0, kSpan / 600, v, 8);
  FakeParm parm;
  parm.index = 5;
  std::unique_ptr<HistCurve> band(createHistCurve(&parm, w, h));
  band->SetData(&s, kT0, kT0 + kSpan, true);
  parm.index = 2;
  std::unique_ptr<HistCurve> hot(createHistCurve(&parm, w, h));
  // Rendered and later drawn for a window a tenth later, so it needs no shift. The series ends at
  // kT0 + kSpan, which leaves the last tenth without samples.
  hot->SetData(&s, kT0 + kSpan / 10, kT0 + kSpan + kSpan / 10, false);
  FakeSeries d;
  std::vector<float> dv(60);
  for (int i = 0; i < 60; ++i) dv[i] = (i / 7) % 2 ? 1.f : 0.f;
  d.add(kT0, kSpan / 60, dv);
  parm.index = 3;
  std::unique_ptr<HistCurve> dig(createHistDCurve(&parm, w, h));
  dig->SetData(&d, kT0, kT0 + kSpan, false);

  Picture p(w, 2 * h + 30);
  p->SetTextColor(0);
  band->Draw(p.get(), 0, 0, kT0, kT0 + kSpan, true);
  hot->Draw(p.get(), 0, 0, kT0 + kSpan / 10, kT0 + kSpan + kSpan / 10, true);
  dig->Draw(p.get(), 0, 2 * h + 20, kT0, kT0 + kSpan, false);
  p.save("graphics_trend_curves");
}

}  // namespace
