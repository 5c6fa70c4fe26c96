// The shared strokes and the larger pictures of the logic glyphs: antenna,
// gates and selector, gauge, clock, chip, camera and weather.
#include <algorithm>
#include <cstring>

#include "Graphics/drawtools.h"
#include "Graphics/globalgraphics.h"
#include "Graphics/grblktools/blk_logic.h"

namespace blkpic {

namespace {

GdiObject* nullBrush() { return gdiStockObject(GdiStock::NullBrush); }
GdiPen* makeNullPen() { return gdiCreatePen(kPenNull, 0, 0); }

void seg(GdiDC* dc, int x0, int y0, int x1, int y1) {
  dc->MoveTo(x0, y0);
  dc->LineTo(x1, y1);
}

// An arrow pointing right from (x, y), len long with a head of hd.
void arrow(GdiDC* dc, int x, int y, int len, int hd) {
  // The shaft and the upper barb are one path; the lower barb starts again at the tip. From (10,
  // 20) with len 5 and hd 2 the tip is (15, 20) and the barbs end at (13, 18) and (13, 22).
  dc->MoveTo(x, y);
  dc->LineTo(x + len, y);
  dc->LineTo(x + len - hd, y - hd);
  seg(dc, x + len, y, x + len - hd, y + hd);
}

// x and y are 32nds, but side is already in pixels, so callers scale it themselves. One side for
// both axes keeps the disc round.
void ellipseAt(const Blk& b, GdiDC* dc, int x, int y, int side) {
  dc->Ellipse(b.XAt(x), b.YAt(y), b.XAt(x) + side, b.YAt(y) + side);
}

}  // namespace

void tile(TileBlk& b, Tile kind) {
  const bool red = kind == Tile::Red || kind == Tile::RedBlue;
  b.drawTile(g_stdPalette[red ? 8 : 5]);
  if (kind == Tile::BlueRed) b.drawUpperRight(g_stdPalette[8]);
  if (kind == Tile::RedBlue) b.drawUpperRight(g_stdPalette[5]);
  if (kind == Tile::BlueGrey) b.drawUpperRight(GrColor(0, 0, 0));
}

void inArrow(const Blk& b, GdiDC*) {
  b.lines({4, 24, 12, 24, 9, 21});
  b.lines({12, 24, 9, 27});
}

// The same shape as inArrow, 17 units further right: 4, 12 and 9 become 21, 29 and 26.
void outArrow(const Blk& b, GdiDC*) {
  b.lines({21, 24, 29, 24, 26, 21});
  b.lines({29, 24, 26, 27});
}

void valueBox(const Blk& b, GdiDC* dc, int x, int y, const char* text) {
  // x and y are pixels here, not 32nds. The extent depends on the selected font, so the caller
  // selects it first. A text of 40 by 12 with m = 2 gives a box of 44 by 16 with the text 2 pixels
  // inside.
  const GdiPoint ext = dc->TextExtent(text);
  const int m = b.ScaleX(2);
  dc->RoundRect(x, y, x + 2 * m + ext.x, y + ext.y + 2 * m, m, m);
  dc->TextOut(x + m, y + m, text);
}

// A fan of concentric half circles opening to the right, a mast and a dot.
void antenna(const Blk& b, GrBlkToolsImpl* t, int waves, int mast, int dot, const GrColor& c) {
  GdiDC* dc = t->AtlasDC();
  // step is at least 2, so each round narrows the box by 4 or more and the loop below ends. With e
  // = 30, r is 15 and step is 5: ellipses 30, 20 and 10 wide are drawn, and width 0 stops it.
  const int e = b.ScaleX(15), r = std::max(e / 2, 1), step = std::max(e / 6, 2);
  GdiRect q{b.XAt(waves), b.YAt(21) - r, b.XAt(waves) + 2 * r, b.YAt(21) + r};
  dc->Select(t->YellowPen());
  dc->Select(nullBrush());
  dc->IntersectClip({q.left + r, q.top, q.right, q.bottom});
  while (q.right - q.left > 4) {
    dc->Ellipse(q.left, q.top, q.right, q.bottom);
    q = {q.left + step, q.top + step, q.right - step, q.bottom - step};
  }
  // The mast and the dot are placed independently of the waves, so the clip to the right half has
  // to go before they are drawn.
  dc->SetClip(std::nullopt);
  const int x = b.XAt(mast) + b.ScaleX(1);
  {
    // The wide black line goes first and the narrower coloured one over it, which leaves a dark
    // edge on both sides of the mast.
    TempObject pen(dc, gdiCreatePen(kPenSolid, b.ScaleX(2), 0x000000));
    seg(dc, x, b.YAt(22), x, b.YAt(31));
  }
  {
    TempObject pen(dc, gdiCreatePen(kPenSolid, b.ScaleX(1), c.toColorRef()));
    seg(dc, x, b.YAt(22), x, b.YAt(31));
  }
  TempObject pen(dc, makeNullPen());
  TempObject brush(dc, gdiCreateSolidBrush(c.toColorRef()));
  ellipseAt(b, dc, dot, 18, b.ScaleX(6));
}

namespace {

// Pixel layout of a gate: u is the gap, hd and len are the arrow head and length, gx to gh the
// body, xin the start of the input arrows at rows y1 and y2, and outX, outY the start of the
// output arrow.
struct GateBox {
  int u, hd, len, gx, gy, gw, gh, H, xin, y1, y2, outX, outY;
};

GateBox gateBox(const Blk& b, GrBlkToolsImpl* t, Gate kind) {
  const GdiRect body = b.GetBodyRect();
  const int W = body.width(), nameW = t->NameW();
  GateBox g{};
  g.hd = b.ScaleX(2);
  const int y0 = b.YAt(kind == Gate::Sel ? 10 : 13);
  g.H = b.YAt(32) - y0;
  if (kind == Gate::Or) {
    g.u = b.ScaleX(1);
    g.len = b.ScaleX(5);
    // Label, two arrows and gaps are taken off the width and the body gets the rest. With W = 64,
    // nameW = 10, len = 10 and u = 2, gw is 30 and the output arrow ends at 62.
    g.gw = W - nameW - 2 * g.len - 2 * g.u;
    g.gh = g.H;
    g.gx = body.left + g.u + nameW + g.len;
    g.gy = y0;
    // The input arrows end u inside the box, because the left side of this shape curves inwards.
    g.xin = g.gx + g.u - g.len;
    g.y1 = y0 + g.H / 4;
    g.y2 = b.YAt(32) - g.H / 4;
    g.outX = g.gx + g.gw;
    g.outY = y0 + g.H / 2;
    return g;
  }
  g.u = b.ScaleX(kind == Gate::Sel ? 2 : 1);
  g.len = b.ScaleX(kind == Gate::Sel ? 7 : 5);
  g.gw = W - nameW - 2 * g.len - 3 * g.u;
  // The body takes 8/10 of the height, centred: H = 40 gives gh = 32, gy = y0 + 4, the inputs 8
  // and 24 below gy and the output 16 below it.
  g.gh = g.H * 8 / 10;
  g.xin = body.left + 2 * g.u + nameW;
  g.gx = g.xin + g.len;
  g.gy = y0 + (g.H - g.gh) / 2;
  g.y1 = g.gy + g.gh / 4;
  g.y2 = g.gy + g.gh - g.gh / 4;
  g.outX = g.gx + g.gw;
  g.outY = g.gy + g.gh / 2;
  return g;
}

void outline(GdiDC* dc, const GateBox& g, Gate kind) {
  const int gx = g.gx, gy = g.gy, gw = g.gw, gh = g.gh, H = g.H;
  if (kind == Gate::And) {
    dc->MoveTo(gx + gw / 2, gy + gh);
    dc->LineTo(gx, gy + gh);
    dc->LineTo(gx, gy);
    dc->LineTo(gx + gw / 2, gy);
    // GDI draws arcs counterclockwise by default, so bottom to top runs through the right side;
    // swapped end points would give the left half.
    dc->Arc(gx, gy, gx + gw, gy + gh, gx + gw / 2, gy + gh, gx + gw / 2, gy);
  } else if (kind == Gate::Sel) {
    const int c = std::max(gw / 4, 1);
    dc->RoundRect(gx, gy, gx + gw, gy + gh, c, c);
  } else {
    // Three cubic segments; the outline stays open on the left between a
    // fifth and a quarter of the height.
    const GdiPoint pts[10] = {{gx, gy + H / 5},          {gx + gw / 3, gy},         {gx + 2 * gw / 3, gy},
                              {gx + gw, gy + H / 2},     {gx + 2 * gw / 3, gy + H}, {gx + gw / 3, gy + H},
                              {gx, gy + 4 * H / 5},      {gx + gw / 6, gy + 2 * H / 3},
                              {gx + gw / 6, gy + H / 3}, {gx, gy + H / 4}};
    // Points 0, 3, 6 and 9 lie on the curve and the others only bend it. Point 3 is the tip, where
    // gateBox starts the output arrow.
    dc->PolyBezier(pts, 10);
  }
}

}  // namespace

void gate(const Blk& b, GrBlkToolsImpl* t, Gate kind, int palette, GdiPen* pen) {
  GdiDC* dc = t->AtlasDC();
  dc->Select(g_globalGraphics->PalettePen(palette));
  dc->Select(nullBrush());
  dc->Select(pen);
  dc->SetTextColor(g_stdPalette[palette].toColorRef());
  dc->SetBkMode(kBkTransparent);
  dc->Select(t->Font(BlkFont::Name));
  const GateBox g = gateBox(b, t, kind);
  outline(dc, g, kind);
  arrow(dc, g.xin, g.y1, g.len, g.hd);
  arrow(dc, g.xin, g.y2, g.len, g.hd);
  arrow(dc, g.outX, g.outY, g.len, g.hd);
  const int lx = g.xin - g.u - t->NameW();
  dc->TextOut(lx, g.y1 - t->NameH() / 2, "A");
  dc->TextOut(lx, g.y2 - t->NameH() / 2, "B");
}

void gauge(const Blk& b, GrBlkToolsImpl* t) {
  GdiDC* dc = t->AtlasDC();
  const GdiRect body = b.GetBodyRect();
  {
    // The guard takes the clip back at the end of the block; otherwise the instrument, left of
    // unit 25, would be cut off.
    DCStateGuard keep(dc);
    dc->IntersectClip({body.left + b.ScaleX(25), body.top, body.right, body.bottom});
    drawDiagonalGradient(dc, body, g_stdPalette[8], g_stdPalette[1]);
  }
  const int g = b.ScaleX(15), gh = b.ScaleX(18);
  const int x = body.left + (b.ScaleX(25) - g) / 2, y = body.top + b.ScaleX(30) - gh;
  dc->Select(nullBrush());
  dc->Select(t->BluePen());
  const int c = std::max(g / 4, 1);
  dc->RoundRect(x, y, x + g, y + gh, c, c);
  const int d = g * 2 / 3, e = std::max((g - d) / 2, 1);
  dc->Ellipse(x + e, y + e, x + e + d, y + e + d);
  // 0.707 is the sine and cosine of 45 degrees, so the needle points up and right and nearly
  // reaches the rim: d = 20 gives q = 7.
  const int cx = x + e + d / 2, cy = y + e + d / 2, q = static_cast<int>(d / 2 * 0.707);
  seg(dc, cx, cy, cx + q, cy - q);
}

void clock(const Blk& b, GrBlkToolsImpl* t, const char* time, const char* suffix) {
  GdiDC* dc = t->AtlasDC();
  dc->SetTextColor(0x000000);
  dc->SetBkMode(kBkTransparent);
  dc->SetBkColor(0xFFFFFF);
  // The box is sized for left-aligned texts: the alignment another glyph
  // left behind must not move them.
  dc->SetTextAlign(kTaLeft | kTaTop);
  // Both texts are measured in their own fonts first, because the filled box has to be drawn
  // before them.
  dc->Select(t->Font(BlkFont::Clock));
  const GdiPoint t1 = dc->TextExtent(time);
  dc->Select(t->Font(BlkFont::Small));
  const int w2 = dc->TextExtent(suffix).x;
  const int x = b.XAt(5), y = b.YAt(17), m = b.ScaleX(2);
  dc->Select(t->BluePen());
  dc->Select(gdiStockObject(GdiStock::WhiteBrush));
  dc->RoundRect(x, y, x + 2 * m + t1.x + w2, y + t1.y + 2 * m, m, m);
  dc->Select(t->Font(BlkFont::Clock));
  dc->TextOut(x + m, y + m, time);
  dc->Select(t->Font(BlkFont::Small));
  dc->TextOut(x + m + t1.x, y + 3 * m, suffix);
  dc->Select(t->RedPen());
}

namespace {

// Seven discs of a cloud, dy 32nds lower than the sunny cloud (negative: higher).
void cloud(const Blk& b, GdiDC* dc, int dy) {
  // The pen comes from the caller; weather selects a null pen so that the overlapping discs merge
  // without outlines.
  TempObject brush(dc, gdiCreateSolidBrush(rgbRef(150, 150, 200)));
  ellipseAt(b, dc, 4, 18 + dy, b.ScaleX(11));
  ellipseAt(b, dc, 14, 18 + dy, b.ScaleX(10));
  ellipseAt(b, dc, 21, 18 + dy, b.ScaleX(10));
  ellipseAt(b, dc, 7, 22 + dy, b.ScaleX(10));
  ellipseAt(b, dc, 14, 22 + dy, b.ScaleX(10));
  ellipseAt(b, dc, 21, 22 + dy, b.ScaleX(8));
  dc->Ellipse(b.XAt(7), b.YAt(20 + dy), b.XAt(18) + b.ScaleX(8), b.YAt(21 + dy) + b.ScaleX(8));
}

}  // namespace

void weather(const Blk& b, GrBlkToolsImpl* t, bool rain) {
  GdiDC* dc = t->AtlasDC();
  {
    TempObject pen(dc, makeNullPen());
    if (!rain) {
      TempObject brush(dc, gdiCreateSolidBrush(rgbRef(71, 71, 160)));
      ellipseAt(b, dc, 9, 11, b.ScaleX(16));
    }
    cloud(b, dc, rain ? -8 : 0);
  }
  if (!rain) return;
  TempObject pen(dc, gdiCreatePen(kPenSolid, 1, rgbRef(150, 150, 200)));
  for (int i = 0; i < 6; ++i) {
    // For i = 0 the strokes run from (10, 20) to (8, 25) and from (7, 24) to (5, 28); each further
    // i shifts them 3 units right. The cloud was raised by 8 units to make room.
    b.lines({10 + 3 * i, 20, 8 + 3 * i, 25});
    b.lines({7 + 3 * i, 24, 5 + 3 * i, 28});
  }
}

}  // namespace blkpic

namespace {

GdiRect pictureRect(const Blk& b) {
  return {b.XAt(6), b.YAt(16), b.XAt(6) + b.ScaleX(20), b.YAt(16) + b.ScaleX(10)};
}

}  // namespace

// A chip with four pins above and below, marked "RTC" in the display font.
RTC_Blk::RTC_Blk(const Blk& p, GrBlkToolsImpl* t) : TileBlk(p, t) {
  blkpic::tile(*this, blkpic::Tile::Blue);
  picture_ = pictureRect(*this);
  const GdiRect& rp = picture_;
  dc()->Select(g_globalGraphics->PaletteBrush(1));
  dc()->Select(g_globalGraphics->PalettePen(1));
  const int pin = ScaleX(2);
  for (int i = 0; i < 4; ++i) {
    // The body is drawn after the pins and hides the ends that overlap it. Multiplying one scaled
    // step by i keeps the spacing equal.
    const int xi = XAt(8) + i * ScaleX(5);
    dc()->Rectangle(xi, YAt(15), xi + pin, YAt(15) + pin);
    dc()->Rectangle(xi, rp.bottom - 1, xi + pin, rp.bottom - 1 + pin);
  }
  dc()->Select(g_globalGraphics->PalettePen(2));
  dc()->Select(g_globalGraphics->PaletteBrush(0));
  dc()->Rectangle(rp.left, rp.top, rp.right, rp.bottom);
  // The alignment stays as the glyph before left it.
  dc()->SetTextColor(g_stdPalette[3].toColorRef());
  dc()->SetBkMode(kBkTransparent);
  dc()->Select(t->Font(BlkFont::Display));
  dc()->TextOut(rp.left + ScaleX(9), rp.top + ScaleX(2), "RTC");
}

// A camera: body, lens, release button and viewfinder.
SNP_Blk::SNP_Blk(const Blk& p, GrBlkToolsImpl* t) : TileBlk(p, t) {
  blkpic::tile(*this, blkpic::Tile::Blue);
  picture_ = pictureRect(*this);
  const GdiRect& rp = picture_;
  GdiDC* d = dc();
  d->Select(g_globalGraphics->PaletteBrush(0));
  d->Select(g_globalGraphics->PalettePen(0));
  d->Rectangle(rp.left, rp.top, rp.right, rp.bottom);
  d->Select(g_globalGraphics->PalettePen(2));
  d->Ellipse(rp.left + ScaleX(5), rp.top, rp.left + ScaleX(14), rp.top + ScaleX(10));
  d->Select(g_globalGraphics->PalettePen(0));
  d->Select(g_globalGraphics->PaletteBrush(0));
  // The button has the colour of the body, so only the unit above the top edge stands out.
  d->Rectangle(rp.left + ScaleX(1), rp.top - ScaleX(1), rp.left + ScaleX(2), rp.top + ScaleX(4));
  d->Select(g_globalGraphics->PaletteBrush(1));
  d->Rectangle(rp.left + ScaleX(16), rp.top - ScaleX(1), rp.left + ScaleX(20), rp.top + ScaleX(4));
}
