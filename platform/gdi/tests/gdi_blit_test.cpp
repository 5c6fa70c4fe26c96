/*
 * Draws or copies onto small pictures and reads single pixels back, to pin down block transfers,
 * raster operations, one-bit masks, 16-bit pixels and contexts set on foreign images, painters and
 * PDF pages. A typical test fills a source and a destination with different colours, runs one
 * transfer and works out for each pixel which side it must come from. Where the stored form
 * matters, the test reads the raw scan lines instead of asking the context. Contexts on borrowed
 * targets live in an inner scope or end their painter first, so that drawing is finished before
 * the result is examined.
 */
#include <gtest/gtest.h>

#include <QFileInfo>
#include <QPainter>
#include <QPdfWriter>

#include "canvas.h"

namespace {

// Red sits in the lowest byte and blue in the third, the reverse of Qt's qRgb order.
constexpr ColorRef kRed = 0x0000FF, kBlue = 0xFF0000, kGreen = 0x00FF00;

// A one-bit bitmap whose pixel (x, y) is 1 where bit(x, y) holds.
template <class F>
GdiBitmap* monoOf(int w, int h, F bit) {
  // The caller owns the result and must pass it to gdiDeleteObject, once no context has it
  // selected.
  GdiBitmap* m = gdiCreateBitmap(w, h, GdiFormat::Mono);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) m->setPixel(x, y, bit(x, y) ? 0xFFFFFF : 0);
  return m;
}

TEST(GdiBlit, SrcCopyAndBlackness) {
  Canvas src(16, 16), dst(16, 16);
  GdiBrush red(false, kRed);
  src.dc->FillRect({0, 0, 16, 16}, &red);
  // Four columns from 2 and five rows from 3 end at column 5 and row 7, which gives the inclusive
  // box below.
  EXPECT_TRUE(gdiBitBlt(dst.dc.get(), 2, 3, 4, 5, src.dc.get(), 0, 0, kRopSrcCopy));
  EXPECT_EQ(dst.ink(), (GdiRect{2, 3, 5, 7}));
  EXPECT_EQ(dst.at(2, 3), kRed);
  // Blackness takes nothing from a source, so a null source context must be accepted. The square
  // covers 10 to 12, and 13 stays white.
  EXPECT_TRUE(gdiBitBlt(dst.dc.get(), 10, 10, 3, 3, nullptr, 0, 0, kRopBlackness));
  EXPECT_EQ(dst.at(10, 10), 0u);
  EXPECT_EQ(dst.at(12, 12), 0u);
  EXPECT_EQ(dst.at(13, 13), 0xFFFFFFu);
}

TEST(GdiBlit, MaskBltCopiesOnlyWhereTheMaskIsOne) {
  Canvas src(8, 8), dst(8, 8);
  GdiBrush red(false, kRed), blue(false, kBlue);
  src.dc->FillRect({0, 0, 8, 8}, &red);
  dst.dc->FillRect({0, 0, 8, 8}, &blue);
  // The diagonal stripes change from row to row, so a mask read with x and y offset or a row
  // repeated would show: (0,0) and (2,1) are red, (1,0) stays blue.
  GdiBitmap* mask = monoOf(8, 8, [](int x, int y) { return (x + y) % 3 == 0; });
  EXPECT_TRUE(gdiMaskBlt(dst.dc.get(), 0, 0, 8, 8, src.dc.get(), 0, 0, mask, 0, 0, kRopMaskCopy));
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) EXPECT_EQ(dst.at(x, y), (x + y) % 3 == 0 ? kRed : kBlue) << x << "," << y;
  gdiDeleteObject(mask);
}

TEST(GdiBlit, MaskBltOntoAPainterPage) {
  platform::ui::ensureApplication();
  QImage page(8, 8, QImage::Format_RGB32);
  page.fill(Qt::white);
  Canvas src(8, 8);
  GdiBrush red(false, kRed);
  src.dc->FillRect({0, 0, 8, 8}, &red);
  GdiBitmap* mask = monoOf(8, 8, [](int x, int) { return x < 4; });
  {
    // The context is declared after the painter and so goes first; both are gone before the page's
    // pixels are read.
    QPainter p(&page);
    std::unique_ptr<GdiDC> dc(GdiDC::onPainter(&p, 8, 8));
    EXPECT_TRUE(gdiMaskBlt(dc.get(), 0, 0, 8, 8, src.dc.get(), 0, 0, mask, 0, 0, kRopMaskCopy));
    GdiPen pen(kPenSolid, 1, 0);
    dc->Select(&pen);
    // Row 7 crosses both halves of the mask. Pixel (6,7) lies where the mask is 0, so its black
    // can only come from the line, which shows that the context still draws normally after the
    // masked copy.
    dc->MoveTo(0, 7);
    dc->LineTo(7, 7);
  }
  EXPECT_EQ(page.pixel(1, 1), qRgb(255, 0, 0));
  EXPECT_EQ(page.pixel(6, 1), qRgb(255, 255, 255));
  EXPECT_EQ(page.pixel(6, 7), qRgb(0, 0, 0));
  EXPECT_EQ(page.pixel(7, 7), qRgb(255, 255, 255));  // the end point stays
  gdiDeleteObject(mask);
}

// The two compositions of curve masks: a one-bit source expanded with black
// text (0) and white background (1) of the destination.
struct TernaryCase {
  // The full 32-bit operation code, as handed to gdiBitBlt.
  uint32_t rop;
  // The value of the whole mask: true is white (1), false is black (0).
  bool bit;
  ColorRef brush, dest, expect;
};

class Ternary : public testing::TestWithParam<TernaryCase> {};

// With black text and white background, a mask bit widens to all zeros or all ones, and the
// operation then works bit by bit on brush, mask and destination. For 0xE20746 with a red brush on
// blue: 0x0000FF ^ 0xFF0000 is 0xFF00FF, the white mask keeps it whole, and XOR with the
// destination leaves 0x0000FF, the brush.
TEST_P(Ternary, WhereTheMaskIsWhite) {
  const TernaryCase& k = GetParam();
  Canvas dst(4, 4);
  GdiBrush d(false, k.dest), p(false, k.brush);
  dst.dc->FillRect({0, 0, 4, 4}, &d);
  dst.dc->Select(&p);
  dst.dc->SetTextColor(0);
  dst.dc->SetBkColor(0xFFFFFF);
  GdiBitmap* m = monoOf(4, 4, [&](int, int) { return k.bit; });
  std::unique_ptr<GdiDC> mdc(GdiDC::createMemoryDC(nullptr));
  mdc->Select(m);
  EXPECT_TRUE(gdiBitBlt(dst.dc.get(), 0, 0, 4, 4, mdc.get(), 0, 0, k.rop));
  EXPECT_EQ(dst.at(2, 2), k.expect);
  // The context goes before the bitmap it has selected, the same order as in Canvas's destructor.
  mdc.reset();
  gdiDeleteObject(m);
}

// A worked case of the second code: the inverse of 0xF0F0F0 is 0x0F0F0F, and OR with the brush
// 0x102030 gives 0x1F2F3F. With a black mask both codes must leave the destination as it was.
INSTANTIATE_TEST_SUITE_P(
    Gdi, Ternary,
    testing::Values(
        // DSPDxax: the brush where the mask is white, the destination elsewhere.
        TernaryCase{0xE20746, true, kRed, kBlue, kRed}, TernaryCase{0xE20746, false, kRed, kBlue, kBlue},
        TernaryCase{0xE20746, true, 0x000000, 0xFFFFFF, 0x000000},
        TernaryCase{0xE20746, false, 0x000000, 0xFFFFFF, 0xFFFFFF},
        TernaryCase{0xE20746, true, 0x123456, 0x654321, 0x123456},
        // SDPSanax: brush OR NOT destination where white, the destination elsewhere.
        TernaryCase{0xE60746, true, kRed, kBlue, kRed | (~kBlue & 0xFFFFFF)},
        TernaryCase{0xE60746, false, kRed, kBlue, kBlue},
        TernaryCase{0xE60746, true, 0x000000, 0xFFFFFF, 0x000000},
        TernaryCase{0xE60746, true, 0x000000, 0x000000, 0xFFFFFF},
        TernaryCase{0xE60746, true, 0x102030, 0xF0F0F0, 0x1F2F3F},
        TernaryCase{0xE60746, false, 0x102030, 0xF0F0F0, 0xF0F0F0}));

// Long rows go eight mask pixels at a time: all set, mixed, unset, and a tail.
TEST(GdiBlit, CurveMaskRowsTakeTheBrushThroughTheBackgroundBits) {
  // 29 is three groups of eight and a tail of five. Columns 0 to 7 are all set, 8 to 15 have 9, 12
  // and 15 set, 16 to 23 have none, and the tail has 25 and 28.
  constexpr int kW = 29;
  auto bit = [](int x, int) { return x < 8 || (x < 16 && x % 3 == 0) || x == 25 || x == 28; };
  // The background is neither black nor white, so a set mask pixel lets only some bits of the
  // brush through. Here brush ^ dest is 0xFFFFFF, the background cuts it to 0x0FF00F, and XOR with
  // dest gives 0x33AA77. A shortcut that simply stored the brush in fully set groups would fail.
  const ColorRef dest = 0x3C5A78, brush = 0xC3A587, bk = 0x0FF00F;
  Canvas dst(kW, 1);
  GdiBrush d(false, dest), p(false, brush);
  dst.dc->FillRect({0, 0, kW, 1}, &d);
  dst.dc->Select(&p);
  dst.dc->SetTextColor(0);
  dst.dc->SetBkColor(bk);
  GdiBitmap* m = monoOf(kW, 1, bit);
  std::unique_ptr<GdiDC> mdc(GdiDC::createMemoryDC(nullptr));
  mdc->Select(m);
  EXPECT_TRUE(gdiBitBlt(dst.dc.get(), 0, 0, kW, 1, mdc.get(), 0, 0, 0xE20746));
  for (int x = 0; x < kW; ++x) {
    EXPECT_EQ(dst.at(x, 0), bit(x, 0) ? (((brush ^ dest) & bk) ^ dest) : dest) << x;
  }
  mdc.reset();
  gdiDeleteObject(m);
}

TEST(GdiBlit, ColourToMonoUsesTheSourceBackground) {
  Canvas src(4, 1), dst(4, 1, GdiFormat::Mono);
  src.dc->SetPixel(0, 0, 0xC0C0C0);
  src.dc->SetPixel(1, 0, kGreen);
  src.dc->SetPixel(2, 0, 0xC0C0C0);
  // The background colour is set on the source context, not on the destination: source pixels
  // equal to it become 1 (white), and green, which differs, becomes 0.
  src.dc->SetBkColor(0xC0C0C0);
  gdiBitBlt(dst.dc.get(), 0, 0, 4, 1, src.dc.get(), 0, 0, kRopSrcCopy);
  EXPECT_EQ(dst.at(0, 0), 0xFFFFFFu);
  EXPECT_EQ(dst.at(1, 0), 0u);
  EXPECT_EQ(dst.at(2, 0), 0xFFFFFFu);
}

TEST(GdiBlit, MasksStayZeroOrOne) {
  Canvas m(48, 48, GdiFormat::Mono);
  // Pen, brush and text colours are all between black and white, so a drawing path that wrote them
  // unconverted, or smoothed its edges, would leave grey bytes in the mask.
  GdiPen pen(kPenSolid, 3, rgbRef(200, 10, 10));
  GdiBrush brush(false, rgbRef(90, 90, 90));
  GdiFont f(GdiFontSpec{14, 0, 0, false, "Arial"});
  m.dc->Select(&pen);
  m.dc->Select(&brush);
  m.dc->Select(&f);
  m.dc->Ellipse(2, 2, 40, 30);
  m.dc->RoundRect(10, 20, 46, 46, 10, 10);
  m.dc->SetTextColor(rgbRef(250, 250, 250));
  m.dc->TextOut(4, 30, "Mask");
  const QImage& img = *m.dc->Pixels();
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x) {
      // A mask keeps one byte per pixel in memory, and a set pixel is 255 rather than 1.
      uint8_t v = img.constScanLine(y)[x];
      ASSERT_TRUE(v == 0 || v == 255) << x << "," << y;
    }
}

TEST(GdiPixels, EveryKeyReadsBackThroughTheSixteenBitBitmap) {
  // 256 by 128 is 32768 pixels, one for each 15-bit value: key k goes to column k % 256 of row k /
  // 256.
  Canvas pick(256, 128, GdiFormat::Rgb555);
  for (int k = 0; k < 32768; ++k) {
    // Each five-bit field becomes the top of an eight-bit channel. Key 1000 has the fields 0, 31
    // and 8, so it is drawn as (0, 248, 64) at column 232 of row 3.
    ColorRef c = rgbRef(((k >> 10) & 31) << 3, ((k >> 5) & 31) << 3, (k & 31) << 3);
    pick.dc->SetPixel(k % 256, k / 256, c);
  }
  const QImage& img = *pick.dc->Pixels();
  for (int k = 0; k < 32768; ++k) {
    // The stored word is read directly, since a round trip through GetPixel could hide a
    // conversion that is wrong in both directions. The assertion also demands that the top bit is
    // 0.
    uint16_t v = reinterpret_cast<const uint16_t*>(img.constScanLine(k / 256))[k % 256];
    ASSERT_EQ(v, k);
  }
  // A brush fill of a key gives the same pixel.
  GdiBrush key(false, rgbRef(5 << 3, 17 << 3, 30 << 3));
  // The fill covers (1,1), which held key 257 until now; it must become 5694, the same word
  // SetPixel would store.
  pick.dc->FillRect({0, 0, 2, 2}, &key);
  EXPECT_EQ(reinterpret_cast<const uint16_t*>(pick.dc->Pixels()->constScanLine(1))[1], (5 << 10) | (17 << 5) | 30);
}

TEST(GdiPixels, ScanLinesOfABitmapAfterDrawing) {
  Canvas c(8, 8);
  GdiBrush red(false, kRed);
  c.dc->Select(&red);
  c.dc->Select(gdiStockObject(GdiStock::NullPen));
  c.dc->Ellipse(0, 0, 8, 8);  // a painter call, then direct rows
  // A write through the row pointer must be seen by the very next GetPixel, although a painter has
  // just drawn on the same image.
  uint32_t* row = reinterpret_cast<uint32_t*>(c.bitmap->scanLine(0));
  row[0] = 0xFF00FF00u;
  EXPECT_EQ(c.at(0, 0), kGreen);
  EXPECT_EQ(c.at(3, 3), kRed);
  // Outside the surface the answer has all 32 bits set, which differs from white, 0xFFFFFF.
  EXPECT_EQ(c.at(-1, 0), 0xFFFFFFFFu);
}

}  // namespace

namespace {

TEST(GdiRop, OtherCodesFollowTheirTruthTables) {
  // Bit i of the three bytes together spells one of the eight combinations of pattern, source and
  // destination, so each result bit is one row of the truth table. For XOR, 0xCC ^ 0xAA is 0x66.
  // The pattern repeats in all three bytes, so comparing the lowest is enough.
  const uint32_t p = 0xF0F0F0, s = 0xCCCCCC, d = 0xAAAAAA;
  // With the three operands on the classic patterns, the result is the code itself.
  for (int code : {0x66, 0x88, 0xEE, 0x5A, 0x33, 0xB8, 0x1D}) {
    EXPECT_EQ(gdiRop3(static_cast<uint8_t>(code), p, s, d) & 0xFF, static_cast<uint32_t>(code)) << code;
  }
  EXPECT_EQ(gdiRop3(0x66, 0, 0x0F0F0F, 0x00FF00), 0x0FF00Fu);  // source XOR destination
  EXPECT_EQ(gdiRop3(0x88, 0, 0x0F0F0F, 0x00FF00), 0x000F00u);  // source AND destination
}

}  // namespace

namespace {

TEST(GdiTargets, AContextOnAnImageOwnedElsewhere) {
  platform::ui::ensureApplication();
  QImage pick(16, 16, QImage::Format_RGB555);
  pick.fill(0);
  {
    // The context only borrows the image, which outlives it. Its format is taken from the image.
    std::unique_ptr<GdiDC> dc(GdiDC::onDevice(&pick));
    EXPECT_EQ(dc->Format(), GdiFormat::Rgb555);
    GdiBrush key(false, rgbRef(1 << 3, 2 << 3, 3 << 3));
    GdiPen none(kPenNull, 1, 0);
    dc->Select(&none);
    dc->Select(&key);
    // With a null pen the fill stops one pixel earlier at the right and bottom, so it covers 2 to
    // 4 and (5,5) stays 0.
    dc->Rectangle(2, 2, 6, 6);  // through the painter
    dc->SetPixel(10, 10, rgbRef(31 << 3, 0, 31 << 3));
  }
  auto at = [&](int x, int y) { return reinterpret_cast<const uint16_t*>(pick.constScanLine(y))[x]; };
  EXPECT_EQ(at(3, 3), (1 << 10) | (2 << 5) | 3);
  EXPECT_EQ(at(5, 5), 0);
  EXPECT_EQ(at(10, 10), (31 << 10) | 31);
}

TEST(GdiTargets, APdfPage) {
  platform::ui::ensureApplication();
  std::filesystem::path path = std::filesystem::current_path() / "gdi_page.pdf";
  {
    // Writer, painter and context are destroyed in reverse order. The file is complete only after
    // that, so its size is checked outside the scope.
    QPdfWriter writer(QString::fromStdString(path.string()));
    QPainter painter(&writer);
    std::unique_ptr<GdiDC> dc(GdiDC::onPainter(&painter, writer.width(), writer.height()));
    GdiPen pen(kPenSolid, 3, 0x800000);
    GdiBrush brush(false, 0xC0C0C0);
    GdiFont font(GdiFontSpec{120, 0, 700, false, "Arial"});
    dc->Select(&pen);
    dc->Select(&brush);
    dc->Select(&font);
    dc->Rectangle(100, 100, 2000, 800);
    dc->SetBkMode(kBkTransparent);
    dc->TextOut(200, 300, "Printed page");
    EXPECT_EQ(dc->GetPixel(10, 10), 0xFFFFFFFFu);  // nothing to read on a page
  }
  std::printf("picture: %s\n", path.string().c_str());
  // Only a rough sign that something was written; the printed path lets a person look at the page.
  EXPECT_GT(QFileInfo(QString::fromStdString(path.string())).size(), 500);
}

}  // namespace

namespace {

TEST(GdiTargets, APainterKeepsItsOwnTransform) {
  platform::ui::ensureApplication();
  QImage page(16, 16, QImage::Format_RGB32);
  page.fill(Qt::white);
  QPainter painter(&page);
  // One context unit is two image pixels, so the rectangle from 1 to 3 must blacken pixels 2 to 5
  // and leave 1 and 6 white.
  painter.scale(2, 2);
  std::unique_ptr<GdiDC> dc(GdiDC::onPainter(&painter, 8, 8));
  GdiBrush black(false, 0);
  dc->FillRect({1, 1, 3, 3}, &black);
  GdiFont f(GdiFontSpec{6, 900, 0, false, "Arial"});
  dc->Select(&f);
  dc->TextOut(6, 6, "x");
  // Fills and text may change the transform while they draw, but must hand back exactly the
  // caller's scale.
  EXPECT_TRUE(painter.transform() == QTransform::fromScale(2, 2));
  painter.end();
  EXPECT_EQ(page.pixel(2, 2), qRgb(0, 0, 0));
  EXPECT_EQ(page.pixel(5, 5), qRgb(0, 0, 0));
  EXPECT_EQ(page.pixel(6, 6), qRgb(255, 255, 255));
  EXPECT_EQ(page.pixel(1, 1), qRgb(255, 255, 255));
}

}  // namespace

namespace {

// A copy within one surface reads the source as it was before the copy,
// also where the two rectangles overlap or the source leaves the surface.
TEST(GdiBlit, CopyWithinOneSurface) {
  // Each pixel's colour spells its own position, at most 150 per channel, so a misplaced pixel can
  // be traced to where it came from.
  Canvas c(16, 16);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) c.dc->SetPixel(x, y, rgbRef(x * 10, y * 10, 7));
  // The copy moves by two columns and one row onto itself. Pixel (5,3) takes its colour from
  // (3,2), which is itself overwritten; it must still receive the old (30, 20, 7).
  EXPECT_TRUE(gdiBitBlt(c.dc.get(), 3, 2, 8, 8, c.dc.get(), 1, 1, kRopSrcCopy));
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) ASSERT_EQ(c.at(3 + x, 2 + y), rgbRef((1 + x) * 10, (1 + y) * 10, 7)) << x << "," << y;
  EXPECT_EQ(c.at(2, 2), rgbRef(20, 20, 7));  // left of the copy: untouched
  // Source columns 12..15 exist, 16..19 do not: only four columns arrive.
  EXPECT_TRUE(gdiBitBlt(c.dc.get(), 0, 12, 8, 2, c.dc.get(), 12, 0, kRopSrcCopy));
  // These rows lie below the first copy and still hold the original colours. Column 4 would read
  // source column 16, which does not exist, so it keeps its own (40, 120, 7).
  EXPECT_EQ(c.at(0, 12), rgbRef(120, 0, 7));
  EXPECT_EQ(c.at(3, 13), rgbRef(150, 10, 7));
  EXPECT_EQ(c.at(4, 12), rgbRef(40, 120, 7));
}

}  // namespace

namespace {

// A window-sized bitmap lies in memory of its own (large pages where the
// kernel gives them): it starts black, its rows are 32-bit aligned, and a
// fill and a copy at its far corner read back as on a small one.
TEST(GdiBitmaps, LargeOnesBehaveAsSmallOnes) {
  // The odd widths make padding necessary: 1921 pixels of two bytes take 3842 bytes, which is not
  // a multiple of four.
  struct Case {
    int w, h;
    GdiFormat format;
  } const cases[] = {{1921, 1080, GdiFormat::Rgb32}, {1921, 1080, GdiFormat::Rgb555}, {2047, 1080, GdiFormat::Mono}};
  platform::ui::ensureApplication();
  GdiBrush white(false, 0xFFFFFF);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " format " << static_cast<int>(c.format));
    Canvas small(4, 4, c.format);  // white all over
    // White is measured on a small bitmap of the same format, because a 16-bit pixel need not read
    // back as exactly 0xFFFFFF.
    const ColorRef whiteHere = small.at(3, 3);
    GdiBitmap* bitmap = gdiCreateBitmap(c.w, c.h, c.format);
    ASSERT_EQ(bitmap->width(), c.w);
    const std::ptrdiff_t stride = bitmap->scanLine(1) - bitmap->scanLine(0);
    EXPECT_EQ(stride % 4, 0);
    // A lower bound that suits all three formats, since even a mask takes a byte per pixel.
    EXPECT_GE(stride, c.w);
    EXPECT_EQ(bitmap->pixel(0, 0), 0u);
    EXPECT_EQ(bitmap->pixel(c.w - 1, c.h - 1), 0u);
    std::unique_ptr<GdiDC> dc(GdiDC::createMemoryDC(nullptr));
    dc->Select(bitmap);
    // Only the last two columns and rows turn white. In the 4 by 4 copy of the corner they land on
    // 2 and 3, so (3,3) is white and (1,1) black.
    dc->FillRect({c.w - 2, c.h - 2, c.w, c.h}, &white);
    EXPECT_EQ(dc->GetPixel(c.w - 1, c.h - 1), whiteHere);
    EXPECT_EQ(dc->GetPixel(c.w - 3, c.h - 1), 0u);
    EXPECT_TRUE(gdiBitBlt(small.dc.get(), 0, 0, 4, 4, dc.get(), c.w - 4, c.h - 4, kRopSrcCopy));
    EXPECT_EQ(small.at(3, 3), whiteHere);
    EXPECT_EQ(small.at(1, 1), 0u);
    dc.reset();
    gdiDeleteObject(bitmap);
  }
}

}  // namespace
