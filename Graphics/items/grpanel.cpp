/*
 * Builds the shared look of the value widgets in layers: first a cushion over the whole panel,
 * then a lighter one from the strip down, then bands that square off its top corners, and the
 * outline over all. The bar rectangle and the value text are separate helpers for what changes
 * with the value.
 */
#include "Graphics/items/grpanel.h"

#include <algorithm>
#include <string>

#include "Graphics/draw/gradientframe.h"
#include "forms_src/grcolor.h"
#include "qvtoolslib/textutil.h"

namespace {

GpRectF rectF(int x, int y, int w, int h) {
  return {static_cast<float>(x), static_cast<float>(y), static_cast<float>(w), static_cast<float>(h)};
}
GpPointF pointF(int x, int y) { return {static_cast<float>(x), static_cast<float>(y)}; }

}  // namespace

void GrOutline::Make(int penWidth, int w, int h, int c) {
  color = (g_stdPalette[12] * 0.75).toArgb();
  width = static_cast<float>(penWidth);
  makeRoundRectPath(path, 0, 0, w, h, c, c);
}

void grDrawPanel(GdiDC* dc, const GrPanelSpec& s, const GrOutline& outline) {
  if (dc == nullptr) return;
  const GrColor rim = g_stdPalette[12] * 0.85;
  const GrColor white = g_stdPalette[1];
  drawGradientFrame(dc, {0, 0, s.w, s.h}, s.rx, s.ry, g_stdPalette[12] * 0.75, g_stdPalette[12]);
  drawGradientFrame(dc, {0, s.strip, s.w, s.h}, s.rx, s.ry, rim, white);
  // The body's top corners are square: white runs up to the strip.
  GpGraphics g(dc);
  const int l = s.fillLeft;
  // The gradient runs one pixel past the band, from rim to white, and the right band mirrors it.
  // The middle fill has white at both ends and so is plain white.
  g.FillRectLinear(rectF(l, s.fillTop, s.cx, s.fillHeight), pointF(l, s.fillTop), rim.toArgb(),
                   pointF(s.cx + 1, s.fillTop), white.toArgb());
  g.FillRectLinear(rectF(s.w - s.cx, s.fillTop, s.cx, s.fillHeight), pointF(s.w - s.cx - 1, 0), white.toArgb(),
                   pointF(s.w, 0), rim.toArgb());
  g.FillRectLinear(rectF(s.cx, s.fillTop, s.w - 2 * s.cx, s.whiteHeight), pointF(s.cx, 0), white.toArgb(),
                   pointF(s.w, 0), white.toArgb());
  g.DrawPath(outline.color, outline.width, outline.path);
}

GdiRect grBarFill(const GdiRect& r, int x, int y, float fraction) {
  // Written as a negated test so that NaN, which fails the comparison, also becomes 0.
  if (!(fraction > 0)) fraction = 0;
  if (fraction > 1) fraction = 1;
  GdiRect out{r.left + x, r.top + y, r.right + x, r.bottom + y};
  // With top 10, bottom 110 and fraction 0.256 the bar is 25 pixels high and the top becomes 85.
  out.top = out.bottom - static_cast<int>(static_cast<float>(out.bottom - out.top) * fraction);
  return out;
}

void grDrawValueText(GdiDC* hdc, GdiObject* font, int x, int y, const char* text, const char* unit) {
  hdc->Select(font);
  hdc->SetTextColor(g_stdPalette[5].toColorRef());
  hdc->SetBkMode(kBkTransparent);
  hdc->SetTextAlign(kTaLeft | kTaTop);
  char buf[256];
  const int n = formatToBuffer(buf, sizeof buf, "%s %s", text ? text : "", unit);
  if (n >= 0) hdc->TextOut(x, y, std::string(buf, static_cast<size_t>(n)));
}
