/*
 * Gives block glyphs their geometry, name drawing, plain tiles and separator strips. A glyph's
 * constructor paints into its cell of the shared atlas context, with positions in 32nds of
 * GetBodyRect(), and DrawText later writes the name over a copy of that picture. Pens, brushes and
 * text settings stay selected in the atlas context between glyphs, so a drawer must select what it
 * needs.
 */
#include "Graphics/grblktools/blk.h"

#include <QPolygon>
#include <QRegion>
#include <algorithm>

#include "Graphics/drawtools.h"
#include "Graphics/globalgraphics.h"
#include "qvtoolslib/textutil.h"

Blk::Blk(GrBlkToolsImpl* tools, const GdiRect& cell) : t_(tools), atlas_(cell) {}

GdiRect Blk::GetSize() const { return {0, 0, atlas_.width() - 1, atlas_.height() - 1}; }

int Blk::XAt(int k) const {
  GdiRect b = GetBodyRect();
  // Multiplying first keeps the precision: k 10 of a width of 50 gives 15, while 50 / 32 first
  // would give 10. k 32 gives left + width.
  return b.left + k * b.width() / 32;
}

int Blk::YAt(int k) const {
  GdiRect b = GetBodyRect();
  return b.top + k * b.height() / 32;
}

int Blk::ScaleX(int k) const { return k * GetBodyRect().width() / 32; }

std::vector<GdiPoint> Blk::PointsAt(std::initializer_list<int> xy) const {
  std::vector<GdiPoint> pts;
  pts.reserve(xy.size() / 2);
  // The test on it + 1 drops a last x that has no y.
  for (auto it = xy.begin(); it + 1 < xy.end(); it += 2) pts.push_back(At(*it, *(it + 1)));
  return pts;
}

void Blk::lines(std::initializer_list<int> xy) const {
  std::vector<GdiPoint> pts = PointsAt(xy);
  if (pts.empty()) return;
  GdiDC* dc = t_->AtlasDC();
  dc->MoveTo(pts[0].x, pts[0].y);
  for (size_t i = 1; i < pts.size(); ++i) dc->LineTo(pts[i].x, pts[i].y);
}

void Blk::DrawText(GdiDC* hdc, int x, int y, const char* name, int /*channel*/) const {
  // A blank name ends only this step; IO_Blk::DrawText still goes on to its channel label.
  if (!hdc || isBlankText(name)) return;
  hdc->Select(t_->Font(BlkFont::Name));
  GdiPoint ext = hdc->TextExtent(name);
  GdiRect b = GetBodyRect();
  // Centred across the body; a name wider than the body starts at x and runs out to the right.
  int dx = std::max((b.width() - ext.x) / 2, 0);
  // Centred in the upper half, above the pictogram: body height 48 and text height 12 give 12 - 6
  // = 6.
  int dy = std::max((b.height() / 2) / 2 - ext.y / 2, 0);
  hdc->SetTextColor(textFlag_ ? 0x000000 : 0xFFFFFF);
  hdc->SetTextAlign(kTaLeft | kTaTop);
  hdc->SetBkMode(kBkTransparent);
  hdc->TextOut(x + dx, y + dy, name);
}

CONCAVE_Blk::CONCAVE_Blk(const Blk& plain, GrBlkToolsImpl* tools) : Blk(plain, tools) {
  GdiBrush face(false, gdiButtonFaceColor());
  dc()->FillRect(atlas_, &face);
  body_ = drawBevelIn(dc(), atlas_, t_->LineW());
}

void TileBlk::drawTile(const GrColor& from) {
  // The bevel comes first because it returns the inner rectangle that the gradient fills and the
  // 32nds are measured in.
  body_ = drawBevelOut(dc(), atlas_, t_->LineW());
  drawDiagonalGradient(dc(), body_, from, g_stdPalette[1]);
}

void TileBlk::drawUpperRight(const GrColor& from) const {
  // The triangle as a polygon region (alternate fill), filled band by band
  // through the rectangles that make up the region.
  QPolygon tri;
  tri << QPoint(body_.left, body_.top) << QPoint(body_.right, body_.top) << QPoint(body_.right, body_.bottom);
  const QRegion region(tri, Qt::OddEvenFill);
  for (const QRect& q : region) {
    // Restores the clip after each band. Without it the clips would pile up, and the second band,
    // which shares no pixel with the first, would draw nothing.
    DCStateGuard keep(dc());
    // QRect::right() is left + width - 1, so the exclusive edges are formed from the width and
    // height.
    dc()->IntersectClip({q.left(), q.top(), q.left() + q.width(), q.top() + q.height()});
    // The gradient always spans the whole body, so the colours meet without a step between bands.
    drawDiagonalGradient(dc(), body_, from, g_stdPalette[1]);
  }
}

ANALOG_Blk::ANALOG_Blk(const Blk& plain, GrBlkToolsImpl* tools) : TileBlk(plain, tools) {
  drawTile(g_stdPalette[5]);
}

DIGITAL_Blk::DIGITAL_Blk(const Blk& plain, GrBlkToolsImpl* tools) : TileBlk(plain, tools) {
  drawTile(g_stdPalette[8]);
}

namespace {

// The lower strip of an input or output glyph: its h rows ending at the
// source's bottom row, copied to the top of the separator's cell.
GdiRect copyStrip(GrBlkToolsImpl* t, const GdiRect& cell, int source) {
  // The source glyph must already be painted, since its pixels are copied from the atlas.
  const GdiRect g = t->Glyph(source)->Atlas();
  const int h = t->Half() + 2 * t->LineW();
  GdiRect r{cell.left, cell.top, cell.left + g.width() - 1, cell.top + h};
  gdiBitBlt(t->AtlasDC(), r.left, r.top, r.width(), h, t->AtlasDC(), g.left, g.bottom - h + 1, kRopSrcCopy);
  return r;
}

}  // namespace

ISEP_Blk::ISEP_Blk(const Blk& plain, GrBlkToolsImpl* tools) : Blk(plain, tools) {
  // The cell shrinks to the strip, so Atlas() and GetSize() report the strip and not the full
  // cell.
  atlas_ = copyStrip(tools, atlas_, 1);
}

OSEP_Blk::OSEP_Blk(const Blk& plain, GrBlkToolsImpl* tools) : Blk(plain, tools) {
  atlas_ = copyStrip(tools, atlas_, 2);
}
