// The logic glyphs whose pictograms are a few strokes: values, formulas,
// control and timing functions, text and e-mail.
#include "Graphics/grblktools/blk_logic.h"

#include <algorithm>

#include "Graphics/drawtools.h"
#include "Graphics/globalgraphics.h"

using blkpic::Tile;

namespace {

GdiPen* palettePen(int k) { return g_globalGraphics->PalettePen(k); }
GdiBrush* paletteBrush(int k) { return g_globalGraphics->PaletteBrush(k); }
// Selected before shapes that should show only their outline, as Ellipse and similar calls fill
// with the current brush.
GdiObject* nullBrush() { return gdiStockObject(GdiStock::NullBrush); }

// A value: a filled rounded square with an arrow out of it.
void valueSquare(const Blk& b, GdiDC* dc, int palette, GdiPen* pen) {
  dc->Select(palettePen(palette));
  dc->Select(paletteBrush(palette));
  // The width sets both sides, so the shape stays square in a body that is not. A body 64 wide
  // gives side 20 and corner 5; the corner is at least 1.
  const int side = b.ScaleX(10), c = std::max(side / 4, 1);
  dc->RoundRect(b.XAt(10), b.YAt(20), b.XAt(10) + side, b.YAt(20) + side, c, c);
  // outArrow is given no pen, so the arrow's pen replaces the square's outline pen just before the
  // call.
  dc->Select(pen);
  blkpic::outArrow(b, dc);
}

void formula(const Blk& b, GrBlkToolsImpl* t, int palette) {
  GdiDC* dc = t->AtlasDC();
  dc->Select(t->Font(BlkFont::Formula));
  // With centre alignment XAt(17) is the middle of the text, not its left edge.
  dc->SetTextAlign(kTaCenter | kTaTop);
  dc->SetTextColor(g_stdPalette[palette].toColorRef());
  dc->SetBkMode(kBkTransparent);
  dc->TextOut(b.XAt(17), b.YAt(14), "f(x)");
}

void polyline(const Blk& b, GdiDC* dc, std::initializer_list<int> xy) {
  std::vector<GdiPoint> pts = b.PointsAt(xy);
  // Unlike lines(), Polyline neither uses nor moves the pen position, so it can stand between
  // other strokes.
  dc->Polyline(pts.data(), static_cast<int>(pts.size()));
}

// A counter or text: an input arrow and a value box with a sample text.
void boxedValue(const Blk& b, GrBlkToolsImpl* t, GdiPen* arrowPen, const char* sample) {
  GdiDC* dc = t->AtlasDC();
  dc->Select(arrowPen);
  // Drawn before the blue pen is selected for the box, which lets the arrow differ in colour from
  // the box.
  blkpic::inArrow(b, dc);
  dc->SetTextColor(0x000000);
  dc->SetBkColor(0xFFFFFF);
  // Opaque mode paints white behind the sample's characters; the null brush below leaves the rest
  // of the box unfilled.
  dc->SetBkMode(kBkOpaque);
  dc->Select(t->Font(BlkFont::Name));
  dc->SetTextAlign(kTaLeft | kTaTop);
  dc->Select(t->BluePen());
  dc->Select(nullBrush());
  blkpic::valueBox(b, dc, b.XAt(15), b.YAt(18), sample);
}

}  // namespace

AV_Blk::AV_Blk(const Blk& p, GrBlkToolsImpl* t) : TileBlk(p, t) {
  // In each of these constructors the tile comes first: the pictogram is measured in the tile's
  // body and painted over its gradient.
  blkpic::tile(*this, Tile::Blue);
  valueSquare(*this, dc(), 5, t->BluePen());
}

DV_Blk::DV_Blk(const Blk& p, GrBlkToolsImpl* t) : TileBlk(p, t) {
  blkpic::tile(*this, Tile::Red);
  valueSquare(*this, dc(), 8, t->RedPen());
}

FX_Blk::FX_Blk(const Blk& p, GrBlkToolsImpl* t) : TileBlk(p, t) {
  blkpic::tile(*this, Tile::Blue);
  formula(*this, t, 5);
}

FXD_Blk::FXD_Blk(const Blk& p, GrBlkToolsImpl* t) : TileBlk(p, t) {
  blkpic::tile(*this, Tile::Red);
  formula(*this, t, 8);
}

PID_Blk::PID_Blk(const Blk& p, GrBlkToolsImpl* t) : TileBlk(p, t) {
  blkpic::tile(*this, Tile::Blue);
  dc()->Select(t->BluePen());
  dc()->Select(nullBrush());
  // One diameter from the width for both axes keeps the circle round. On a square body it covers
  // about 12 to 21 across and 20 to 29 down.
  const int d = ScaleX(9);
  dc()->Ellipse(XAt(12), YAt(20), XAt(12) + d, YAt(20) + d);
  blkpic::inArrow(*this, dc());
  // The output arrow: from the circle's right side to the tip at (28, 24) and back along one barb.
  // The next call starts at the tip again for the other barb.
  lines({21, 24, 28, 24, 25, 21});
  lines({28, 24, 25, 27});
  // The feedback path: it branches off the output line at x 23, goes up and back over the circle,
  // and comes down on its top at (16, 20), where the two barbs of its head meet.
  lines({23, 24, 23, 15, 16, 15, 16, 20, 19, 17});
  lines({16, 20, 13, 17});
}

PWM_Blk::PWM_Blk(const Blk& p, GrBlkToolsImpl* t) : TileBlk(p, t) {
  blkpic::tile(*this, Tile::BlueRed);
  dc()->Select(t->BluePen());
  blkpic::inArrow(*this, dc());
  dc()->Select(t->RedPen());
  // y grows downwards, so 29 is the low level and 19 the high one. The wave is high from 15 to 20
  // and again from 25, where the picture ends at 27.
  polyline(*this, dc(), {13, 29, 15, 29, 15, 19, 20, 19, 20, 29, 25, 29, 25, 19, 27, 19});
}

LVD_Blk::LVD_Blk(const Blk& p, GrBlkToolsImpl* t) : TileBlk(p, t) {
  blkpic::tile(*this, Tile::BlueRed);
  dc()->Select(t->BluePen());
  blkpic::inArrow(*this, dc());
  dc()->Select(t->RedPen());
  // One step from low to high at x 20, with no return.
  polyline(*this, dc(), {13, 29, 20, 29, 20, 19, 27, 19});
}

PUL_Blk::PUL_Blk(const Blk& p, GrBlkToolsImpl* t) : TileBlk(p, t) {
  blkpic::tile(*this, Tile::Red);
  dc()->Select(t->RedPen());
  // The red pen is already selected, so here the arrow has the colour of the pulse, unlike in PWM
  // and LVD.
  blkpic::inArrow(*this, dc());
  polyline(*this, dc(), {13, 29, 15, 29, 15, 19, 25, 19, 25, 29, 27, 29});
}

CTR_Blk::CTR_Blk(const Blk& p, GrBlkToolsImpl* t) : TileBlk(p, t) {
  blkpic::tile(*this, Tile::RedBlue);
  // The arrow is red for the digital input side, while boxedValue draws the box itself in blue.
  boxedValue(*this, t, t->RedPen(), "999");
}

SYS_Blk::SYS_Blk(const Blk& p, GrBlkToolsImpl* t) : TileBlk(p, t) {
  blkpic::tile(*this, Tile::Blue);
  dc()->Select(palettePen(5));
  dc()->Select(paletteBrush(5));
  // Heights also come from the width, to keep the proportions. A body 64 wide gives w 20, h 16 and
  // c 5.
  const int w = ScaleX(10), h = ScaleX(8), c = std::max(ScaleX(10) / 4, 1);
  dc()->RoundRect(XAt(8), YAt(15), XAt(8) + w, YAt(15) + h, c, c);
  // Half as high as the box above. On a square body the upper box ends at 23 and this one starts
  // at 24, which leaves a narrow gap.
  dc()->RoundRect(XAt(8), YAt(24), XAt(8) + w, YAt(24) + h / 2, c, c);
  dc()->Select(t->BluePen());
  blkpic::outArrow(*this, dc());
}

RAV_Blk::RAV_Blk(const Blk& p, GrBlkToolsImpl* t) : TileBlk(p, t) {
  blkpic::tile(*this, Tile::Blue);
  // RDV makes the same call with palette entry 8 on a red tile.
  blkpic::antenna(*this, t, 2, 21, 19, g_stdPalette[5]);
}

RDV_Blk::RDV_Blk(const Blk& p, GrBlkToolsImpl* t) : TileBlk(p, t) {
  blkpic::tile(*this, Tile::Red);
  blkpic::antenna(*this, t, 2, 21, 19, g_stdPalette[8]);
}

// SCAN and WDV paint identical pictures; WAV has the same antenna figures in palette entry 5 on a
// blue tile.
SCAN_Blk::SCAN_Blk(const Blk& p, GrBlkToolsImpl* t) : TileBlk(p, t) {
  blkpic::tile(*this, Tile::Red);
  blkpic::antenna(*this, t, 7, 9, 7, g_stdPalette[8]);
}

WAV_Blk::WAV_Blk(const Blk& p, GrBlkToolsImpl* t) : TileBlk(p, t) {
  blkpic::tile(*this, Tile::Blue);
  blkpic::antenna(*this, t, 7, 9, 7, g_stdPalette[5]);
}

WDV_Blk::WDV_Blk(const Blk& p, GrBlkToolsImpl* t) : TileBlk(p, t) {
  blkpic::tile(*this, Tile::Red);
  blkpic::antenna(*this, t, 7, 9, 7, g_stdPalette[8]);
}

SEL_Blk::SEL_Blk(const Blk& p, GrBlkToolsImpl* t) : TileBlk(p, t) {
  blkpic::tile(*this, Tile::Blue);
  // SELD draws the same gate shape with palette entry 8 and the red pen. AND and OR differ from
  // SELD only in the gate kind.
  blkpic::gate(*this, t, blkpic::Gate::Sel, 5, t->BluePen());
}

SELD_Blk::SELD_Blk(const Blk& p, GrBlkToolsImpl* t) : TileBlk(p, t) {
  blkpic::tile(*this, Tile::Red);
  blkpic::gate(*this, t, blkpic::Gate::Sel, 8, t->RedPen());
}

TST_Blk::TST_Blk(const Blk& p, GrBlkToolsImpl* t) : TileBlk(p, t) {
  blkpic::tile(*this, Tile::Blue);
  blkpic::gauge(*this, t);
}

AND_Blk::AND_Blk(const Blk& p, GrBlkToolsImpl* t) : TileBlk(p, t) {
  blkpic::tile(*this, Tile::Red);
  blkpic::gate(*this, t, blkpic::Gate::And, 8, t->RedPen());
}

OR_Blk::OR_Blk(const Blk& p, GrBlkToolsImpl* t) : TileBlk(p, t) {
  blkpic::tile(*this, Tile::Red);
  blkpic::gate(*this, t, blkpic::Gate::Or, 8, t->RedPen());
}

DLY_Blk::DLY_Blk(const Blk& p, GrBlkToolsImpl* t) : TileBlk(p, t) {
  blkpic::tile(*this, Tile::Red);
  dc()->Select(t->RedPen());
  // The arrow is drawn by hand and ends at x 10, which leaves room for two steps beside it.
  lines({4, 24, 10, 24, 7, 21});
  lines({10, 24, 7, 27});
  // The step before the delay, rising at x 14. The two short dashes at height 24 stand between it
  // and its delayed copy.
  polyline(*this, dc(), {9, 29, 14, 29, 14, 19, 17, 19});
  lines({16, 24, 18, 24});
  lines({21, 24, 23, 24});
  // The same step moved 11 to the right: 9, 14 and 17 become 20, 25 and 28.
  polyline(*this, dc(), {20, 29, 25, 29, 25, 19, 28, 19});
}

TBL_Blk::TBL_Blk(const Blk& p, GrBlkToolsImpl* t) : TileBlk(p, t) {
  blkpic::tile(*this, Tile::Blue);
  dc()->Select(palettePen(5));
  dc()->Select(nullBrush());
  dc()->Select(t->BluePen());
  lines({2, 19, 9, 19, 7, 21});
  lines({9, 19, 7, 17});
  // The two axes in one stroke: down from (11, 13) to the origin at (11, 29), then right to x 27.
  lines({11, 13, 11, 29, 27, 29});
  // One cubic Bezier segment takes exactly four points. The curve starts at (13, 26) and ends at
  // (27, 20); the middle two only pull it upwards and are not on it.
  std::vector<GdiPoint> curve = PointsAt({13, 26, 16, 13, 22, 14, 27, 20});
  dc()->PolyBezier(curve.data(), static_cast<int>(curve.size()));
}

CLK_Blk::CLK_Blk(const Blk& p, GrBlkToolsImpl* t) : TileBlk(p, t) {
  blkpic::tile(*this, Tile::Red);
  // SCH uses the same clock and tile, so only the time and its am or pm tell the two glyphs apart.
  blkpic::clock(*this, t, "5:30", "pm");
}

SCH_Blk::SCH_Blk(const Blk& p, GrBlkToolsImpl* t) : TileBlk(p, t) {
  blkpic::tile(*this, Tile::Red);
  blkpic::clock(*this, t, "8:00", "am");
}

WV_Blk::WV_Blk(const Blk& p, GrBlkToolsImpl* t) : TileBlk(p, t) {
  blkpic::tile(*this, Tile::Blue);
  blkpic::weather(*this, t, false);
}

WFV_Blk::WFV_Blk(const Blk& p, GrBlkToolsImpl* t) : TileBlk(p, t) {
  blkpic::tile(*this, Tile::Blue);
  // The flag is the only difference from WV.
  blkpic::weather(*this, t, true);
}

TXT_Blk::TXT_Blk(const Blk& p, GrBlkToolsImpl* t) : TileBlk(p, t) {
  blkpic::tile(*this, Tile::BlueGrey);
  // The same box as the counter's, but with the blue arrow pen and letters as the sample.
  boxedValue(*this, t, t->BluePen(), "abc");
}

// The "@" keeps its 24-pixel font at every scale.
EM_Blk::EM_Blk(const Blk& p, GrBlkToolsImpl* t) : TileBlk(p, t) {
  blkpic::tile(*this, Tile::Blue);
  // This must be a named variable: an unnamed one would be destroyed at the end of the statement,
  // and its font deselected and deleted before TextOut. As it stands, the font lives until the
  // constructor ends.
  TempObject font(dc(), createFont("Times New Roman", 24, true, true, 0));
  dc()->SetTextAlign(kTaCenter | kTaTop);
  dc()->SetTextColor(g_stdPalette[5].toColorRef());
  dc()->SetBkMode(kBkTransparent);
  dc()->TextOut(XAt(17), YAt(13), "@");
}

// The counterpart of makeIoGlyph, with the same ownership: the caller gets a new glyph. Types 16,
// 24, 34, 35, 39 and 40 lie within or next to this range but are built there, so they give null
// here. A type added to one switch should not appear in the other.
Blk* makeLogicGlyph(int type, const Blk& plain, GrBlkToolsImpl* t) {
  switch (type) {
    case 5: return new AV_Blk(plain, t);
    case 6: return new DV_Blk(plain, t);
    case 7: return new FX_Blk(plain, t);
    case 8: return new PID_Blk(plain, t);
    case 9: return new PWM_Blk(plain, t);
    case 10: return new LVD_Blk(plain, t);
    case 11: return new PUL_Blk(plain, t);
    case 12: return new CTR_Blk(plain, t);
    case 13: return new SYS_Blk(plain, t);
    case 14: return new RAV_Blk(plain, t);
    case 15: return new RDV_Blk(plain, t);
    case 17: return new SEL_Blk(plain, t);
    case 18: return new SELD_Blk(plain, t);
    case 19: return new TST_Blk(plain, t);
    case 20: return new AND_Blk(plain, t);
    case 21: return new OR_Blk(plain, t);
    case 22: return new DLY_Blk(plain, t);
    case 23: return new TBL_Blk(plain, t);
    case 25: return new CLK_Blk(plain, t);
    case 26: return new SNP_Blk(plain, t);
    case 27: return new WV_Blk(plain, t);
    case 28: return new WFV_Blk(plain, t);
    case 29: return new TXT_Blk(plain, t);
    case 30: return new SCAN_Blk(plain, t);
    case 31: return new FXD_Blk(plain, t);
    case 32: return new RTC_Blk(plain, t);
    case 33: return new SCH_Blk(plain, t);
    case 36: return new WAV_Blk(plain, t);
    case 37: return new WDV_Blk(plain, t);
    case 38: return new EM_Blk(plain, t);
    default: return nullptr;
  }
}
