/*
 * Checks the glyph drawer pixel by pixel: glyph sizes, fonts, atlas contents, markers, names,
 * channel labels, the shared cache and the 32-step geometry. Most tests take tools from toolsForS
 * at a chosen cell size S, build a GrBlkToolsImpl on them, draw into the tools' memory context and
 * compare pixels with the drawer's own atlas or with a position worked out again here. The tools
 * are declared before the drawer, so they are destroyed after it. Tests that draw several cases on
 * one canvas clear it in between, because they also look at pixels next to the glyph.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "Graphics/drawtools.h"
#include "Graphics/globalgraphics.h"
#include "glyph_fixture.h"

namespace {

// Types whose picture is smaller than the cell; the square-size loop skips them and the next test
// measures them by their own rule. A type that changes between the two shapes has to move in or
// out of this set.
const std::set<int> kToolIoTypes = {1, 2, 3, 4, 16, 24, 34, 35, 39, 40};
const int kScales[] = {18, 30, 36, 45, 53, 64, 100, 128};

TEST(GlyphSizes, CellsAndLogicGlyphsAreSquaresOfS) {
  for (int s : kScales) {
    auto tools = toolsForS(s);
    ASSERT_TRUE(tools);
    GrBlkToolsImpl d(tools.get());
    EXPECT_EQ(d.GetCellWidth(), s);
    EXPECT_EQ(d.GetCellHeight(), s);
    for (int type = 1; type <= 40; ++type) {
      if (kToolIoTypes.count(type)) continue;
      EXPECT_EQ(d.GetBlkWidth(type), s) << "S " << s << " type " << type;
      EXPECT_EQ(d.GetBlkHeight(type), s) << "S " << s << " type " << type;
    }
    // Types 46 and 47 are left out because they are thin separators, measured in the next test.
    for (int type : {0, 41, 42, 43, 44, 45, 48, 49}) {
      EXPECT_EQ(d.GetBlkWidth(type), s) << type;
      EXPECT_EQ(d.GetBlkHeight(type), s) << type;
    }
    // Types just outside 0 to 49 must report a width of 0.
    EXPECT_EQ(d.GetBlkWidth(50), 0);
    EXPECT_EQ(d.GetBlkWidth(-1), 0);
  }
}

TEST(GlyphSizes, InputOutputAndSeparatorsWithTwoBevelLines) {
  // These scales give a bevel line of 2 pixels with a half of 1, which the two asserts confirm;
  // the fixed subtractions below hold for that line width.
  for (int s : {36, 40, 45, 53}) {
    auto tools = toolsForS(s);
    ASSERT_TRUE(tools);
    GrBlkToolsImpl d(tools.get());
    ASSERT_EQ(d.LineW(), 2);
    ASSERT_EQ(d.Half(), 1);
    // 4800 is three quarters of the 6400 that defines S, so S = 40 gives p of about 30 and an AI
    // glyph of about 27 by 30.
    const int p = tools->ToPixelsX(4800);
    EXPECT_EQ(d.P(), p);
    for (int type : {1, 2, 16, 24, 34, 35, 39, 40}) {  // AI and its kin
      EXPECT_EQ(d.GetBlkWidth(type), p - 3) << "S " << s << " type " << type;
      EXPECT_EQ(d.GetBlkHeight(type), p) << "S " << s << " type " << type;
    }
    // One pixel less than AI in both directions: with p = 30 this is 26 by 29.
    for (int type : {3, 4}) {  // DI, DO
      EXPECT_EQ(d.GetBlkWidth(type), p - 4) << type;
      EXPECT_EQ(d.GetBlkHeight(type), p - 1) << type;
    }
    // The separators are as wide as DI and DO, but their height is 5 at each of these scales,
    // whatever p is.
    for (int type : {46, 47}) {
      EXPECT_EQ(d.GetBlkWidth(type), p - 4) << type;
      EXPECT_EQ(d.GetBlkHeight(type), 5) << type;
    }
  }
}

// At S = 18 the text fonts switch to a face meant for tiny sizes, while the clock font keeps its
// own. The second drawer, at S = 64, shows that the name font is Arial again once there is room.
TEST(GlyphDrawer, SmallScaleFallsBackToSmallFonts) {
  auto tools = toolsForS(18);
  ASSERT_TRUE(tools);
  GrBlkToolsImpl d(tools.get());
  EXPECT_EQ(d.LineW(), 1);
  EXPECT_EQ(d.Half(), 1);
  for (BlkFont f : {BlkFont::Name, BlkFont::Label, BlkFont::Small, BlkFont::Marker})
    EXPECT_EQ(d.Font(f)->spec().face, "Small Fonts") << static_cast<int>(f);
  EXPECT_EQ(d.Font(BlkFont::Marker)->spec().height, tools->ToPixelsX(1300));
  // Both name heights checked here agree with S / 4 in whole pixels: 18 / 4 = 4 and 64 / 4 = 16.
  EXPECT_EQ(d.Font(BlkFont::Name)->spec().height, 4);
  EXPECT_EQ(d.Font(BlkFont::Clock)->spec().face, "Times New Roman");
  auto big = toolsForS(64);
  GrBlkToolsImpl e(big.get());
  EXPECT_EQ(e.Font(BlkFont::Name)->spec().face, "Arial");
  EXPECT_EQ(e.Font(BlkFont::Name)->spec().height, 16);
  EXPECT_EQ(e.Font(BlkFont::Display)->spec().face, "Arial Black");
  EXPECT_EQ(e.Font(BlkFont::Formula)->spec().height, 28);
  EXPECT_TRUE(e.Font(BlkFont::Formula)->spec().italic);
}

// Cell n of the atlas covers rows n * S to (n + 1) * S - 1. At S = 64 cell 42 starts at row 2688,
// and its scan starts at 2689 to leave out the bevel row.
TEST(GlyphDrawer, EmptyCellsStayEmpty) {
  for (int s : {18, 64}) {
    auto tools = toolsForS(s);
    GrBlkToolsImpl d(tools.get());
    GdiDC* atlas = d.AtlasDC();
    // The reference pixel belongs to cell 0, which is itself one of the cells expected to be
    // empty.
    const ColorRef blank = atlas->GetPixel(0, 0);
    // Row 42 S is the last row of the sunken tile's bevel, which the inputs
    // and outputs copy their corners from.
    for (int cell : {0, 42, 43, 44, 45})
      for (int y = cell * s + (cell == 42 ? 1 : 0); y < (cell + 1) * s; ++y)
        for (int x = 0; x < s; ++x) ASSERT_EQ(atlas->GetPixel(x, y), blank) << "cell " << cell << " " << x << "," << y;
  }
}

// Without a marker, drawing must be a plain copy of the glyph's atlas rectangle to (7, 9). The
// uneven offset makes a mix-up of x and y show.
TEST(GlyphDrawer, ModeZeroIsTheAtlasCopy) {
  auto tools = toolsForS(64, 200, 200);
  GrBlkToolsImpl d(tools.get());
  GdiDC* canvas = tools->GetMemDC();
  for (int type : {1, 3, 4, 20, 41, 46, 47, 49}) {
    tools->ClearBackground();
    d.DrawBlk(canvas, 7, 9, type, kMarkNone);
    const GdiRect r = d.Glyph(type)->Atlas();
    for (int y = 0; y < r.height(); ++y)
      for (int x = 0; x < r.width(); ++x)
        ASSERT_EQ(canvas->GetPixel(7 + x, 9 + y), d.AtlasDC()->GetPixel(r.left + x, r.top + y))
            << type << " " << x << "," << y;
    // One pixel to the right and one to the left must still be background, so the copy did not
    // spill past the glyph's width.
    EXPECT_EQ(canvas->GetPixel(7 + r.width(), 9), gdiButtonFaceColor()) << type;
    EXPECT_EQ(canvas->GetPixel(6, 9), gdiButtonFaceColor()) << type;
  }
}

struct MarkCase {
  int type, mode;
  ColorRef colour;
};

// Works out the marker rectangle independently of the drawer. For w = h = 64 and lineW = 2: m =
// max(3, 2 + 2) = 4, hw = 32 - 4 = 28 and barH = 25 - 4 = 21. Mode 1 then spans x + 32 to x + 60
// and y + 4 to y + 25, mode 2 spans x + 4 to x + 32 in the same rows, and modes 3 and 4 span x +
// 32 to x + 60 and y + 39 to y + 60. The lower markers take their bottom from w, not h.
GdiRect markerRect(int x, int y, int w, int h, int lineW, int mode) {
  const int m = std::max(lineW + 1, w / 32 + lineW), hw = w / 2 - m, barH = static_cast<int>(h * 0.4) - m;
  if (mode == 1) return {x + m + hw, y + m, x + m + 2 * hw, y + m + barH};
  if (mode == 2) return {x + m, y + m, x + m + hw, y + m + barH};
  return {x + w - m - hw, y + w - m - barH, x + w - m, y + w - m};
}

TEST(GlyphDrawer, MarkerRectanglesAndColours) {
  const ColorRef blue = rgbRef(8, 8, 128), red = rgbRef(128, 8, 8), orange = rgbRef(255, 127, 39);
  // Modes 1 to 3 take red or blue from the glyph type, while mode 4 is orange on both kinds.
  const MarkCase cases[] = {{20, 1, red},  {20, 2, red},  {20, 3, red},     {20, 4, orange}, {38, 1, red},
                            {38, 3, red},  {1, 1, blue},  {1, 2, blue},     {1, 3, blue},    {1, 4, orange},
                            {3, 3, red},   {5, 2, blue},  {14, 3, blue},    {45, 1, blue},   {48, 3, blue}};
  for (int s : {36, 64}) {
    auto tools = toolsForS(s, 200, 200);
    GrBlkToolsImpl d(tools.get());
    GdiDC* canvas = tools->GetMemDC();
    for (const MarkCase& k : cases) {
      tools->ClearBackground();
      const int x = 20, y = 30;
      d.DrawBlk(canvas, x, y, k.type, k.mode);
      const GdiRect r = d.Glyph(k.type)->Atlas();
      const GdiRect m = markerRect(x, y, r.width(), r.height(), d.LineW(), k.mode);
      SCOPED_TRACE(testing::Message() << "S " << s << " type " << k.type << " mode " << k.mode);
      // The gradient starts at pure black in the upper-left corner.
      EXPECT_EQ(canvas->GetPixel(m.left, m.top), 0x000000u);
      // The last diagonal is one gradient step short of the marker colour.
      const int oneStep = 255 / (m.width() + m.height() - 1) + 2;
      EXPECT_TRUE(near(canvas->GetPixel(m.right - 1, m.bottom - 1), k.colour, oneStep))
          << std::hex << canvas->GetPixel(m.right - 1, m.bottom - 1);
      // Just outside the marker: the glyph (or the background under it).
      const ColorRef outside = canvas->GetPixel(m.left - 1, m.top);
      // Subtracting the draw position and adding the atlas corner turns a canvas pixel into its
      // atlas pixel; this is valid only while the offset lies inside the glyph.
      const bool inGlyph = m.left - 1 - x < r.width() && m.top - y < r.height();
      EXPECT_EQ(outside, inGlyph ? d.AtlasDC()->GetPixel(r.left + m.left - 1 - x, r.top + m.top - y)
                                 : gdiButtonFaceColor());
    }
  }
}

// Modes 3 and 4 write "A"/"M" in the small font on inputs and outputs and
// "Auto"/"Man" in the marker font on the others: the same picture drawn by
// hand must match.
TEST(GlyphDrawer, AutoManualTexts) {
  struct Text {
    int type, mode;
    const char* text;
    BlkFont font;
  };
  const Text cases[] = {{1, 3, "A", BlkFont::Small},     {2, 4, "M", BlkFont::Small},
                        {20, 3, "Auto", BlkFont::Marker}, {20, 4, "Man", BlkFont::Marker},
                        {38, 4, "Man", BlkFont::Marker},  {39, 3, "A", BlkFont::Small}};
  // Two canvases of the same S: the drawer paints its marker on one, and the other receives the
  // unmarked glyph plus a marker made by hand. The same drawer serves both, so glyph and fonts are
  // identical.
  auto tools = toolsForS(64, 100, 100);
  auto other = toolsForS(64, 100, 100);
  GrBlkToolsImpl d(tools.get());
  for (const Text& k : cases) {
    tools->ClearBackground();
    other->ClearBackground();
    d.DrawBlk(tools->GetMemDC(), 5, 5, k.type, k.mode);
    GdiDC* ref = other->GetMemDC();
    d.DrawBlk(ref, 5, 5, k.type, kMarkNone);
    const GdiRect r = d.Glyph(k.type)->Atlas();
    const int w = r.width();
    const GdiRect m = markerRect(5, 5, w, r.height(), d.LineW(), k.mode);
    // Manual is orange on any type; Auto takes palette entry 8 for types 20, 38 and 39 and entry 5
    // for the rest. Type 39 is therefore red although it carries the short input and output text.
    drawDiagonalGradient(ref, m, GrColor(0, 0, 0), k.mode == 4 ? GrColor(255, 127, 39) : k.type == 20 || k.type == 38 || k.type == 39 ? g_stdPalette[8] : g_stdPalette[5]);
    ref->Select(d.Font(k.font));
    ref->SetTextColor(0);
    // An opaque background would paint a box behind the text and hide part of the gradient.
    ref->SetBkMode(kBkTransparent);
    const int hw = w / 2 - std::max(d.LineW() + 1, w / 32 + d.LineW());
    const int barH = m.height();
    // For w = h = 64 and a line width of 2, hw is 28 and barH is 21, so the text starts at (34,
    // 41) from the glyph's corner, two pixels inside the marker that starts at (32, 39).
    ref->TextOut(5 + w - hw - hw / 12, 5 + w - barH - hw / 12, k.text);
    int differ = 0;
    for (int y = 0; y < 100; ++y)
      for (int x = 0; x < 100; ++x) differ += tools->GetMemDC()->GetPixel(x, y) != ref->GetPixel(x, y);
    // The count covers the whole canvas, so a stray pixel outside the marker fails as well.
    EXPECT_EQ(differ, 0) << k.type << " mode " << k.mode << " " << k.text;
  }
}

TEST(GlyphDrawer, InputArrowsSitAtTheBodyOrMovedByTheOffset) {
  auto tools = toolsForS(64);
  GrBlkToolsImpl d(tools.get());
  const ColorRef arrow = rgbRef(8, 8, 128);
  for (int type : {1, 34, 35, 16}) {
    auto* io = static_cast<const IO_Blk*>(d.Glyph(type));
    const GdiRect b = io->Body();
    const int y = b.bottom - io->ArrowRise();
    // Type 1 has its arrow at the body's left edge; the others move it right by ArrowOffset.
    const int x0 = b.left + (type == 1 ? 0 : io->ArrowOffset());
    // The samples lie two pixels either side of x0, so the offset must exceed 2 for the left one
    // to fall inside the body.
    ASSERT_GT(io->ArrowOffset(), 2) << type;
    EXPECT_EQ(d.AtlasDC()->GetPixel(x0 + 2, y), arrow) << type;
    if (type != 1) {
      EXPECT_NE(d.AtlasDC()->GetPixel(x0 - 2, y), arrow) << type;
    }
  }
  // The digital input has its arrow at the body edge like type 1, but in red.
  EXPECT_EQ(d.AtlasDC()->GetPixel(static_cast<const IO_Blk*>(d.Glyph(3))->Body().left + 2,
                                  static_cast<const IO_Blk*>(d.Glyph(3))->Body().bottom -
                                      static_cast<const IO_Blk*>(d.Glyph(3))->ArrowRise()),
            rgbRef(128, 8, 8));
}

TEST(GlyphDrawer, TileColoursAtTheirCorners) {
  auto tools = toolsForS(64);
  GrBlkToolsImpl d(tools.get());
  GdiDC* a = d.AtlasDC();
  auto body = [&](int type) { return static_cast<const TileBlk*>(d.Glyph(type))->Body(); };
  const GdiRect an = body(kGlyphAnalog), dg = body(kGlyphDigital);
  EXPECT_EQ(a->GetPixel(an.left, an.top), rgbRef(8, 8, 128));
  EXPECT_TRUE(near(a->GetPixel(an.right - 1, an.bottom - 1), 0xFFFFFF, 8));
  EXPECT_EQ(a->GetPixel(dg.left, dg.top), rgbRef(128, 8, 8));
  // Two-colour tiles: the upper-right triangle takes the second gradient.
  for (int type : {9, 10, 12, 29}) {
    const GdiRect b = body(type);
    // The samples sit one pixel in from the upper-right and lower-left corners, on opposite sides
    // of the diagonal that divides the two gradients. Shift 0 reads red and shift 16 blue.
    const ColorRef ur = a->GetPixel(b.right - 2, b.top + 1), ll = a->GetPixel(b.left + 1, b.bottom - 2);
    SCOPED_TRACE(type);
    if (type == 9 || type == 10) {
      EXPECT_GT(channelOf(ur, 0), channelOf(ur, 16));  // red over blue
      EXPECT_GT(channelOf(ll, 16), channelOf(ll, 0));  // blue under it
    } else if (type == 12) {
      EXPECT_GT(channelOf(ur, 16), channelOf(ur, 0));
      EXPECT_GT(channelOf(ll, 0), channelOf(ll, 16));
    } else {
      EXPECT_EQ(channelOf(ur, 0), channelOf(ur, 16));  // grey
      EXPECT_GT(channelOf(ll, 16), channelOf(ll, 0));
    }
  }
}

TEST(GlyphDrawer, BlankNamesDrawNothing) {
  auto tools = toolsForS(64, 100, 100);
  GrBlkToolsImpl d(tools.get());
  GdiDC* c = tools->GetMemDC();
  // The cast gives the list's elements one common type; a bare nullptr next to string literals
  // would not compile. Separators such as commas and tabs count as blank too.
  for (const char* name : {static_cast<const char*>(nullptr), "", " ,\t\r\n"}) {
    tools->ClearBackground();
    d.DrawBlkText(c, 10, 10, 20, name, -1);
    d.DrawBlkText(c, 10, 10, 1, name, -1);
    // Sampling each third pixel both ways keeps this quick, at 34 by 34 points per name.
    for (int y = 0; y < 100; y += 3)
      for (int x = 0; x < 100; x += 3) ASSERT_EQ(c->GetPixel(x, y), gdiButtonFaceColor()) << x << "," << y;
  }
}

// White ink columns of a name drawn on black.
std::pair<int, int> inkColumns(GdiDC* c, int w, int h) {
  // Both stay -1 when no column holds ink. Only pure white counts, so blended edge pixels are
  // ignored.
  int first = -1, last = -1;
  for (int x = 0; x < w; ++x)
    for (int y = 0; y < h; ++y)
      if (c->GetPixel(x, y) == 0xFFFFFF) {
        if (first < 0) first = x;
        last = x;
        break;
      }
  return {first, last};
}

// No glyph is drawn under the names, so the white found on black is the name alone. Twelve W are
// wider than the 64-pixel cell; centring would push them left of x = 40, so they must start at 40
// and run out past 104 on the right.
TEST(GlyphDrawer, NamesCentreAndLongNamesStartAtTheLeftEdge) {
  auto tools = toolsForS(64, 300, 100);
  GrBlkToolsImpl d(tools.get());
  GdiDC* c = tools->GetMemDC();
  GdiBrush black(false, 0);
  c->FillRect({0, 0, 300, 100}, &black);
  d.DrawBlkText(c, 40, 10, 20, "WWWWWWWWWWWW", -1);
  auto [first, last] = inkColumns(c, 300, 100);
  EXPECT_GE(first, 40);
  EXPECT_LE(first, 42);
  EXPECT_GT(last, 40 + 64);
  c->FillRect({0, 0, 300, 100}, &black);
  d.DrawBlkText(c, 40, 10, 20, "II", -1);
  auto [f2, l2] = inkColumns(c, 300, 100);
  const GdiRect body = d.Glyph(20)->GetBodyRect();
  // The body at S = 64 is 58 pixels wide, which puts the expected centre at 40 + 29 = 69.
  const int centre = 40 + body.width() / 2;
  EXPECT_LE(std::abs((f2 + l2) / 2 - centre), 3) << f2 << ".." << l2;
}

TEST(GlyphDrawer, ChannelLabelsOnlyOnInputsAndOutputs) {
  auto tools = toolsForS(64, 100, 100);
  GrBlkToolsImpl d(tools.get());
  GdiDC* c = tools->GetMemDC();
  // Names are white and channel labels black, so counting black pixels tells the label apart from
  // the name.
  auto blackIn = [&](const GdiRect& r) {
    int n = 0;
    for (int y = r.top; y < r.bottom; ++y)
      for (int x = r.left; x < r.right; ++x) n += c->GetPixel(x, y) == 0;
    return n;
  };
  auto* ai = static_cast<const IO_Blk*>(d.Glyph(1));
  const GdiRect body = ai->Body(), atlas = ai->Atlas();
  // The label lies right- and bottom-aligned in the body.
  const GdiRect corner{10 + body.right - atlas.left - 20, 10 + body.bottom - atlas.top - 18,
                       10 + body.right - atlas.left, 10 + body.bottom - atlas.top};
  tools->ClearBackground();
  // Channel code 7 gives the label "8".
  d.DrawBlkText(c, 10, 10, 1, "x", 7);
  EXPECT_GT(blackIn(corner), 0);
  tools->ClearBackground();
  d.DrawBlkText(c, 10, 10, 1, "x", -1);
  EXPECT_EQ(blackIn(corner), 0);
  tools->ClearBackground();
  d.DrawBlkText(c, 10, 10, 1, "x", 200);  // beyond the tables: no label
  EXPECT_EQ(blackIn(corner), 0);
  tools->ClearBackground();
  d.DrawBlkText(c, 10, 10, 20, "x", 7);  // logic glyphs take no label
  EXPECT_EQ(blackIn({0, 0, 100, 100}), 0);
}

TEST(GlyphDrawer, CallersContextKeepsItsSelections) {
  auto tools = toolsForS(36, 100, 100);
  GdiDC* c = tools->GetMemDC();
  GdiObject* font = c->CurrentFont();
  // Identity is compared by pointer, so an equal but different font or pen would fail.
  GdiObject* pen = c->CurrentPen();
  {
    // The inner scope destroys the drawer before the checks, so they cover its destruction as well
    // as its drawing.
    GrBlkToolsImpl d(tools.get());
    d.DrawBlk(c, 0, 0, 20, kMarkManual);
    d.DrawBlkText(c, 0, 0, 1, "AI 1", 3);
  }
  EXPECT_EQ(c->CurrentFont(), font);
  EXPECT_EQ(c->CurrentPen(), pen);
}

TEST(BlkCache, OneDrawerPerUnitRebuiltOnReturn) {
  // a1 and a2 differ in window size but share a unit, and the cache goes by the unit.
  auto a1 = toolsForS(36, 200, 100), a2 = toolsForS(36, 50, 300), b = toolsForS(64);
  ASSERT_EQ(a1->GetUnit(), a2->GetUnit());
  CountedPtr<GrBlkTools> first = getBlkTools(a1.get());
  CountedPtr<GrBlkTools> shared = getBlkTools(a2.get());
  EXPECT_TRUE(first == shared);
  CountedPtr<GrBlkTools> other = getBlkTools(b.get());
  EXPECT_FALSE(other == first);
  EXPECT_EQ(other->GetCellWidth(), 64);
  // Asking for another unit in between replaced the cached drawer, so returning to the first unit
  // builds a new one. Since first and other are still held, the new drawer cannot reuse their
  // addresses and the pointer comparisons are meaningful.
  CountedPtr<GrBlkTools> third = getBlkTools(a1.get());
  EXPECT_FALSE(third == first);
  EXPECT_FALSE(third == other);
  EXPECT_EQ(third->GetCellWidth(), 36);
  EXPECT_EQ(first->GetCellWidth(), 36);  // the old drawer lives on with its holders
  EXPECT_TRUE(getBlkTools(a2.get()) == third);
}

TEST(BlkGeometry, ThirtySecondsOfTheBody) {
  auto tools = toolsForS(64);
  GrBlkToolsImpl d(tools.get());
  const Blk* and_ = d.Glyph(20);
  const GdiRect b = and_->GetBodyRect();
  // A margin of 3 on each side of cell 20 gives x from 3 to 61 and y from 1283 to 1341, so the
  // body is 58 by 58. YAt(16) is then 1283 + 16 * 58 / 32 = 1312, and ScaleX(10) is 580 / 32 = 18.
  EXPECT_EQ(b, (GdiRect{2 + 1, 20 * 64 + 3, 64 - 3, 21 * 64 - 3}));
  EXPECT_EQ(and_->XAt(0), b.left);
  EXPECT_EQ(and_->XAt(32), b.right);
  EXPECT_EQ(and_->YAt(16), b.top + 16 * b.height() / 32);
  EXPECT_EQ(and_->ScaleX(10), 10 * b.width() / 32);
  // The numbers are x, y pairs, so four of them make two points.
  auto pts = and_->PointsAt({1, 2, 31, 30});
  ASSERT_EQ(pts.size(), 2u);
  EXPECT_EQ(pts[1].x, and_->XAt(31));
  EXPECT_EQ(pts[1].y, and_->YAt(30));
  // The chip and camera measure in the whole cell.
  EXPECT_EQ(d.Glyph(32)->GetBodyRect(), (GdiRect{0, 32 * 64, 64, 33 * 64}));
  // With the full 64-pixel cell as the body, 16 thirty-seconds is 32.
  EXPECT_EQ(d.Glyph(26)->XAt(16), 32);
  // Inputs and outputs: the body relative to the picture's corner.
  auto* ai = static_cast<const IO_Blk*>(d.Glyph(1));
  const GdiRect sz = ai->GetSize();
  EXPECT_EQ(sz.left, ai->Body().left - ai->Atlas().left);
  EXPECT_EQ(sz.bottom, ai->Body().bottom - ai->Atlas().top);
  EXPECT_EQ(d.Glyph(20)->GetSize(), (GdiRect{0, 0, 63, 63}));
}

}  // namespace

namespace {

// At the smallest scales the pictograms shrink to points and short lines;
// building and drawing every glyph stays within the atlas and the canvas.
TEST(GlyphDrawer, DegenerateScalesBuildAndDraw) {
  for (int s : {1, 2, 5, 9, 12}) {
    auto tools = toolsForS(s, 60, 60);
    // toolsForS has already recorded a failure when it returns null; skipping here only avoids
    // using the null pointer.
    if (!tools) continue;
    GrBlkToolsImpl d(tools.get());
    EXPECT_EQ(d.GetCellWidth(), s);
    for (int type = 0; type < kGlyphCount; ++type)
      for (int mode = 0; mode <= 4; ++mode) {
        // Drawing at (50, 50) on a 60 by 60 canvas makes a 12-pixel cell reach 62, past the edge,
        // so clipping is exercised too.
        d.DrawBlk(tools->GetMemDC(), 50, 50, type, mode);
        // Code 1000018 has a real label, "AI1", so the label path runs on the input and output
        // types.
        d.DrawBlkText(tools->GetMemDC(), 50, 50, type, "NAME", 1000018);
      }
  }
}

}  // namespace
