#include <gtest/gtest.h>

#include "canvas.h"
#include "platform/gdi/gdiplus.h"

namespace {

constexpr Argb kArgbRed = 0xFFFF0000, kArgbBlue = 0xFF0000FF;

void expectNear(ColorRef got, int r, int g, int b, int tol) {
  EXPECT_NEAR(refRed(got), r, tol);
  EXPECT_NEAR(refGreen(got), g, tol);
  EXPECT_NEAR(refBlue(got), b, tol);
}

TEST(GdiPlus, LinearGradientRepeatsAsTiles) {
  Canvas c(64, 8);
  GpGraphics g(c.dc.get());
  g.FillRectLinear({0, 0, 64, 8}, {0, 0}, kArgbRed, {20, 0}, kArgbBlue);
  expectNear(c.at(0, 4), 255, 0, 0, 16);
  expectNear(c.at(10, 4), 128, 0, 128, 20);
  expectNear(c.at(19, 4), 0, 0, 255, 24);
  // The second tile starts red again.
  expectNear(c.at(20, 4), 255, 0, 0, 16);
  expectNear(c.at(30, 4), 128, 0, 128, 20);
  // Outside the rectangle nothing is painted.
  Canvas d(64, 8);
  GpGraphics h(d.dc.get());
  h.FillRectLinear({10, 2, 20, 3}, {0, 0}, kArgbRed, {20, 0}, kArgbBlue);
  EXPECT_EQ(d.ink(), (GdiRect{10, 2, 29, 4}));
}

TEST(GdiPlus, PieGradientShadesFromCentreToRim) {
  Canvas c(64, 64);
  GpGraphics g(c.dc.get());
  // The top-left quarter of a 60 x 60 ellipse centred at (30, 30).
  g.FillPieGradient({0, 0, 60, 60}, 180, 90, {30, 30}, kArgbBlue, kArgbRed);
  expectNear(c.at(28, 28), 0, 0, 255, 40);
  expectNear(c.at(9, 9), 255, 0, 0, 90);  // near the rim on the diagonal
  EXPECT_EQ(c.at(40, 40), 0xFFFFFFu);      // outside the quarter
  EXPECT_EQ(c.at(1, 1), 0xFFFFFFu);        // outside the ellipse
  // An empty box paints nothing.
  Canvas e(8, 8);
  GpGraphics ge(e.dc.get());
  ge.FillPieGradient({0, 0, 0, 0}, 0, 90, {0, 0}, kArgbBlue, kArgbRed);
  EXPECT_EQ(e.inkCount(), 0);
}

TEST(GdiPlus, SmoothedPathsBlendTheirEdges) {
  Canvas c(40, 40);
  GpGraphics g(c.dc.get());
  GpPath path;
  path.AddLine({5, 5}, {35, 30});
  g.DrawPath(0xFF000000, 1.5f, path);
  bool grey = false;
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 40; ++x) {
      ColorRef p = c.at(x, y);
      grey |= p != 0 && p != 0xFFFFFF;
    }
  EXPECT_TRUE(grey);
  // A horizontal line on a pixel row with a one-pixel pen is one crisp row.
  Canvas h(20, 10);
  GpGraphics gh(h.dc.get());
  GpPath row;
  row.AddLine({2, 5}, {15, 5});
  gh.DrawPath(0xFF000000, 1.0f, row);
  expectNear(h.at(8, 5), 0, 0, 0, 8);
  EXPECT_EQ(h.at(8, 4), 0xFFFFFFu);
  EXPECT_EQ(h.at(8, 6), 0xFFFFFFu);
  // Half-transparent colour over white.
  Canvas a(20, 20);
  GpGraphics ga(a.dc.get());
  GpPath box;
  box.AddRectangle({2, 2, 10, 10});
  ga.FillPath(0x80000000, box);
  expectNear(a.at(7, 7), 127, 127, 127, 3);
}

TEST(GdiPlus, RotateFlipTypes) {
  // A 3 x 2 picture with distinct pixels: value = 10 * y + x + 1.
  GdiBitmap src(3, 2, GdiFormat::Rgb32);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) src.setPixel(x, y, static_cast<ColorRef>(10 * y + x + 1));
  struct Case {
    int type, w, h;
    ColorRef rows[3][3];
  };
  const Case cases[] = {
      {4, 3, 2, {{3, 2, 1}, {13, 12, 11}}},      // mirror left-right
      {5, 2, 3, {{1, 11}, {2, 12}, {3, 13}}},    // quarter turn clockwise, then mirror
      {6, 3, 2, {{11, 12, 13}, {1, 2, 3}}},      // mirror top-bottom
      {7, 2, 3, {{13, 3}, {12, 2}, {11, 1}}},    // three quarters clockwise, then mirror
  };
  for (const Case& k : cases) {
    GdiBitmap* out = gpRotateFlip(src, k.type);
    ASSERT_EQ(out->width(), k.w);
    ASSERT_EQ(out->height(), k.h);
    for (int y = 0; y < k.h; ++y)
      for (int x = 0; x < k.w; ++x) EXPECT_EQ(out->pixel(x, y), k.rows[y][x]) << k.type << " " << x << "," << y;
    gdiDeleteObject(out);
  }
}

TEST(GdiPlus, ArcPathFollowsClockwiseDegrees) {
  Canvas c(40, 40);
  GpGraphics g(c.dc.get());
  GpPath p;
  p.AddArc({0, 0, 30, 30}, 0, 90);  // from 3 o'clock down to 6 o'clock
  g.DrawPath(0xFF000000, 1.0f, p);
  bool lowerRight = false, upper = false;
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 40; ++x) {
      if (c.at(x, y) == 0xFFFFFF) continue;
      lowerRight |= x > 20 && y > 20;
      upper |= y < 10;
    }
  EXPECT_TRUE(lowerRight);
  EXPECT_FALSE(upper);
}

}  // namespace
