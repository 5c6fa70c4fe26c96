/*
 * Draws short strings through the GDI layer and judges the result by the pixels left on a small
 * white canvas or by the measures the calls return. A drawing test selects a font, sets the modes,
 * draws, then reads the inked box, whose right and bottom edges are inclusive. Wrapped and rotated
 * sizes are checked against the same context's TextMetrics and TextExtent rather than fixed pixel
 * counts. The last test compares two contexts pixel for pixel instead.
 */
#include <gtest/gtest.h>

#include <QFontInfo>
#include <QImage>
#include <memory>
#include <vector>

#include "canvas.h"
#include "platform/gdi/gdifonts.h"

namespace {

// Far enough inside the 140 x 140 canvas that ink can fall on any side of the point without being
// cut off.
constexpr int kRef = 60;

// Escapement is in tenths of a degree, counter-clockwise: 900 makes the text run up, -900 down.
GdiFont arial(int height, int escapement = 0) { return GdiFont(GdiFontSpec{height, escapement, 0, false, "Arial"}); }

struct AlignCase {
  unsigned align;
  int escapement;
  // Where the ink may lie relative to the reference point (kRef, kRef):
  // -1 entirely before it, +1 entirely at or after it, 0 on both sides.
  int xSide, ySide;
};

class TextAlign : public testing::TestWithParam<AlignCase> {};

// Since hi is the last inked column or row, 44..59 gives -1, 60..75 gives 1 and 50..70 gives 0.
int side(int lo, int hi) {
  if (hi < kRef) return -1;
  if (lo >= kRef) return 1;
  return 0;
}

TEST_P(TextAlign, InkLiesOnTheSideTheAlignmentSays) {
  Canvas c(140, 140);
  GdiFont f = arial(16, GetParam().escapement);
  c.dc->Select(&f);
  c.dc->SetBkMode(kBkTransparent);
  c.dc->SetTextAlign(GetParam().align);
  // The H stands on the baseline and the g reaches below it, so the baseline case gets ink on both
  // sides of the reference row.
  c.dc->TextOut(kRef, kRef, "Hxg");
  GdiRect box = c.ink();
  // Stops on an inverted box, which side() would still sort into one of its three answers.
  ASSERT_LE(box.left, box.right);
  EXPECT_EQ(side(box.left, box.right), GetParam().xSide);
  EXPECT_EQ(side(box.top, box.bottom), GetParam().ySide);
}

// The alignment names edges of the text, not of the screen, so it turns with the escapement. With
// kTaBottom at 900 the text runs up and its bottom faces right, which puts the ink left of the
// point and above it: -1, -1. At -900 both signs flip.
INSTANTIATE_TEST_SUITE_P(Gdi, TextAlign,
                         testing::Values(AlignCase{kTaLeft | kTaTop, 0, 1, 1},
                                         AlignCase{kTaCenter, 0, 0, 1},
                                         AlignCase{kTaRight, 0, -1, 1},
                                         AlignCase{kTaBottom, 0, 1, -1},
                                         AlignCase{kTaBaseline, 0, 1, 0},  // the descender of g goes below
                                         AlignCase{kTaLeft, 900, 1, -1},   // text running up
                                         AlignCase{kTaLeft, -900, -1, 1},  // text running down
                                         AlignCase{kTaBottom, 900, -1, -1},
                                         AlignCase{kTaBottom, -900, 1, 1}));

TEST(GdiText, RotatedBoxHasTheExtentTurned) {
  Canvas c(140, 140);
  GdiFont f = arial(16, 900);
  c.dc->Select(&f);
  c.dc->SetBkMode(kBkOpaque);
  // Black counts as ink on the white canvas, so the background itself marks out the cell.
  c.dc->SetBkColor(0x000000);
  // The extent is measured along the text and ignores the escapement: x is the length and y the
  // cell height, hence the swapped comparisons below.
  GdiPoint ext = c.dc->TextExtent("Rotated");
  c.dc->TextOut(kRef, 120, "Rotated");
  GdiRect box = c.ink();
  // An opaque background paints the whole cell: height across, width along.
  EXPECT_NEAR(box.right - box.left + 1, ext.y, 1);
  EXPECT_NEAR(box.bottom - box.top + 1, ext.x, 1);
}

TEST(GdiText, CellHeightBecomesAscentPlusDescent) {
  Canvas c;
  for (int h : {8, 12, 16, 18, 24, 38}) {
    GdiFont f = arial(h);
    c.dc->Select(&f);
    GdiTextMetrics m = c.dc->TextMetrics();
    // A positive height asks for the whole cell, which a whole pixel size may miss by one. The sum
    // of ascent and descent gets no such slack.
    EXPECT_NEAR(m.height, h, 1) << h;
    EXPECT_EQ(m.height, m.ascent + m.descent);
    EXPECT_EQ(c.dc->TextExtent("Abc").y, m.height);
    c.dc->Select(gdiStockObject(GdiStock::NullPen));
  }
}

TEST(GdiText, FacesStandInForDejaVu) {
  Canvas c;
  const char* faces[] = {"Arial", "Arial Black", "Small Fonts", "Times New Roman"};
  const char* families[] = {"DejaVu Sans", "DejaVu Sans", "DejaVu Sans", "DejaVu Serif"};
  for (int i = 0; i < 4; ++i) {
    GdiFont f(GdiFontSpec{18, 0, 0, false, faces[i]});
    // QFontInfo reports the family really used after matching, so this needs the DejaVu fonts to
    // be installed.
    EXPECT_EQ(QFontInfo(f.qfont()).family().toStdString(), families[i]) << faces[i];
  }
  // The face name alone has to make this bold, as the weight passed is 0.
  EXPECT_TRUE(gdiFaceFor("Arial Black", 0).bold);
  EXPECT_FALSE(gdiFaceFor("Arial", 400).bold);
  // A negative height gives the glyph size itself, so -12 comes back as 12 with no conversion from
  // a cell height.
  EXPECT_EQ(gdiPixelSizeForCell(116.0, -12), 12);
}

TEST(GdiText, TextIsNotSmoothed) {
  Canvas c;
  GdiFont f = arial(18);
  c.dc->Select(&f);
  c.dc->SetBkMode(kBkTransparent);
  c.dc->TextOut(2, 2, "Smooth?");
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) {
      // Smoothing would leave greys at the glyph edges. The assertion ends the test at the first
      // one instead of reporting them all.
      ColorRef p = c.at(x, y);
      ASSERT_TRUE(p == 0 || p == 0xFFFFFF) << x << "," << y;
    }
}

struct DrawCase {
  unsigned flags;
  GdiRect rect;
};

TEST(GdiText, DrawTextCentredSingleLine) {
  // The two flag sets differ only in bit 0x10 and must place the text alike.
  for (unsigned flags : {0x25u, 0x35u}) {
    Canvas c(120, 60);
    GdiFont f = arial(14);
    c.dc->Select(&f);
    c.dc->SetBkMode(kBkTransparent);
    GdiRect r{10, 10, 110, 50};
    int h = c.dc->DrawText("Mid", r, flags);
    GdiRect box = c.ink();
    EXPECT_EQ(h, c.dc->TextMetrics().height);
    // The middle of r is (10 + 110) / 2 = 60 across and (10 + 50) / 2 = 30 down. The slack allows
    // for glyphs that do not fill their cell evenly.
    EXPECT_NEAR((box.left + box.right) / 2.0, 60, 2) << flags;
    EXPECT_NEAR((box.top + box.bottom) / 2.0, 30, 3) << flags;
  }
}

TEST(GdiText, WordBreakWrapsAndClips) {
  Canvas c(120, 120);
  GdiFont f = arial(14);
  c.dc->Select(&f);
  c.dc->SetBkMode(kBkTransparent);
  GdiRect r{10, 10, 60, 110};
  int h = c.dc->DrawText("one two three four", r, kDtWordBreak);
  int line = c.dc->TextMetrics().height;
  EXPECT_GE(h, 2 * line);
  GdiRect box = c.ink();
  EXPECT_GE(box.left, 10);
  // The right edge of r is exclusive and that of the box inclusive, so 59 is the last column
  // allowed.
  EXPECT_LT(box.right, 60);
  // Ink taller than one line shows that a second line was drawn and not just counted in h.
  EXPECT_GT(box.bottom - box.top, line);
}

TEST(GdiText, CalcRectMeasuresWithoutDrawing) {
  Canvas c(200, 100);
  GdiFont f = arial(14);
  c.dc->Select(&f);
  int line = c.dc->TextMetrics().height;
  // The zero height does not limit the measuring. The call writes the size back into r, and as top
  // is 0, bottom must equal the returned height.
  GdiRect r{0, 0, 70, 0};
  int h = c.dc->DrawText("a bubble text that wraps", r, kDtCalcRect | kDtWordBreak | kDtEditControl);
  EXPECT_EQ(c.inkCount(), 0);
  EXPECT_LE(r.right, 70);
  EXPECT_GT(r.right, 0);
  EXPECT_EQ(r.bottom, h);
  EXPECT_EQ(h % line, 0);
  EXPECT_GE(h / line, 2);
  // A word wider than the box is cut between characters in edit-control mode.
  GdiRect narrow{0, 0, 20, 0};
  c.dc->DrawText("Wiiiiiiiiiiiiide", narrow, kDtCalcRect | kDtWordBreak | kDtEditControl);
  EXPECT_LE(narrow.right, 20);
  GdiRect plain{0, 0, 20, 0};
  // Without kDtEditControl the word stays whole, and the rectangle grows past the 20 given to hold
  // it.
  c.dc->DrawText("Wiiiiiiiiiiiiide", plain, kDtCalcRect | kDtWordBreak);
  EXPECT_GT(plain.right, 20);
}

// Text on a bitmap of ours is drawn from glyphs kept with the font; on any
// other device the painter lays the text out each time. Both must give the
// same pixels, in every face, size, alignment and pixel format, for 8-bit
// characters too, and a text drawn again must still match.
TEST(GdiText, KeptGlyphsDrawTheSamePixelsAsTheText) {
  std::vector<std::unique_ptr<GdiFont>> fonts;  // outlive the contexts that select them
  for (const GdiFontSpec& spec : {GdiFontSpec{8, 0, 400, false, "Arial"}, GdiFontSpec{13, 0, 400, false, "Arial"},
                                  GdiFontSpec{16, 0, 700, false, "Arial"},
                                  GdiFontSpec{24, 0, 400, true, "Times New Roman"},
                                  GdiFontSpec{-11, 0, 400, false, "Small Fonts"}}) {
    fonts.push_back(std::make_unique<GdiFont>(spec));
  }
  // The literal is split before the C because a hex escape takes in all hex digits that follow it.
  // The text of two blanks has no ink, so only an opaque background can show there.
  const char* texts[] = {"AND", "Timer 12", "Hxg jy", "25.5 \xB0" "C", "\xB5s \xE9 \xC4 \x80", "a  b", "W", "  "};
  const unsigned aligns[] = {kTaLeft | kTaTop, kTaCenter, kTaRight, kTaBaseline, kTaBottom | kTaCenter};
  for (GdiFormat format : {GdiFormat::Rgb32, GdiFormat::Rgb555, GdiFormat::Mono}) {
    Canvas kept(160, 60, format);
    // The copy has the same size and pixel format but its own memory. It is declared before the
    // context that draws on it, so it is destroyed after it.
    QImage plainImage = kept.bitmap->image().copy();
    std::unique_ptr<GdiDC> plain(GdiDC::onDevice(&plainImage));
    // A one-bit bitmap keeps black and white only.
    const bool mono = format == GdiFormat::Mono;
    for (const auto& font : fonts) {
      // Over 3 formats, 5 alignments and 2 background modes a font draws each text 30 times per
      // side, which covers repeats as well as first use.
      for (const char* text : texts) {
        for (unsigned align : aligns) {
          for (bool opaque : {false, true}) {
            SCOPED_TRACE(testing::Message() << "format " << static_cast<int>(format) << ", " << font->spec().face
                                            << " " << font->spec().height << ", \"" << text << "\", align " << align
                                            << (opaque ? ", opaque" : ""));
            GdiBrush white(false, 0xFFFFFF);
            kept.dc->FillRect({0, 0, 160, 60}, &white);
            plain->Pixels()->fill(Qt::white);  // the painter ends first
            for (GdiDC* dc : {kept.dc.get(), plain.get()}) {
              dc->Select(font.get());
              dc->SetTextAlign(align);
              dc->SetBkMode(opaque ? kBkOpaque : kBkTransparent);
              dc->SetBkColor(mono ? 0xFFFFFF : 0x00FFFF);
              dc->SetTextColor(mono ? 0x000000 : 0x800000);
              dc->TextOut(80, 30, text);
            }
            ASSERT_TRUE(*kept.dc->Pixels() == *plain->Pixels());
          }
        }
      }
    }
  }
}

}  // namespace
