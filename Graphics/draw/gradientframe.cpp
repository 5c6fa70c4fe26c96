/*
 * Paints the cushion frame as nine fills and builds the rounded outline path. The frame's bands
 * and corner pies shade between the same two colours, so they meet the solid middle without a
 * visible edge. Positions are worked out in whole pixels and turned into floats only when handed
 * to the drawing calls.
 */
#include "Graphics/draw/gradientframe.h"

#include <algorithm>
#include <atomic>

namespace {

std::atomic<bool> g_started{false};

GpRectF rectF(int x, int y, int w, int h) {
  return {static_cast<float>(x), static_cast<float>(y), static_cast<float>(w), static_cast<float>(h)};
}
GpPointF pointF(int x, int y) { return {static_cast<float>(x), static_cast<float>(y)}; }

}  // namespace

void startGdiplus() { g_started.store(true); }
bool gdiplusStarted() { return g_started.load(); }

void drawGradientFrame(GdiDC* dc, const GdiRect& rect, int rx, int ry, const GrColor& outer, const GrColor& inner) {
  startGdiplus();
  GpGraphics g(dc);
  const int x = rect.left, y = rect.top;
  const int W = rect.right - rect.left, H = rect.bottom - rect.top;
  // A 100 x 60 frame with rx 10 and ry 8 leaves a middle of 80 x 44.
  const int iw = W - 2 * rx, ih = H - 2 * ry;
  const Argb o = outer.toArgb(), in = inner.toArgb();
  g.FillRectLinear(rectF(x + 1, y + ry, rx, H - 2 * ry), pointF(x + 1, y), o, pointF(x + rx + 1, y), in);
  // Colours are swapped against the left band, so inner again faces the middle.
  g.FillRectLinear(rectF(x + rx + iw, y + ry, rx, H - 2 * ry), pointF(x + rx + iw - 1, y), in,
                   pointF(x + 2 * rx + iw, y), o);
  g.FillRectLinear(rectF(x + rx, y, W - 2 * rx, ry), pointF(x, y), o, pointF(x, y + ry), in);
  g.FillRectLinear(rectF(x + rx, y + ih + ry, W - 2 * rx, ry), pointF(x, y + ih + ry - 1), in,
                   pointF(x, y + ih + 2 * ry), o);
  g.FillRectLinear(rectF(x + rx, y + ry, iw, ih), pointF(x + rx, y + ry), in, pointF(x + W - rx, y + H - ry), in);
  // The corners: pies of the 2rx x 2ry box, centre colour inner, rim outer.
  g.FillPieGradient(rectF(x, y, 2 * rx, 2 * ry), 180, 90, pointF(x + rx, y + ry), in, o);
  // Angles run clockwise from the positive x axis: a start of 270 is the top right quarter, 0 the
  // bottom right and 90 the bottom left.
  g.FillPieGradient(rectF(x + iw, y, 2 * rx, 2 * ry), 270, 90, pointF(x + iw + rx, y + ry), in, o);
  g.FillPieGradient(rectF(x + iw, y + ih, 2 * rx, 2 * ry), 0, 90, pointF(x + iw + rx - 1, y + ih + ry - 1), in, o);
  g.FillPieGradient(rectF(x, y + ih, 2 * rx, 2 * ry), 90, 90, pointF(x + rx + 1, y + ih + ry - 1), in, o);
}

void makeRoundRectPath(GpPath& path, int x, int y, int w, int h, int cw, int ch) {
  cw = std::min(cw, w);
  ch = std::min(ch, h);
  int bx = x, by = y, bw = cw, bh = ch;
  path.Reset();
  path.AddArc(rectF(bx, by, bw, bh), 180, 90);
  // A corner box of exactly 20 grows by a pixel and the span shrinks by one
  // for the three remaining arcs.
  if (cw == 20) {
    ++bw;
    --w;
  }
  if (ch == 20) {
    ++bh;
    --h;
  }
  // With w = 100, a box of 16 moves by 83 and one of 20, now 21 wide, by 99 - 20 - 1 = 78; both
  // end at x + 99.
  bx += w - cw - 1;
  path.AddArc(rectF(bx, by, bw, bh), 270, 90);
  by += h - ch - 1;
  path.AddArc(rectF(bx, by, bw, bh), 0, 90);
  bx -= w - cw - 1;
  path.AddArc(rectF(bx, by, bw, bh), 90, 90);
  // AddArc joins each arc to the one before with a straight line; closing adds the left side.
  path.CloseFigure();
}
