// The physical input and output glyphs, DI and DO recoloured from AI and AO,
// and the two LCD pictograms.
#include <algorithm>

#include "Graphics/drawtools.h"
#include "Graphics/globalgraphics.h"
#include "Graphics/grblktools/blk.h"
#include "Graphics/grblktools/label/channellabel.h"

namespace {

// Indexes into g_stdPalette, used for the tile's gradient and for the arrow's pen and brush alike.
constexpr int kInputColour = 5, kGreyColour = 2, kDigitalColour = 8;

// Copies within one context: source and target are both places in the atlas.
void copy(GdiDC* dc, int x, int y, int w, int h, int sx, int sy) {
  gdiBitBlt(dc, x, y, w, h, dc, sx, sy, kRopSrcCopy);
}

}  // namespace

GdiRect IO_Blk::GetSize() const {
  // The body relative to the picture's corner. The strip that finishInput or finishOutput adds
  // under the tile is left out, so this is lower than Atlas().
  return {body_.left - atlas_.left, body_.top - atlas_.top, body_.right - atlas_.left, body_.bottom - atlas_.top};
}

void IO_Blk::DrawText(GdiDC* hdc, int x, int y, const char* name, int channel) const {
  // The name goes first, because it sets its own font, colour and alignment, which the label then
  // replaces.
  Blk::DrawText(hdc, x, y, name, channel);
  // A negative channel means no label, only the name.
  if (!hdc || channel < 0) return;
  std::string label = channelLabel(channel);
  if (label.empty()) return;
  hdc->SetTextColor(0x000000);
  hdc->SetBkMode(kBkTransparent);
  hdc->Select(t_->Font(BlkFont::Label));
  hdc->SetTextAlign(kTaRight | kTaBottom);
  // With right and bottom alignment this point is the text's lower right corner, so labels of any
  // length end at the body's corner.
  hdc->TextOut(x + (body_.right - atlas_.left), y + (body_.bottom - atlas_.top), label);
  hdc->SetTextAlign(kTaLeft | kTaTop);
}

// Paints the P by P tile at the top of the cell. It must run before finishInput or finishOutput,
// which copy parts of the bevel and then replace atlas_.
void IO_Blk::drawTileAndArrow(int palette, bool shifted) {
  GdiBrush face(false, gdiButtonFaceColor());
  // The whole cell is filled, not just the tile, so the gap between the tile and the strip copied
  // under it has the face colour.
  dc()->FillRect(atlas_, &face);
  const GdiRect r{atlas_.left, atlas_.top, atlas_.left + t_->P() - 1, atlas_.top + t_->P() - 1};
  body_ = body2_ = drawBevelOut(dc(), r, t_->LineW());
  drawDiagonalGradient(dc(), body_, g_stdPalette[palette], g_stdPalette[1]);
  arrowAt(palette, shifted);
}

void IO_Blk::arrowAt(int palette, bool shifted) {
  dc()->Select(g_globalGraphics->PalettePen(palette));
  dc()->Select(g_globalGraphics->PaletteBrush(palette));
  const int len = t_->Arrows()->GetWidth(1);
  // Half of the room that arrow and label leave: body width 60, arrow 20 and label 24 give 8. It
  // is at least 1, also when the two are wider than the body.
  arrowOffset_ = std::max((body_.width() - len - t_->LabelW()) / 2, 1);
  arrowRise_ = std::max((body_.height() / 2) / 2, 1);
  // The offset is kept for ArrowOffset() even when the arrow is not shifted and starts at the
  // body's left edge. The rise is a quarter of the body height: 60 gives 15.
  t_->Arrows()->Draw(dc(), 1, body_.left + (shifted ? arrowOffset_ : 0), body_.bottom - arrowRise_);
}

// Open at the left: the top edge copied half + 1 rows under the tile and a
// sunken corner at the left under it, as the input column stacks them.
void IO_Blk::finishInput() {
  const int lw = t_->LineW(), half = t_->Half();
  const int L = atlas_.left, T = atlas_.top;
  GdiRect r{body_.left, T, L + t_->P() - 1, T + t_->P() - 1};
  // The tile's top bevel lines reappear below the gap as the top edge of the next tile. With T 0,
  // P 64, half 20 and lw 2 they land on rows 84 and 85, the last rows of the new atlas_.
  copy(dc(), r.left, r.bottom + half + 1, r.width(), lw, r.left, r.top);
  const GdiRect c = t_->Glyph(kGlyphConcave)->Atlas();
  // The concave tile's lower left corner fills the lower part of the gap; the next line puts its
  // upper left corner directly under the body.
  copy(dc(), body_.left, body_.bottom + lw + 2, lw + 1, lw + half, c.left, c.bottom - lw - half + 1);
  copy(dc(), body_.left, body_.bottom + 1, lw + 1, lw + 1, c.left, c.top);
  // Cuts off the left and top bevels and takes in the strip below. L and T were saved from the
  // plain cell, so the copies above do not depend on this change.
  atlas_ = {L + lw, T + lw, L + t_->P() - 1, T + t_->P() - 1 + half + lw};
}

// Open at the right, the mirror of the input glyph.
void IO_Blk::finishOutput() {
  const int lw = t_->LineW(), half = t_->Half();
  const int L = atlas_.left, T = atlas_.top;
  const int bottom = T + t_->P() - 1;
  copy(dc(), L, bottom + half + 1, body_.right - L, lw, L, T);
  const GdiRect c = t_->Glyph(kGlyphConcave)->Atlas();
  // The same two corners as for an input, but taken from the concave tile's right side.
  copy(dc(), body_.right - lw, body_.bottom + 1, lw + 1, lw + 1, c.right - lw, c.top);
  copy(dc(), body_.right - lw + 1, body_.bottom + lw + 2, lw, lw + half, c.right - lw + 1, c.bottom - lw - half + 1);
  // Keeps the left bevel and ends at the body, so here the right bevel is cut.
  atlas_ = {L, T + lw, body_.right, bottom + half + lw};
}

// Copies the finished source picture, bevels and lower strip included, then repaints only the body
// and the arrow. The source glyph must therefore be complete before DI or DO is built.
void IO_Blk::copyRecoloured(int source, bool output) {
  const int lw = t_->LineW(), half = t_->Half();
  const GdiRect a = t_->Glyph(source)->Atlas();
  const int L = atlas_.left, T = atlas_.top;
  const GdiRect d{L, T, L + a.width() - 1, T + a.height() - 1};
  copy(dc(), L, T, a.width() - 1, a.height() - 1, a.left, a.top);
  // The body is worked out from the picture's edges, as no bevel is drawn here to return it. An
  // input has no left bevel left and starts at L; an output starts lw further in. With d.bottom
  // 83, half 20 and lw 2 the body ends at 58.
  body_ = body2_ = {output ? L + lw : L, T, output ? d.right : d.right - lw, d.bottom - half - 2 * lw - 1};
  drawDiagonalGradient(dc(), body_, g_stdPalette[kDigitalColour], g_stdPalette[1]);
  // The gradient has wiped out the copied arrow, so it is drawn again in the new colour, unshifted
  // as in AI and AO.
  arrowAt(kDigitalColour, false);
  atlas_ = d;
}

AI_Blk::AI_Blk(const Blk& p, GrBlkToolsImpl* t) : IO_Blk(p, t) {
  drawTileAndArrow(kInputColour, false);
  finishInput();
}
// CI, FI and PIR paint the same picture; they differ from AI only in the shifted arrow.
CI_Blk::CI_Blk(const Blk& p, GrBlkToolsImpl* t) : IO_Blk(p, t) {
  drawTileAndArrow(kInputColour, true);
  finishInput();
}
FI_Blk::FI_Blk(const Blk& p, GrBlkToolsImpl* t) : IO_Blk(p, t) {
  drawTileAndArrow(kInputColour, true);
  finishInput();
}
PIR_Blk::PIR_Blk(const Blk& p, GrBlkToolsImpl* t) : IO_Blk(p, t) {
  drawTileAndArrow(kInputColour, true);
  finishInput();
}
AO_Blk::AO_Blk(const Blk& p, GrBlkToolsImpl* t) : IO_Blk(p, t) {
  drawTileAndArrow(kInputColour, false);
  finishOutput();
}
// Built as an output like AO, but with the grey palette entry.
DSP_Blk::DSP_Blk(const Blk& p, GrBlkToolsImpl* t) : IO_Blk(p, t) {
  drawTileAndArrow(kGreyColour, false);
  finishOutput();
}
DI_Blk::DI_Blk(const Blk& p, GrBlkToolsImpl* t) : IO_Blk(p, t) { copyRecoloured(1, false); }
DO_Blk::DO_Blk(const Blk& p, GrBlkToolsImpl* t) : IO_Blk(p, t) { copyRecoloured(2, true); }

// A display with its stand: an arc over a filled panel.
LCDADMIN_Blk::LCDADMIN_Blk(const Blk& p, GrBlkToolsImpl* t) : IO_Blk(p, t) {
  drawTileAndArrow(kGreyColour, false);
  const int bh = body_.height();
  // One 25th of the body height. A height of 50 gives u 2, so the panel starts 27 right of and 35
  // below the body's corner and stops 4 short of its right and bottom edges.
  const double u = bh / 25.0;
  const GdiRect q{body_.left + static_cast<int>(bh / 2 + u), body_.top + static_cast<int>(bh / 2 + 5 * u),
                  body_.right - static_cast<int>(2 * u), body_.bottom - static_cast<int>(2 * u)};
  {
    // The block ends the pen's life here, so the earlier pen is selected again before the panel is
    // filled.
    TempObject pen(dc(), gdiCreatePen(kPenSolid, static_cast<int>(std::max(3 * u, 2.0)),
                                      (g_stdPalette[kGreyColour] * 1.3).toColorRef()));
    dc()->Select(gdiStockObject(GdiStock::NullBrush));
    dc()->Ellipse(q.left + static_cast<int>(2 * u), static_cast<int>(q.top - 4.3 * u),
                  q.right - static_cast<int>(2 * u), q.bottom - static_cast<int>(2 * u));
  }
  // Filled after the ellipse to cover its lower part, which leaves only the arc above the panel.
  dc()->FillRect(q, g_globalGraphics->PaletteBrush(kGreyColour));
  finishOutput();
}

// A sun with rays.
LCDBRIGHTNESS_Blk::LCDBRIGHTNESS_Blk(const Blk& p, GrBlkToolsImpl* t) : IO_Blk(p, t) {
  drawTileAndArrow(kGreyColour, false);
  const int bh = body_.height();
  // One 28th of the body height: 56 gives u 2, iu 2 and u2 4. The whole numbers are truncated, so
  // iu is 0 for bodies lower than 28.
  const double u = bh / 28.0;
  const int iu = static_cast<int>(u), u2 = static_cast<int>(2 * u);
  GdiRect q{body_.left + static_cast<int>(bh / 2 + 2 * u), body_.top + static_cast<int>(bh / 2 + 2 * u),
            body_.right - u2, body_.bottom - u2};
  {
    TempObject pen(dc(), gdiCreatePen(kPenSolid, 1, g_stdPalette[kGreyColour].toColorRef()));
    auto seg = [&](int x0, int y0, int x1, int y1) {
      dc()->MoveTo(x0, y0);
      dc()->LineTo(x1, y1);
    };
    // The rays are drawn right through the centre: two diagonals, then a horizontal and a vertical
    // line that reach past the square.
    seg(q.left, q.top, q.right, q.bottom);
    seg(q.left, q.bottom, q.right, q.top);
    const int midY = q.top + q.height() / 2, midX = q.left + q.height() / 2;
    seg(q.right + iu, midY, q.left - u2, midY);
    seg(midX, q.top - iu, midX, q.bottom + iu);
  }
  // The disc is smaller than the square of the rays and painted over them, so only their outer
  // ends remain visible.
  q = {q.left + iu, q.top + iu, q.right - iu, q.bottom - iu};
  {
    TempObject pen(dc(), gdiCreatePen(kPenSolid, u2, g_stdPalette[3].toColorRef()));
    dc()->Select(g_globalGraphics->PaletteBrush(kGreyColour));
    dc()->Ellipse(q.left, q.top, q.right, q.bottom);
  }
  finishOutput();
}

// Returns a new glyph that the caller owns. Only the cell and text flag are taken from plain, so
// plain may be replaced afterwards. Some glyphs copy pixels of others: the concave tile must be
// painted before types 1, 2, 16, 24, 34, 35, 39 and 40; type 1 before type 3 and the input
// separator; type 2 before type 4 and the output separator.
Blk* makeIoGlyph(int type, const Blk& plain, GrBlkToolsImpl* t) {
  switch (type) {
    case kGlyphConcave: return new CONCAVE_Blk(plain, t);
    case kGlyphAnalog: return new ANALOG_Blk(plain, t);
    case kGlyphDigital: return new DIGITAL_Blk(plain, t);
    case kGlyphInputSep: return new ISEP_Blk(plain, t);
    case kGlyphOutputSep: return new OSEP_Blk(plain, t);
    case 1: return new AI_Blk(plain, t);
    case 2: return new AO_Blk(plain, t);
    case 3: return new DI_Blk(plain, t);
    case 4: return new DO_Blk(plain, t);
    case 16: return new PIR_Blk(plain, t);
    case 24: return new DSP_Blk(plain, t);
    case 34: return new CI_Blk(plain, t);
    case 35: return new FI_Blk(plain, t);
    case 39: return new LCDADMIN_Blk(plain, t);
    case 40: return new LCDBRIGHTNESS_Blk(plain, t);
    default: return nullptr;
  }
}
