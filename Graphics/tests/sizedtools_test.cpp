/*
 * Checks how a window becomes a drawing area: an aspect ratio is centred in it, the fitted short
 * side times a scale gives the unit, and lengths convert to pixels at 100000 to the unit. Fonts,
 * pens and line widths are then checked as results of that unit. A second factory takes the whole
 * window and a factor instead, and both factories return null when no usable unit comes out. Some
 * tests build tools through make(), while the conversion tests call the free functions directly.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

#include "Graphics/draw/sizedfit.h"
#include "Graphics/sizedtools.h"
#include "Graphics/draw/sizedtools_impl.h"
#include "forms_src/grcolor.h"
#include "platform/ui/uiwindow.h"

namespace {

// The cast is unchecked, so the factory has to return a SizedDrawingToolsImpl. A null result stays
// null through it, which is why callers test the pointer before using it.
std::unique_ptr<SizedDrawingToolsImpl> make(int w, int h, int a, int b, double scale) {
  platform::ui::ensureApplication();
  return std::unique_ptr<SizedDrawingToolsImpl>(
      static_cast<SizedDrawingToolsImpl*>(createSizedDrawingTools(nullptr, w, h, a, b, scale)));
}

// The fields up to scale go in, the others must come out. For 1000x600 at 5:4 the height is the
// limit: 600 * 5 / 4 = 750 wide, which leaves (1000 - 750) / 2 = 125 on the left.
struct FitCase {
  int w, h, a, b;
  double scale;
  int unit, offsetX, offsetY, fittedW, fittedH;
};

class Fitting : public testing::TestWithParam<FitCase> {};

TEST_P(Fitting, CentresTheAspectAndTakesTheUnitFromTheShortSide) {
  const FitCase& k = GetParam();
  auto t = make(k.w, k.h, k.a, k.b, k.scale);
  ASSERT_TRUE(t);
  EXPECT_EQ(t->GetUnit(), k.unit);
  EXPECT_EQ(t->GetOffsetX(), k.offsetX);
  EXPECT_EQ(t->GetOffsetY(), k.offsetY);
  EXPECT_EQ(t->GetWidth(), k.fittedW);
  EXPECT_EQ(t->GetHeight(), k.fittedH);
  EXPECT_EQ(t->GetWindowWidth(), k.w);
  EXPECT_EQ(t->GetWindowHeight(), k.h);
}

// Odd remainders are truncated: 300 - 225 = 75 gives an offset of 37, and the one spare pixel of
// 301 gives 0. The scale of 2.5 changes the unit alone, 600 * 2.5 = 1500, and not the fitted area.
INSTANTIATE_TEST_SUITE_P(Graphics, Fitting,
                         testing::Values(FitCase{1000, 600, 5, 4, 1.0, 600, 125, 0, 750, 600},
                                         FitCase{400, 600, 5, 4, 1.0, 320, 0, 140, 400, 320},
                                         FitCase{300, 400, 3, 4, 1.0, 300, 0, 0, 300, 400},
                                         FitCase{300, 300, 3, 4, 1.0, 225, 37, 0, 225, 300},
                                         FitCase{301, 400, 3, 4, 1.0, 300, 0, 0, 300, 400},
                                         FitCase{1001, 600, 5, 4, 1.0, 600, 125, 0, 750, 600},
                                         FitCase{1000, 600, 5, 4, 2.5, 1500, 125, 0, 750, 600}));

TEST(SizedTools, SizesAtALargeWindow) {
  auto t = make(1000, 600, 5, 4, 1.0);
  ASSERT_TRUE(t);
  EXPECT_EQ(t->GetFontHeight(), 38);
  EXPECT_EQ(t->GetSmallFontHeight(), 18);
  EXPECT_EQ(t->GetFont()->spec().face, "Arial");
  EXPECT_EQ(t->GetFont()->spec().height, 18);
  EXPECT_EQ(t->GetThinLineWidth(), 1);
  EXPECT_EQ(t->GetWideLineWidth(), 3);
  EXPECT_EQ(t->GetMediumLineWidth(), 2);
  EXPECT_EQ(t->GetFineLineWidth(), 1);
  EXPECT_EQ(t->GetSelectionPen()->width, 3);
  EXPECT_EQ(t->GetSelectionPen()->color, rgbRef(255, 8, 8));
  EXPECT_EQ(t->GetGreyPen()->width, 2);
  EXPECT_EQ(t->GetGreyPen()->color, 0x808080u);
  EXPECT_EQ(t->GetBlueGreyPen()->width, 3);
  EXPECT_EQ(t->GetNavyPen()->color, rgbRef(8, 8, 128));
  EXPECT_EQ(t->GetDarkRedPen()->width, 2);
  EXPECT_EQ(t->GetRoseGreyPen()->width, 1);
  EXPECT_EQ(t->GetRedPen()->width, 1);
  EXPECT_EQ(t->GetDarkRedBrush()->color, rgbRef(128, 8, 8));
  EXPECT_EQ(t->GetGreyBrush()->color, 0xC0C0C0u);
  // 100000 is one whole unit, here 600 pixels, and screen coordinates add the offset of 125. The
  // way back takes it off first: 425 - 125 = 300 pixels, half a unit.
  EXPECT_EQ(t->ToScreenX(100000), 600 + 125);
  EXPECT_EQ(t->FromScreenX(125 + 300), 50000);
}

TEST(SizedTools, ASmallWindowUsesSmallFontsAndKeepsMinimums) {
  auto t = make(125, 100, 5, 4, 1.0);
  ASSERT_TRUE(t);
  EXPECT_EQ(t->GetUnit(), 100);
  EXPECT_EQ(t->GetSmallFontHeight(), 4);  // 3 raised to 4
  EXPECT_EQ(t->GetFont()->spec().face, "Small Fonts");
  EXPECT_EQ(t->GetFont()->spec().height, 4);
  EXPECT_EQ(t->GetWideLineWidth(), 2);
  EXPECT_EQ(t->GetThinLineWidth(), 1);
}

TEST(SizedTools, ScaledVariantUsesTheWholeWindow) {
  platform::ui::ensureApplication();
  // The unit is 800 divided by the factor, so 0.008 gives 100000 and one length is exactly one
  // pixel.
  std::unique_ptr<SizedDrawingTools> t(createSizedDrawingToolsScaled(nullptr, 640, 480, 0.008));
  ASSERT_TRUE(t);
  EXPECT_EQ(t->GetUnit(), 100000);
  EXPECT_EQ(t->GetOffsetX(), 0);
  EXPECT_EQ(t->GetWidth(), 640);
  EXPECT_EQ(t->GetHeight(), 480);
  EXPECT_EQ(t->ToPixelsX(1234), 1234);
  // u * unit passes 2^31 here; the result is still exact.
  EXPECT_EQ(t->ToPixelsX(30000), 30000);
  EXPECT_EQ(t->ToPixelsY(-30000), -29999);  // the division truncates towards zero
  EXPECT_EQ(t->ToUnitsX(30000), 30000);
}

TEST(SizedTools, ConversionsRoundTripWithinHalfAPixel) {
  for (int unit : {1, 7, 100, 320, 600, 1500, 100000, 250000}) {
    SizedFit fit;
    ASSERT_TRUE(fitSizedScaled(10, 10, 800.0 / unit, fit));
    // Dividing 800 by the unit and back may not be exact, so the result may be one off. The lines
    // below therefore use fit.unit and not the loop's value.
    ASSERT_NEAR(fit.unit, unit, 1);
    // One pixel covers 100000 / unit lengths and rounding loses up to half of that. The extra 1
    // takes up the integer divisions: for a unit of 600 the bound is 83 + 1 = 84.
    const int64_t half = 50000 / fit.unit + 1;
    for (int u = 0; u <= 200000; u += 997) {
      int back = sizedToUnits(sizedToPixels(u, fit.unit), fit.unit);
      ASSERT_LE(std::llabs(back - u), half) << "unit " << fit.unit << " u " << u;
    }
  }
}

TEST(SizedTools, SixtyFourBitConversionsMatchWhereThirtyTwoBitsFit) {
  for (int unit : {1, 320, 600, 4000}) {
    for (int u = -100000; u <= 100000; u += 1234) {
      // The largest product is 100000 * 4000 = 4e8, which fits 32 bits, so plain int arithmetic
      // can serve as the reference.
      int32_t narrow = (u * unit + 50000) / 100000;
      EXPECT_EQ(sizedToPixels(u, unit), narrow);
    }
    for (int p = -2000; p <= 2000; p += 37) EXPECT_EQ(sizedToUnits(p, unit), (p * 100000 + unit / 2) / unit);
  }
  // The true quotient is about 4.3e13, so the result has to stop at the largest int32_t instead of
  // wrapping.
  EXPECT_EQ(sizedToPixels(std::numeric_limits<int32_t>::max(), 2000000000), std::numeric_limits<int32_t>::max());
}

TEST(SizedTools, NoToolsForUnusableSizes) {
  platform::ui::ensureApplication();
  const double nan = std::nan(""), inf = std::numeric_limits<double>::infinity();
  struct Case {
    int w, h, a, b;
    double scale;
  };
  // Besides zero, negative and non-finite input, the last two cases fail on the unit itself: a
  // short side of at most 1 times 0.5 is below one pixel, and 1e10 does not fit an int.
  const Case bad[] = {{0, 100, 5, 4, 1.0},  {100, 0, 5, 4, 1.0},  {-5, 100, 5, 4, 1.0}, {100, 100, 5, 4, 0.0},
                      {100, 100, 5, 4, -1}, {100, 100, 5, 4, nan}, {100, 100, 5, 4, inf}, {100, 100, 0, 4, 1.0},
                      {100, 100, 5, 0, 1.0}, {1, 1, 5, 4, 0.5},   {1, 1, 1, 1, 1e10}};
  for (const Case& k : bad) {
    std::unique_ptr<SizedDrawingTools> t(createSizedDrawingTools(nullptr, k.w, k.h, k.a, k.b, k.scale));
    EXPECT_FALSE(t) << k.w << "x" << k.h << " " << k.a << ":" << k.b << " " << k.scale;
  }
  // 800 / 801 falls below one pixel and 800 / 1e-12 is far beyond an int, so finite positive
  // factors can be refused too.
  for (double f : {0.0, -0.008, nan, inf, 801.0, 1e-12}) {
    std::unique_ptr<SizedDrawingTools> t(createSizedDrawingToolsScaled(nullptr, 100, 100, f));
    EXPECT_FALSE(t) << f;
  }
  std::unique_ptr<SizedDrawingTools> zero(createSizedDrawingToolsScaled(nullptr, 0, 100, 1.0));
  EXPECT_FALSE(zero);
  std::unique_ptr<SizedDrawingTools> tiny(createSizedDrawingTools(nullptr, 1, 1, 1, 1, 1.0));
  ASSERT_TRUE(tiny);
  EXPECT_EQ(tiny->GetUnit(), 1);
}

TEST(SizedTools, ClearBackgroundUsesTheButtonFace) {
  auto t = make(40, 30, 5, 4, 1.0);
  ASSERT_TRUE(t);
  t->ClearBackground();
  // At 5:4 a 40x30 window is fitted about 37 wide from x 1, so both corners checked lie in the
  // margins: the whole window is filled, not just the fitted area.
  EXPECT_EQ(t->GetMemDC()->GetPixel(0, 0), gdiButtonFaceColor());
  EXPECT_EQ(t->GetMemDC()->GetPixel(39, 29), gdiButtonFaceColor());
  EXPECT_EQ(t->GetMemDC()->Width(), 40);
}

}  // namespace
