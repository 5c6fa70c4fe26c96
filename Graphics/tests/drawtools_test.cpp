/*
 * Checks the shared drawing helpers pixel by pixel: the pens and brushes of the global graphics
 * object, fixed-point colours, font requests, bevels, diagonal gradients and the owners of GDI
 * objects. The bevel tests build on the pen tests, since a frame picks its light and dark pens by
 * line number. Most drawings go to a small white Picture with room around the shape, so a line
 * outside the expected area shows up. Two tests only save pictures for viewing.
 */
#include <gtest/gtest.h>

#include <QPainter>
#include <cstring>

#include "Graphics/drawtools.h"
#include "Graphics/globalgraphics.h"
#include "forms_src/grcolor.h"
#include "picture.h"

namespace {

constexpr ColorRef kWhite = 0xFFFFFF;

// Line n - 1 is the innermost and white, and so is anything beyond it. The line before it is
// F0F0F0 and those further out are E0E0E0. With n = 5, i = 4 is white, 3 is F0F0F0 and 2 down to
// -3 are E0E0E0.
TEST(GlobalGraphics, LightPenByDistanceFromTheInnermostLine) {
  struct Case {
    int i, n;
    ColorRef colour;
  };
  const Case cases[] = {{4, 5, 0xFFFFFF}, {7, 5, 0xFFFFFF}, {3, 5, 0xF0F0F0}, {2, 5, 0xE0E0E0},
                        {0, 5, 0xE0E0E0}, {-3, 5, 0xE0E0E0}, {0, 1, 0xFFFFFF}, {0, 0, 0xFFFFFF}};
  for (const Case& k : cases) EXPECT_EQ(g_globalGraphics->LightPen(k.i, k.n)->color, k.colour) << k.i << "/" << k.n;
}

// The index is held to 0 to 3: -1 gives the darkest pen, the same as 0, and 9 gives the same as 3.
TEST(GlobalGraphics, DarkPenAtAndBeyondItsLimits) {
  const int in[] = {-1, 0, 1, 2, 3, 9};
  const ColorRef out[] = {0x404040, 0x404040, 0x808080, 0xA0A0A0, 0xC8C8C8, 0xC8C8C8};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(g_globalGraphics->DarkPen(in[i])->color, out[i]) << in[i];
}

TEST(GlobalGraphics, PalettePensBrushesAndTheNullPen) {
  EXPECT_EQ(g_globalGraphics->PalettePen(5)->color, rgbRef(8, 8, 128));
  EXPECT_EQ(g_globalGraphics->PalettePen(19)->color, rgbRef(240, 40, 40));
  EXPECT_EQ(g_globalGraphics->PaletteBrush(12)->color, rgbRef(128, 128, 192));
  EXPECT_EQ(g_globalGraphics->PalettePen(0)->width, 1);
  EXPECT_TRUE(g_globalGraphics->NullPen()->isNull());
  EXPECT_FALSE(g_globalGraphics->PaletteBrush(1)->hollow);
  // The same objects every time: drawing makes no palette objects.
  EXPECT_EQ(g_globalGraphics->PalettePen(3), g_globalGraphics->PalettePen(3));
}

// Channels are 16.16 fixed point. Only the low 8 bits of the whole part count, so 256 wraps to 0,
// and the fraction is dropped, so 7 + 65535/65536 stays 7.
TEST(GrColorTest, ColorRefTakesTheIntegerPartModulo256) {
  GrColor c;
  c.r = 256 << 16;
  c.g = (7 << 16) | 0xFFFF;
  c.b = (200 << 16) | 0x8000;
  EXPECT_EQ(c.toColorRef(), rgbRef(0, 7, 200));
  EXPECT_EQ(c.toArgb(), 0xFF0007C8u);
}

// 128 * 0.85 = 108.8 becomes 108 and 192 * 0.85 = 163.2 becomes 163, so there is no rounding up.
TEST(GrColorTest, ScalingTruncates) {
  GrColor c(128, 128, 192);
  EXPECT_EQ((c * 0.75).toColorRef(), rgbRef(96, 96, 144));
  EXPECT_EQ((c * 0.85).toColorRef(), rgbRef(108, 108, 163));
  EXPECT_EQ((c * 0.85).toArgb(), 0xFF6C6CA3u);
  EXPECT_EQ((c * 1.0).r, c.r);
}

// The face is cut to 31 characters, the room a LOGFONT has besides its terminating zero. Bold asks
// for weight 700, and plain for 0, which leaves the weight to the font mapper.
TEST(CreateFont, FillsTheRequestAndCutsTheFace) {
  std::string longFace(40, 'F');
  GdiHandle f(createFont(longFace.c_str(), 18, true, true, -900));
  const GdiFontSpec& s = f.as<GdiFont>()->spec();
  EXPECT_EQ(s.face, std::string(31, 'F'));
  EXPECT_EQ(s.height, 18);
  EXPECT_EQ(s.weight, 700);
  EXPECT_TRUE(s.italic);
  EXPECT_EQ(s.escapement, -900);
  GdiHandle g(createFont("Arial", 8, false, false, 0));
  EXPECT_EQ(g.as<GdiFont>()->spec().weight, 0);
  EXPECT_EQ(g.as<GdiFont>()->spec().face, "Arial");
}

// The dark edge is drawn on x = 10 and y = 10, the right and bottom values themselves, so it lies
// one pixel outside the half-open rectangle. Callers need that extra pixel; the 12 by 12 picture
// leaves room for it and one more.
TEST(Bevel, RaisedWithNoLinesDrawsOnlyTheDarkEdge) {
  Picture p(12, 12);
  GdiRect in = drawBevelOut(p.get(), {0, 0, 10, 10}, 0);
  EXPECT_EQ(in, (GdiRect{0, 0, 10, 10}));
  for (int y = 0; y < 12; ++y)
    for (int x = 0; x < 12; ++x) {
      bool edge = (y == 10 && x <= 10) || (x == 10 && y <= 10);
      EXPECT_EQ(p.at(x, y), edge ? 0x404040u : kWhite) << x << "," << y;
    }
  // The helper leaves its last pen selected and does not put the old one back.
  EXPECT_EQ(p->CurrentPen(), g_globalGraphics->DarkPen(0));
}

// Two lines give two light ones but three dark ones, as the dark edge is always extra. From the
// outside in, the right and bottom go 404040, 808080, A0A0A0 at 10, 9 and 8.
TEST(Bevel, RaisedTwoLines) {
  Picture p(12, 12);
  EXPECT_EQ(drawBevelOut(p.get(), {0, 0, 10, 10}, 2), (GdiRect{2, 2, 8, 8}));
  EXPECT_EQ(p.at(0, 5), 0xF0F0F0u);  // outer light line
  EXPECT_EQ(p.at(1, 5), 0xFFFFFFu);  // inner light line is white
  EXPECT_EQ(p.at(5, 0), 0xF0F0F0u);
  EXPECT_EQ(p.at(5, 10), 0x404040u);
  EXPECT_EQ(p.at(5, 9), 0x808080u);
  EXPECT_EQ(p.at(5, 8), 0xA0A0A0u);
  EXPECT_EQ(p.at(10, 5), 0x404040u);
  EXPECT_EQ(p.at(5, 5), kWhite);
  EXPECT_EQ(p->CurrentPen(), g_globalGraphics->DarkPen(2));
}

TEST(Bevel, SunkenFrames) {
  Picture p(12, 12);
  // The extra dark line is now at the left and top, so even with no lines the inner rectangle
  // starts at 1. Nothing reaches row or column 10.
  EXPECT_EQ(drawBevelIn(p.get(), {0, 0, 10, 10}, 0), (GdiRect{1, 1, 10, 10}));
  EXPECT_EQ(p.at(0, 0), 0x404040u);
  EXPECT_EQ(p.at(0, 9), 0x404040u);
  EXPECT_EQ(p.at(9, 0), 0x404040u);
  EXPECT_EQ(p.at(0, 10), kWhite);
  EXPECT_EQ(p.at(10, 10), kWhite);
  // A black ground, so that the white outermost line can be told from untouched pixels.
  Picture q(12, 12, 0x000000);
  // Three dark lines take 0 to 2 at the left and top, and two light lines take 10 and 9 at the
  // right and bottom, which leaves 3 to 8.
  EXPECT_EQ(drawBevelIn(q.get(), {0, 0, 10, 10}, 2), (GdiRect{3, 3, 8, 8}));
  EXPECT_EQ(q.at(0, 5), 0xA0A0A0u);
  EXPECT_EQ(q.at(1, 5), 0x808080u);
  EXPECT_EQ(q.at(2, 5), 0x404040u);  // innermost dark line
  EXPECT_EQ(q.at(10, 5), 0xFFFFFFu);  // outermost light line
  EXPECT_EQ(q.at(9, 5), 0xF0F0F0u);
  // Without a device context nothing is drawn, but the inner rectangle is still worked out.
  EXPECT_EQ(drawBevelIn(nullptr, {0, 0, 10, 10}, 2), (GdiRect{3, 3, 8, 8}));
}

TEST(Bevel, PictureOfBevels) {
  Picture p(260, 70, gdiButtonFaceColor());
  for (int n = 0; n <= 3; ++n) {
    drawBevelOut(p.get(), {10 + 62 * n, 5, 60 + 62 * n, 30}, n);
    drawBevelIn(p.get(), {10 + 62 * n, 38, 60 + 62 * n, 63}, n);
  }
  p.save("graphics_bevels");
}

// A w by h area has w + h - 1 diagonals, and the colour moves by 1/(w + h - 1) of the difference
// on each. For 3 by 2 the red step is 200 / 4 = 50, so the last diagonal holds 150 and never
// reaches the end colour.
TEST(DiagonalGradient, StepsAlongTheAntiDiagonals) {
  Picture p(8, 8);
  GrColor from(0, 0, 0), to(200, 100, 40);
  drawDiagonalGradient(p.get(), {1, 1, 4, 3}, from, to);  // 3 x 2: four diagonals
  EXPECT_EQ(p.at(1, 1), rgbRef(0, 0, 0));
  EXPECT_EQ(p.at(2, 1), rgbRef(50, 25, 10));
  EXPECT_EQ(p.at(1, 2), rgbRef(50, 25, 10));
  EXPECT_EQ(p.at(3, 1), rgbRef(100, 50, 20));
  EXPECT_EQ(p.at(3, 2), rgbRef(150, 75, 30));  // one step short of `to`
  EXPECT_EQ(p.at(4, 2), kWhite);
  EXPECT_EQ(p.at(3, 3), kWhite);
}

TEST(DiagonalGradient, OnePixelAndEmpty) {
  Picture p(4, 4);
  // One pixel is one diagonal, which takes the start colour.
  drawDiagonalGradient(p.get(), {1, 1, 2, 2}, GrColor(10, 20, 30), GrColor(250, 250, 250));
  EXPECT_EQ(p.at(1, 1), rgbRef(10, 20, 30));
  // No width, no height, neither, and a rectangle whose edges are swapped: each must draw nothing.
  const GdiRect none[] = {{0, 0, 0, 1}, {0, 0, 1, 0}, {0, 0, 0, 0}, {3, 3, 1, 1}};
  for (const GdiRect& r : none) {
    Picture q(4, 4);
    drawDiagonalGradient(q.get(), r, GrColor(0, 0, 0), GrColor(9, 9, 9));
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 4; ++x) ASSERT_EQ(q.at(x, y), kWhite);
  }
}

TEST(DiagonalGradient, OnAPainterPageAndWithinTheClip) {
  platform::ui::ensureApplication();
  QImage page(6, 6, QImage::Format_RGB32);
  page.fill(Qt::white);
  {
    QPainter painter(&page);
    MemDCHandle dc(GdiDC::onPainter(&painter, 6, 6));
    drawDiagonalGradient(dc.get(), {0, 0, 2, 2}, GrColor(0, 0, 0), GrColor(90, 90, 90));
  }
  EXPECT_EQ(page.pixel(0, 0), qRgb(0, 0, 0));
  // 2 by 2 has three diagonals, so the step is 90 / 3 = 30 and the last pixel holds 60.
  EXPECT_EQ(page.pixel(1, 1), qRgb(60, 60, 60));
  EXPECT_EQ(page.pixel(2, 2), qRgb(255, 255, 255));
  Picture p(6, 6);
  // The clip hides columns from 2 on but does not change the steps: they still come from the full
  // 6 by 6 area, 110 / 11 = 10 each.
  p->IntersectClip({0, 0, 2, 6});
  drawDiagonalGradient(p.get(), {0, 0, 6, 6}, GrColor(0, 0, 0), GrColor(110, 110, 110));
  EXPECT_EQ(p.at(1, 0), rgbRef(10, 10, 10));
  EXPECT_EQ(p.at(2, 0), kWhite);
}

TEST(DiagonalGradient, PictureOfGradients) {
  Picture p(200, 70);
  drawDiagonalGradient(p.get(), {5, 5, 65, 65}, g_stdPalette[1], g_stdPalette[12]);
  drawDiagonalGradient(p.get(), {70, 5, 130, 35}, g_stdPalette[14], g_stdPalette[17]);
  drawDiagonalGradient(p.get(), {135, 5, 195, 65}, g_stdPalette[6], g_stdPalette[4]);
  p.save("graphics_gradients");
}

TEST(GdiHandles, ReplaceFreesAndGuardRestores) {
  GdiHandle h;
  EXPECT_TRUE(h.isEmpty());
  h.reset(gdiCreatePen(kPenSolid, 1, 0));
  h.reset(gdiCreatePen(kPenSolid, 2, 0));  // the first is deleted (the leak check sees it)
  EXPECT_EQ(h.as<GdiPen>()->width, 2);
  Picture p(4, 4);
  GdiPen* before = g_globalGraphics->PalettePen(1);
  p->Select(before);
  {
    // The guard puts back the state it found when the block ends, so the pen chosen inside does
    // not outlast it.
    DCStateGuard guard(p.get());
    p->Select(g_globalGraphics->PalettePen(2));
    p->SetBkMode(kBkTransparent);
  }
  EXPECT_EQ(p->CurrentPen(), before);
}

}  // namespace
