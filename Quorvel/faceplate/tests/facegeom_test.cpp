/*
 * Checks the pixel geometry of terminal strips, and the hover logic built on it, with a scale
 * simple enough to work out by hand. The first test places cells, switch boxes and arrow anchors
 * for connectors made up on the spot. The other two take the strips of real models, turn a pin's
 * rectangle into a mouse position and pass it to hoverTest. The FaceHover object carries the state
 * from one call to the next, so the order of calls in those tests matters.
 */
#include "Quorvel/faceplate/facegeom.h"

#include <gtest/gtest.h>

namespace {

// 1 pixel per 100 design units, pitch 64, half pitch 32.
FaceScale hundredth() {
  FaceScale s;
  s.toX = [](int32_t u) { return u / 100; };
  s.toY = [](int32_t u) { return u / 100; };
  s.pitch = 64;
  s.halfPitch = 32;
  return s;
}

TEST(FaceGeom, CellsBoxesAndAnchorsPerSide) {
  const FaceScale s = hundredth();
  TmplConnector top{0, 0, 20000, 60000, {}};
  TmplConnector right{3, 0, 60000, 17000, {TmplPin{"A", 1, 1, {0, 3}}, TmplPin{"B", 2, 0, {0, 3}}}};
  // Side 0 cells lie above the strip's y: pin 2 starts at 200 + 2 * 64 = 328 and spans 600 - 64 =
  // 536 to 600.
  EXPECT_EQ(pinCellOf(top, 2, s), (PxRect{328, 536, 392, 600}));
  EXPECT_EQ(pinCellOf(right, 1, s), (PxRect{664, 234, 728, 298}));
  // Side 3 cells start one pitch right of x, at 664; the 32 pixel box sits centred in the column
  // before them, from 600 + 16 = 616.
  EXPECT_EQ(switchBoxOf(right, 0, s), (PxRect{616, 186, 648, 218}));
  EXPECT_TRUE(switchBoxOf(right, 1, s).empty());
  TmplConnector left = right;
  left.side = 2;
  EXPECT_TRUE(switchBoxOf(left, 0, s).empty());
  int x = 0, y = 0;
  arrowAnchorOf(top, 1, s, x, y);
  EXPECT_EQ(x, 200 + 64 + 32);
  EXPECT_EQ(y, 600 - 64 - 16);
  arrowAnchorOf(left, 1, s, x, y);
  // The fractions are cut, not rounded: 64 / 1.3 = 49.2 gives 649.
  EXPECT_EQ(x, 600 + static_cast<int>(64 / 1.3));
  EXPECT_EQ(y, 170 + static_cast<int>(64 + 64 / 2.2));
  arrowAnchorOf(right, 0, s, x, y);
  EXPECT_EQ(x, 600 + static_cast<int>(2.2 * 64));
}

TEST(FaceGeom, HoverRedrawsOnlyWhenThePinChanges) {
  const FaceScale s = hundredth();
  const TmplConnectorList& list = connectorsOf(3, false);  // strip 0: supply, ground, O3, O3, I3
  const PxRect display{80, 130, 200, 280};
  FaceHover hover;
  const PxRect cell3 = pinCellOf(list[0], 2, s);
  EXPECT_TRUE(hoverTest(hover, cell3.left + 1, cell3.top + 1, display, list, s));
  EXPECT_FALSE(hoverTest(hover, cell3.left + 30, cell3.top + 40, display, list, s));
  EXPECT_EQ(hover.option, (PinRef{0, 2}));
  const PxRect cell4 = pinCellOf(list[0], 3, s);
  EXPECT_TRUE(hoverTest(hover, cell4.left + 1, cell4.top + 1, display, list, s));
  EXPECT_EQ(hover.option, (PinRef{0, 3}));
  // The supply pin is not highlighted: leaving for it clears the hover once.
  const PxRect supply = pinCellOf(list[0], 0, s);
  EXPECT_TRUE(hoverTest(hover, supply.left + 2, supply.top + 2, display, list, s));
  EXPECT_FALSE(hover.any());
  EXPECT_FALSE(hoverTest(hover, supply.left + 3, supply.top + 3, display, list, s));
  EXPECT_TRUE(hoverTest(hover, 100, 150, display, list, s));
  EXPECT_TRUE(hover.display);
  EXPECT_FALSE(hoverTest(hover, 101, 151, display, list, s));
}

TEST(FaceGeom, SwitchBoxesAreHoveredOnTheRightStrips) {
  const FaceScale s = hundredth();
  const TmplConnectorList& list = connectorsOf(20, true);
  const PxRect box = switchBoxOf(list[3], 0, s);  // K1
  ASSERT_FALSE(box.empty());
  FaceHover hover;
  // The empty display rectangle leaves only pins and boxes to hit.
  EXPECT_TRUE(hoverTest(hover, box.left + 1, box.top + 1, PxRect{}, list, s));
  EXPECT_EQ(hover.switchPin, (PinRef{3, 0}));
  EXPECT_FALSE(hover.option.valid());
}

}  // namespace
