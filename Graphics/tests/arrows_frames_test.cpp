/*
 * Checks arrow outlines, the drawing of arrows, gradient frames and rounded rectangle paths.
 * Outlines and paths are compared as numbers, while drawn results are read back as pixels from a
 * Picture, whose untouched pixels are white by default. Tests that save a picture without
 * expectations only produce an image to look at. Coordinates grow to the right and downwards, and
 * shape points are relative to the position given to Draw.
 */
#include <gtest/gtest.h>

#include <QPainterPath>
#include <memory>

#include "Graphics/arrowgraphics.h"
#include "Graphics/draw/arrowshapes.h"
#include "Graphics/globalgraphics.h"
#include "Graphics/draw/gradientframe.h"
#include "forms_src/grcolor.h"
#include "picture.h"

namespace {

using Pts = std::vector<std::pair<int, int>>;

// Only the first count entries are taken, so comparing the result also checks the number of
// points.
Pts points(const ArrowShape& s) {
  Pts p;
  for (int i = 0; i < s.count; ++i) p.emplace_back(s.x[i], s.y[i]);
  return p;
}

TEST(ArrowShapes, SizeSeven) {
  ArrowShape s[kArrowKinds];
  // The numbers follow from r = (7 - 1) / 2 = 3, with W = 2r + 1 = 7 and E = d + r = 8 + 3 = 11.
  // With h 0 the two sides of the shaft fall on one line, which is why some points repeat.
  buildArrowShapes(7, s);  // r 3, W 7, h 0, d 8, E 11
  EXPECT_EQ(points(s[1]), (Pts{{0, 0}, {8, 0}, {8, 3}, {11, 0}, {8, -3}, {8, 0}, {0, 0}}));
  // Kind 2 has its tip at the origin and the shaft running away from it, while kind 1 starts at
  // the tail and ends at the tip.
  EXPECT_EQ(points(s[2]), (Pts{{0, 0}, {3, 3}, {3, 0}, {11, 0}, {11, 0}, {3, 0}, {3, -3}}));
  EXPECT_EQ(points(s[4]), (Pts{{0, 0}, {3, 3}, {0, 3}, {0, 11}, {0, 11}, {0, 3}, {-3, 3}}));
  EXPECT_EQ(points(s[7]), (Pts{{0, 0}, {3, 3}, {-3, 3}}));
  // Kind 0 has no points, yet its extents are filled in like those of a horizontal arrow.
  EXPECT_EQ(s[0].count, 0);
  EXPECT_EQ(s[0].xExtent, 11);
  EXPECT_EQ(s[0].yExtent, 7);
  EXPECT_EQ(s[3].xExtent, 7);
  EXPECT_EQ(s[3].yExtent, 11);
  // The head-only kinds report 2r along their direction, here 6, although the points of such a
  // head reach only r from the tip.
  EXPECT_EQ(s[5].xExtent, 6);
}

TEST(ArrowShapes, SizeThirteen) {
  ArrowShape s[kArrowKinds];
  // Here h is 1, so the shaft has two separate sides at +1 and -1 and the outline no longer folds
  // onto itself.
  buildArrowShapes(13, s);  // r 6, h 1, d 16, E 22
  EXPECT_EQ(points(s[1]), (Pts{{0, 1}, {16, 1}, {16, 6}, {22, 0}, {16, -6}, {16, -1}, {0, -1}}));
  EXPECT_EQ(points(s[3]), (Pts{{1, 0}, {1, 16}, {6, 16}, {0, 22}, {-6, 16}, {-1, 16}, {-1, 0}}));
  EXPECT_EQ(points(s[8]), (Pts{{0, 0}, {-6, -6}, {6, -6}}));
  EXPECT_EQ(s[1].xExtent, 22);
  EXPECT_EQ(s[1].yExtent, 13);
  EXPECT_EQ(s[6].yExtent, 12);
}

TEST(ArrowShapes, TinySizesDegenerate) {
  // Both sizes give r = 0, since (2 - 1) / 2 is 0 in integers, so every point falls on the origin.
  for (int n : {1, 2}) {
    ArrowShape s[kArrowKinds];
    buildArrowShapes(n, s);
    for (int k = 1; k < kArrowKinds; ++k) {
      for (int i = 0; i < s[k].count; ++i) {
        EXPECT_EQ(s[k].x[i], 0) << n << " " << k;
        EXPECT_EQ(s[k].y[i], 0) << n << " " << k;
      }
    }
    EXPECT_EQ(s[1].xExtent, 0);
    // The width across the shaft is 2r + 1, so it stays 1 even for size 2.
    EXPECT_EQ(s[1].yExtent, 1);
    EXPECT_EQ(s[5].xExtent, 0);
  }
  ArrowShape big[kArrowKinds];
  buildArrowShapes(2000000000, big);  // no overflow on the way
  // This is r = (2000000000 - 1) / 2. The size is close to the int limit, so doubling it on the
  // way would overflow.
  EXPECT_EQ(big[2].x[1], 999999999);
}

TEST(ArrowGraphicsTest, DrawsKindsOneToEightOnly) {
  std::unique_ptr<ArrowGraphics> a(createArrowGraphics(13));
  ASSERT_TRUE(a);
  EXPECT_EQ(a->GetWidth(1), 22);
  EXPECT_EQ(a->GetHeight(1), 13);
  // These lie just outside 1..8 on both sides, plus a negative one; every pixel must stay white,
  // which also shows that no index outside the shapes is drawn.
  for (int kind : {0, 9, -1}) {
    Picture p(40, 40);
    p->Select(g_globalGraphics->PaletteBrush(0));
    a->Draw(p.get(), kind, 20, 20);
    for (int y = 0; y < 40; ++y)
      for (int x = 0; x < 40; ++x) ASSERT_EQ(p.at(x, y), 0xFFFFFFu) << kind;
  }
  Picture p(40, 40);
  p->Select(g_globalGraphics->PalettePen(0));
  p->Select(g_globalGraphics->PaletteBrush(0));
  a->Draw(p.get(), 5, 30, 20);  // head right, tip at (30, 20)
  // With r 6 the head reaches back from x 30 to about 24: 30 and 26 are inside, 31 is past the tip
  // and 22 is behind the base.
  EXPECT_EQ(p.at(30, 20), 0u);
  EXPECT_EQ(p.at(26, 20), 0u);
  EXPECT_EQ(p.at(31, 20), 0xFFFFFFu);
  EXPECT_EQ(p.at(22, 20), 0xFFFFFFu);
}

TEST(ArrowGraphicsTest, PictureOfShapes) {
  Picture p(400, 170, gdiButtonFaceColor());
  p->Select(g_globalGraphics->PalettePen(5));
  p->Select(g_globalGraphics->PaletteBrush(12));
  int top = 6;
  for (int n : {7, 13, 25}) {
    std::unique_ptr<ArrowGraphics> a(createArrowGraphics(n));
    ArrowShape s[kArrowKinds];
    buildArrowShapes(n, s);
    int left = 8, rowHeight = 0;
    for (int kind = 1; kind <= 8; ++kind) {
      // Place each shape by the top-left corner of its points.
      int minX = 0, minY = 0;
      // Points can be negative, since the origin may be the tip. Kind 4 of size 7 has a smallest x
      // of -3, so it is drawn at left + 3 and its left wing lands on left.
      for (int i = 0; i < s[kind].count; ++i) {
        minX = std::min(minX, s[kind].x[i]);
        minY = std::min(minY, s[kind].y[i]);
      }
      a->Draw(p.get(), kind, left - minX, top - minY);
      left += a->GetWidth(kind) + 14;
      // The tallest shape sets the row height, so the next size starts clear of all eight.
      rowHeight = std::max(rowHeight, a->GetHeight(kind));
    }
    top += rowHeight + 12;
  }
  p.save("graphics_arrow_shapes");
}

// The tolerance applies to each channel separately; 0 asks for the exact colour.
void expectNear(ColorRef got, ColorRef want, int tol) {
  EXPECT_NEAR(refRed(got), refRed(want), tol);
  EXPECT_NEAR(refGreen(got), refGreen(want), tol);
  EXPECT_NEAR(refBlue(got), refBlue(want), tol);
}

TEST(GradientFrame, NoRadiiDrawsOnlyTheMiddle) {
  Picture p(40, 30);
  drawGradientFrame(p.get(), {5, 5, 35, 25}, 0, 0, GrColor(255, 0, 0), GrColor(0, 0, 255));
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 40; ++x) {
      // The right and bottom edges are outside, so columns 5..34 and rows 5..24 are filled.
      bool inside = x >= 5 && x < 35 && y >= 5 && y < 25;
      ASSERT_EQ(p.at(x, y), inside ? rgbRef(0, 0, 255) : 0xFFFFFFu) << x << "," << y;
    }
  // GDI+ has to be running after the call even when there are no bands to shade.
  EXPECT_TRUE(gdiplusStarted());
}

TEST(GradientFrame, CushionRunsFromOuterToInner) {
  const GrColor outer(40, 40, 40), inner(240, 240, 240);
  Picture p(120, 80);
  // Radii 12 and 10 leave a solid middle of x 12..87 and y 10..49. The colour runs over 200
  // levels, about 17 a pixel across the side bands and 20 across the top and bottom, so a
  // tolerance of 24 allows little more than one pixel of shift.
  drawGradientFrame(p.get(), {0, 0, 100, 60}, 12, 10, outer, inner);
  const ColorRef o = outer.toColorRef(), in = inner.toColorRef();
  expectNear(p.at(50, 30), in, 0);    // solid middle
  expectNear(p.at(1, 30), o, 24);     // left band at the border
  expectNear(p.at(12, 30), in, 24);   // left band meets the middle
  expectNear(p.at(50, 0), o, 24);     // top band
  expectNear(p.at(98, 30), o, 30);    // right band
  expectNear(p.at(50, 59), o, 30);    // bottom band
  expectNear(p.at(11, 9), in, 30);    // a corner near its centre
  expectNear(p.at(4, 4), o, 90);      // and near its rim
  // These two points lie beyond the right and bottom edges and show that nothing spills out of the
  // rectangle.
  EXPECT_EQ(p.at(105, 30), 0xFFFFFFu);
  EXPECT_EQ(p.at(50, 65), 0xFFFFFFu);
}

TEST(GradientFrame, PictureInTheWidgetColours) {
  Picture p(330, 80, gdiButtonFaceColor());
  const GrColor blueGrey = g_stdPalette[12], roseGrey = g_stdPalette[13], grey = g_stdPalette[2];
  drawGradientFrame(p.get(), {5, 5, 105, 75}, 12, 12, blueGrey * 0.75, blueGrey);
  drawGradientFrame(p.get(), {115, 5, 215, 75}, 16, 10, roseGrey * 0.85, roseGrey);
  drawGradientFrame(p.get(), {225, 5, 325, 75}, 8, 8, grey * 0.75, g_stdPalette[3]);
  p.save("graphics_gradient_frames");
}

bool hasPoint(const QPainterPath& path, double x, double y) {
  // A path's elements include the control points of its curves as well as the end points, so a
  // match can be either.
  for (int i = 0; i < path.elementCount(); ++i) {
    if (std::abs(path.elementAt(i).x - x) < 1e-6 && std::abs(path.elementAt(i).y - y) < 1e-6) return true;
  }
  return false;
}

TEST(RoundRectPath, CornerBoxOfTwentyIsOneWider) {
  GpPath path;
  makeRoundRectPath(path, 0, 0, 100, 50, 20, 20);
  // Second arc box at x 78, 21 wide: it starts at the top of its ellipse.
  EXPECT_TRUE(hasPoint(path.path(), 88.5, 0));
  QRectF b = path.path().boundingRect();
  EXPECT_NEAR(b.left(), 0, 1e-6);
  EXPECT_NEAR(b.right(), 99, 1e-6);
  EXPECT_NEAR(b.bottom(), 49, 1e-6);
  makeRoundRectPath(path, 0, 0, 100, 50, 19, 19);
  // A corner of 19 is not widened: its box starts at 100 - 19 - 1 = 80, and the top of the arc is
  // at 80 + 9.5 = 89.5.
  EXPECT_TRUE(hasPoint(path.path(), 89.5, 0));
  EXPECT_NEAR(path.path().boundingRect().right(), 99, 1e-6);
}

TEST(RoundRectPath, CornerWiderThanTheRectangleIsCut) {
  GpPath path;
  makeRoundRectPath(path, 10, 10, 40, 30, 200, 300);
  QRectF b = path.path().boundingRect();
  // Arc boxes 40 x 30, the right-hand ones moved by w - cw - 1 = -1.
  EXPECT_NEAR(b.left(), 10, 1e-6);
  // The right-hand boxes start at 10 - 1 = 9 and are 40 wide, ending at 49. In the same way the
  // lower ones end at 10 - 1 + 30 = 39.
  EXPECT_NEAR(b.right(), 49, 1e-6);
  EXPECT_NEAR(b.top(), 10, 1e-6);
  EXPECT_NEAR(b.bottom(), 39, 1e-6);
  Picture p(60, 50);
  GpGraphics g(p.get());
  makeRoundRectPath(path, 5, 5, 50, 40, 20, 20);
  g.DrawPath(0xFF000080, 1.5f, path);
  p.save("graphics_round_rect_path");
}

}  // namespace
