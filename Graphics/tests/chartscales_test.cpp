/*
 * Checks the scale helpers of the chart on exact pixels and strings, then draws them into
 * pictures. ChartTools supplies a sized context and the pens and fonts made from it, and a smaller
 * or larger first argument stands for a finer or coarser resolution. The pure functions for tick
 * places and labels are tested first. The drawing tests then look for black pixels where those
 * functions put the ticks and for white ones beside them.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <memory>

#include "Graphics/chart/drawtscales.h"
#include "Graphics/chart/grscales.h"
#include "chart_tools.h"
#include "picture.h"
#include "qvtoolslib/timeutil.h"

namespace {

// At 200 units per pixel, 2500 units give 12.5, rounded to 13, while 400 units give 2, so lw is
// raised to its floor of 3.
TEST(GrHistTools, SizesAndFontsAtTheirFloors) {
  ChartTools big(200, 800, 600);
  EXPECT_EQ(big.sized->ToPixelsX(2500), 13);
  EXPECT_EQ(big.chart->lw, 3);
  EXPECT_EQ(big.chart->small, 7);
  EXPECT_EQ(big.chart->font(big.chart->fontA)->spec().height, 13);
  EXPECT_EQ(big.chart->font(big.chart->fontA)->spec().face, "Arial");
  EXPECT_EQ(big.chart->font(big.chart->verticalFont)->spec().escapement, 900);
  EXPECT_EQ(big.chart->pen(big.chart->pen4)->width, 3);
  EXPECT_EQ(big.chart->pen(big.chart->pen3)->width, 1);
  EXPECT_TRUE(big.chart->pen(big.chart->nullPen)->isNull());

  // 2500 / 1000 rounds to 3, so the fonts sit at their floors and change to the "Small Fonts"
  // face.
  ChartTools tiny(1000, 100, 60);  // TP(2500) below 4
  EXPECT_EQ(tiny.chart->lw, 3);
  EXPECT_EQ(tiny.chart->small, 2);
  struct Case {
    GdiHandle& font;
    int height;
  } cases[] = {{tiny.chart->fontA, 4}, {tiny.chart->fontABold, 4}, {tiny.chart->tickFont, 4},
               {tiny.chart->scaleFont, 3}, {tiny.chart->labelFont, 4}, {tiny.chart->verticalFont, 3}};
  for (const Case& c : cases) {
    EXPECT_EQ(tiny.chart->font(c.font)->spec().height, c.height);
    EXPECT_EQ(tiny.chart->font(c.font)->spec().face, "Small Fonts");
  }
  ChartTools wide(20, 800, 600);  // TP(400) = 20
  EXPECT_EQ(wide.chart->lw, 20);
  EXPECT_EQ(wide.chart->pen(wide.chart->whitePen)->width, 20);
}

// Tick 0 is at the bottom and y falls as i grows. The step is cut to a whole pixel before it is
// subtracted: with height 100 and 3 divisions, tick 2 is at 100 - 66 = 34. Labels round to the
// nearest whole number, so -5 + 10/3 = -1.67 prints "-2".
TEST(GrScales, TicksAndNumbers) {
  const int y0[] = {210, 160, 110, 60, 10};
  const char* n0[] = {"0", "25", "50", "75", "100"};
  for (int i = 0; i <= 4; ++i) {
    EXPECT_EQ(grScaleTickY(10, 200, i, 4), y0[i]);
    EXPECT_EQ(grScaleNumber(0, 100, i, 4), n0[i]);
  }
  const int y1[] = {100, 67, 34, 0};
  const char* n1[] = {"-5", "-2", "2", "5"};
  for (int i = 0; i <= 3; ++i) {
    EXPECT_EQ(grScaleTickY(0, 100, i, 3), y1[i]);
    EXPECT_EQ(grScaleNumber(-5, 5, i, 3), n1[i]);
  }
  EXPECT_EQ(grScaleNumber(7, 7, 2, 4), "7");
  EXPECT_EQ(grScaleNumber(0, 1e30f, 1, 1).size(), 19u);  // cut to 19 characters
}

TEST(GrScales, DrawsAxisAndTicks) {
  ChartTools t;
  std::unique_ptr<GrScales> s(createGrScales(t.sized.get(), t.chart.get()));
  ASSERT_TRUE(s);
  EXPECT_EQ(s->GetWidth(), 50);
  Picture p(80, 240);
  s->Draw(p.get(), 0, 10, 200, "degC", 0, 100, 4);
  // The axis stands one margin in from the right edge of the 50 pixel wide scale, and the ticks
  // run left from it.
  const int margin = t.sized->ToPixelsX(500), tick = t.sized->ToPixelsX(1200), xs = 50 - margin;
  ASSERT_GT(margin, 1);
  ASSERT_GT(tick, 1);
  for (int y : {210, 160, 110, 60, 10}) {
    EXPECT_EQ(p.at(xs - tick + 1, y), 0u) << y;
    EXPECT_EQ(p.at(xs - tick + 1, y + 2), 0xFFFFFFu) << y;
  }
  EXPECT_EQ(p.at(xs, 100), 0u);
  s->Draw(p.get(), 0, 10, 200, "degC", 0, 100, 0);  // no division by zero
  p.save("graphics_value_scale");
}

// Time labels are local time, so the zone is fixed for repeatable text. tzset makes the C library
// take up the new TZ. Nothing restores it, so later tests in the same process keep UTC.
struct PinnedZone {
  PinnedZone() {
    setenv("TZ", "UTC", 1);
    tzset();
  }
};

// A live window counts ticks back from its right end. A fixed one counts outwards from the centre
// at 300, right before left, so each label comes twice. Level 10 puts 5 minutes on 50 pixels, an
// hour over 600. No tick falls on either end.
TEST(DrawTScales, TicksOfLiveAndFixedWindows) {
  PinnedZone tz;
  struct Case {
    int live, level;
    std::vector<int> xs;
    std::vector<std::string> labels;
  } cases[] = {
      {1, 10, {550, 500, 450, 400, 350, 300, 250, 200, 150, 100, 50},
       {"5min", "10min", "15min", "20min", "25min", "30min", "35min", "40min", "45min", "50min", "55min"}},
      {0, 10, {350, 250, 400, 200, 450, 150, 500, 100, 550, 50},
       {"5min", "5min", "10min", "10min", "15min", "15min", "20min", "20min", "25min", "25min"}},
      {1, 2, {500, 400, 300, 200, 100}, {"5sec", "10sec", "15sec", "20sec", "25sec"}},
      {0, 2, {400, 200, 500, 100}, {"5sec", "5sec", "10sec", "10sec"}},
  };
  for (const Case& c : cases) {
    HistTimeWindow w;
    w.live = c.live;
    w.level = c.level;
    std::vector<TimeTick> ticks = timeScaleTicks(w, 0, 600);
    // Must stop the test on a mismatch, as the loop below indexes the expected lists by the number
    // of ticks returned.
    ASSERT_EQ(ticks.size(), c.xs.size()) << c.live << "/" << c.level;
    for (size_t i = 0; i < ticks.size(); ++i) {
      EXPECT_EQ(ticks[i].x, c.xs[i]);
      EXPECT_EQ(ticks[i].label, c.labels[i]);
    }
  }
}

TEST(DrawTScales, DrawsTicksAndTheTimeOfDay) {
  PinnedZone tz;
  ChartTools t;
  std::unique_ptr<DrawTScales> s(createDrawTScales(t.sized.get(), t.chart.get()));
  ASSERT_TRUE(s);
  EXPECT_EQ(s->GetHeight(), 40);
  HistTimeWindow w;
  // 2026-03-05 14:30:00 UTC.
  w.reference.set(134170974000000000ULL);
  EXPECT_STREQ(fileTimeToLocalTimeText(w.GetEnd()), fileTimeToLocalTimeText(134170974000000000ULL));
  Picture p(640, 2 * 60 + 20);
  for (int level : {10, 2}) {
    for (int live : {1, 0}) {
      w.live = live;
      w.level = level;
      Picture one(640, 60);
      s->Draw(one.get(), 20, 0, 600, w);
      const int y0 = t.sized->ToPixelsX(500), tick = t.sized->ToPixelsX(1200);
      for (const TimeTick& k : timeScaleTicks(w, 20, 600)) EXPECT_EQ(one.at(k.x, y0 + tick - 1), 0u) << k.x;
      // Ticks start from x = 20 in steps of 50 or 100, so the nearest to 177 is at 170.
      EXPECT_EQ(one.at(177, y0), 0u);  // the axis, away from every tick
      EXPECT_EQ(one.at(177, y0 + 1), 0xFFFFFFu);
      if (level == 10) s->Draw(p.get(), 20, live ? 0 : 60, 600, w);
    }
  }
  p.save("graphics_time_scale");
}

}  // namespace
