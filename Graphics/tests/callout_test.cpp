/*
 * Checks the callout: its sizes, where box and tip go for each placement, the close box, the text
 * layout and the filled box. The geometry is tested through calloutSizes and calloutBox without
 * drawing, and the drawing tests then use those results to know which pixels to read. An anchor is
 * the centre of the marker, and the box lies above it for placements 0 to 2 and below it for 3 to
 * 5.
 */
#include <gtest/gtest.h>

#include <memory>

#include "Graphics/items/grannotator.h"
#include "Graphics/chart/histcurvecolors.h"
#include "chart_tools.h"
#include "picture.h"

namespace {

// Sizes at 200 units a pixel (conversions round to the nearest pixel).
TEST(GrAnnotator, SizesFollowTheFactor) {
  ChartTools t;
  CalloutSizes z = calloutSizes(t.sized.get(), 1.0);
  EXPECT_EQ(z.W, 75);
  EXPECT_EQ(z.L1, 18);
  EXPECT_EQ(z.BH, 54);
  EXPECT_EQ(z.p, 8);
  EXPECT_EQ(z.R, 5);
  EXPECT_EQ(z.S, 9);
  EXPECT_EQ(z.cw, 1);
  EXPECT_EQ(z.c, 5);
  EXPECT_EQ(z.m, 3);
  // A tenth of the factor would take R from 5 to under 1; the values expected here are lower
  // limits that keep marker, close box and margins visible.
  CalloutSizes small = calloutSizes(t.sized.get(), 0.1);
  EXPECT_EQ(small.R, 3);
  EXPECT_EQ(small.S, 5);
  EXPECT_EQ(small.c, 2);
  EXPECT_EQ(small.m, 1);
  std::unique_ptr<GrAnnotator> a(createGrAnnotator(t.sized.get(), 1.0));
  EXPECT_EQ(a->GetWidth(), 75);
  // The height is the box, the pointer and two marker radii: BH 54 + p 8 + 2 * R 5 = 72.
  EXPECT_EQ(a->GetHeight(), 54 + 8 + 10);
  // A factor of 0 yields no annotator.
  EXPECT_EQ(createGrAnnotator(t.sized.get(), 0.0), nullptr);
}

TEST(GrAnnotator, BoxAndTipOfEachPlacement) {
  CalloutSizes z{};
  // The sizes are set by hand, so this test does not depend on unit conversion or rounding. For
  // placement 1 the tip is at 150 - 2 * 5 = 140, the top at 140 - 7 - 51 = 82 and the left at 200
  // - 75 / 2 = 163.
  z.W = 75, z.BH = 51, z.p = 7, z.R = 5, z.c = 5, z.c2 = 10;
  const int ax = 200, ay = 150;
  struct Case {
    int placement, left, top, tipX, tipY;
  } cases[] = {
      {0, 193, 82, 200, 140},  {1, 163, 82, 200, 140},  {2, 132, 82, 200, 140},
      {3, 183, 167, 200, 160}, {4, 163, 167, 200, 160}, {5, 132, 167, 200, 160},
  };
  for (const Case& c : cases) {
    CalloutBox b = calloutBox(z, c.placement, ax, ay);
    EXPECT_TRUE(b.valid);
    EXPECT_EQ(b.left, c.left) << c.placement;
    EXPECT_EQ(b.top, c.top) << c.placement;
    EXPECT_EQ(b.tipX, c.tipX) << c.placement;
    EXPECT_EQ(b.tipY, c.tipY) << c.placement;
    EXPECT_EQ(std::abs(b.tipY - ay), 2 * z.R);  // R pixels from the marker's edge
  }
  // The values next to 0..5 must be reported as invalid instead of giving a box.
  EXPECT_FALSE(calloutBox(z, 6, ax, ay).valid);
  EXPECT_FALSE(calloutBox(z, -1, ax, ay).valid);
  // An even width also puts the centred tip on the anchor.
  z.W = 74;
  EXPECT_EQ(calloutBox(z, 1, ax, ay).tipX, ax);
  EXPECT_EQ(calloutBox(z, 4, 201, ay).tipX, 201);
}

TEST(GrAnnotator, CloseBoxLeavesOutItsRightAndBottomEdges) {
  ChartTools t;
  std::unique_ptr<GrAnnotator> a(createGrAnnotator(t.sized.get(), 1.0));
  // W 75, S 9, m 3: the close box spans x 63..71, y 3..11.
  struct Case {
    int x, y;
    bool in;
  } cases[] = {{63, 3, true}, {71, 11, true}, {72, 5, false}, {68, 12, false}, {62, 5, false}, {68, 2, false}};
  // HitClose takes the box's corner first and the pointer second, both in the same coordinates.
  // The left edge is 75 - 3 - 9 = 63, which makes 72 the first column outside.
  for (const Case& c : cases) EXPECT_EQ(a->HitClose(100, 50, 100 + c.x, 50 + c.y), c.in) << c.x << "," << c.y;
}

// The lowest row holding text of the blue family in the body of a callout.
int lowestBlueTextRow(Picture& p, const CalloutBox& b, const CalloutSizes& z) {
  int lowest = -1;
  // The scan starts below the title strip and stops short of the bottom edge, so neither counts as
  // text. The result is -1 when no row matches.
  for (int y = b.top + z.L1 + 1; y < b.top + z.BH - 2; ++y) {
    for (int x = b.left + z.c2; x < b.left + z.W - z.c2; ++x) {  // clear of the rounded corners
      ColorRef c = p.at(x, y);
      // The body's own fill must stay below this difference of blue over red, otherwise each row
      // would count as text.
      if (refBlue(c) > refRed(c) + 10) lowest = y;
    }
  }
  return lowest;
}

TEST(GrAnnotator, EmptyThirdLineMovesTheSecondDown) {
  ChartTools t(100);
  CalloutSizes z = calloutSizes(t.sized.get(), 1.0);
  std::unique_ptr<GrAnnotator> a(createGrAnnotator(t.sized.get(), 1.0));
  const int ax = 100, ay = 20;
  CalloutBox b = calloutBox(z, 4, ax, ay);
  Picture with(260, 200), without(260, 200);
  // A single space counts as a third line but leaves no ink, so in both pictures the lowest text
  // found is the second line.
  a->Draw(with.get(), ax, ay, histCurveBrush(3), 4, true, "Name", "21.5", " ", "", true, false);
  a->Draw(without.get(), ax, ay, histCurveBrush(3), 4, true, "Name", "21.5", "", "", true, false);
  const int r1 = lowestBlueTextRow(with, b, z), r0 = lowestBlueTextRow(without, b, z);
  // Without this check, two pictures lacking text would both give -1, and the comparison would be
  // between meaningless rows.
  ASSERT_GT(r1, 0);
  // At 100 units a pixel the shift is 1000 / 100 = 10 pixels.
  EXPECT_EQ(r0 - r1, t.sized->ToPixelsX(1000));
}

TEST(GrAnnotator, MarkerAndFillBox) {
  ChartTools t;
  std::unique_ptr<GrAnnotator> a(createGrAnnotator(t.sized.get(), 1.0));
  Picture p(200, 200);
  // Placement 9 gives no valid box, but the marker is still drawn at the anchor.
  a->Draw(p.get(), 100, 100, histCurveBrush(1), 9, true, "a", "b", "c", "d", false, false);
  EXPECT_EQ(p.at(100, 100), histCurveColor(1));
  // With a valid upper placement the box would cover rows 28 to 81, so this point would not be
  // white.
  EXPECT_EQ(p.at(100, 80), 0xFFFFFFu);  // no box for a placement outside 0..5
  GdiBrush code(false, rgbRef(0, 0, 9));
  GdiPoint corner = a->FillBox(p.get(), 100, 100, 1, &code);
  // FillBox returns the top left corner of the box it filled; placement 1 centres it, giving 100 -
  // 37 = 63.
  EXPECT_EQ(corner.x, 100 - 75 / 2);
  EXPECT_EQ(p.at(corner.x + 30, corner.y + 20), rgbRef(0, 0, 9));
}

TEST(GrAnnotatorPictures, SixPlacementsInBothFamilies) {
  ChartTools t;
  std::unique_ptr<GrAnnotator> a(createGrAnnotator(t.sized.get(), 1.0));
  const int cellW = 110, cellH = 150;
  // Six placements make the columns, and the two families, two strengths and close box on or off
  // make 2 * 2 * 2 = 8 rows.
  Picture p(6 * cellW, 8 * cellH, rgbRef(240, 240, 240));
  int row = 0;
  for (bool blue : {true, false}) {
    for (bool strong : {true, false}) {
      for (bool close : {false, true}) {
        for (int placement = 0; placement < 6; ++placement) {
          // The anchor is the centre of its cell, leaving 75 pixels above and below for a callout
          // that needs 72.
          const int ax = placement * cellW + cellW / 2, ay = row * cellH + cellH / 2;
          a->Draw(p.get(), ax, ay, histCurveBrush(blue ? 3 : 1), placement, blue, "Supply", "21.5 degC",
                  placement % 2 ? "" : "0 .. 100", "14:30:05", strong, close);
        }
        ++row;
      }
    }
  }
  p.save("graphics_callouts");
}

}  // namespace
