// Block transfers: the ternary raster operations over destination, source
// and the destination's brush, with an optional one-bit mask choosing the
// foreground or background operation per pixel.
#include <QImage>
#include <QPainter>
#include <algorithm>
#include <cstring>

#include "platform/gdi/gdidc.h"
#include "platform/gdi/gdisurface.h"

uint32_t gdiRop3(uint8_t code, uint32_t p, uint32_t s, uint32_t d) {
  switch (code) {  // the operations the drawing code uses, in closed form
    case 0x00: return 0;
    case 0xFF: return ~0u;
    case 0xAA: return d;
    case 0xCC: return s;
    case 0xF0: return p;
    case 0xE2: return ((p ^ d) & s) ^ d;   // DSPDxax
    case 0xE6: return s ^ (d & ~(p & s));  // SDPSanax
    default: break;
  }
  // Bit i of the code is the result for P = bit 2 of i, S = bit 1, D = bit 0.
  uint32_t out = 0;
  for (int i = 0; i < 8; ++i) {
    if (!((code >> i) & 1)) continue;
    out |= ((i & 4) ? p : ~p) & ((i & 2) ? s : ~s) & ((i & 1) ? d : ~d);
  }
  return out;
}

namespace {

constexpr uint32_t kRgbMask = 0xFFFFFF;

bool usesSource(uint8_t code) { return ((code >> 2) & 0x33) != (code & 0x33); }

struct Blt {
  GdiDC* dst;
  GdiDC* src;
  GdiBitmap* mask;
  int x, y, w, h, sx, sy, mx, my;
  uint8_t fore, back;
};

// Copies through the painter where no destination pixels can be read:
// plain source copies (masked or not) and pattern or constant fills.
bool paintBlt(const Blt& b, QPainter* p) {
  bool srcNeeded = usesSource(b.fore) || usesSource(b.back);
  if (!srcNeeded) {
    if (b.fore != b.back) return false;
    ColorRef c = b.fore == 0x00 ? 0 : b.fore == 0xFF ? 0xFFFFFF : b.dst->CurrentBrush() ? b.dst->CurrentBrush()->color : 0;
    if (b.fore != 0x00 && b.fore != 0xFF && b.fore != 0xF0) return false;
    p->fillRect(QRect(b.x, b.y, b.w, b.h), qColorOf(c));
    return true;
  }
  if (b.fore != 0xCC || (b.mask && b.back != 0xAA) || (!b.mask && b.back != 0xCC)) return false;
  QImage* s = b.src ? b.src->Pixels() : nullptr;
  if (!s) return false;
  QImage part(b.w, b.h, QImage::Format_ARGB32);
  for (int j = 0; j < b.h; ++j) {
    auto* row = reinterpret_cast<uint32_t*>(part.scanLine(j));
    for (int i = 0; i < b.w; ++i) {
      ColorRef c = b.src->GetPixel(b.sx + i, b.sy + j);
      if (b.src->Format() == GdiFormat::Mono) c = c ? b.dst->BkColor() : b.dst->TextColor();
      bool on = !b.mask || b.mask->pixel(b.mx + i, b.my + j) == 0xFFFFFF;
      row[i] = on ? (0xFF000000u | (static_cast<uint32_t>(refRed(c)) << 16) | (static_cast<uint32_t>(refGreen(c)) << 8) |
                     static_cast<uint32_t>(refBlue(c)))
                  : 0;
    }
  }
  p->drawImage(b.x, b.y, part);
  return true;
}

// The common case, a 32-bit destination with a 32-bit or one-bit source and
// a one-bit mask, row by row on the pixel words (the channel order does not
// matter to bitwise operations, as long as all three operands share it).
void rgb32Rows(const Blt& b, QImage& dimg, const QImage* simg, GdiFormat sf, const GdiRect& area) {
  const uint32_t pat = gdiPixelOf(GdiFormat::Rgb32, b.dst->CurrentBrush() && !b.dst->CurrentBrush()->hollow
                                                        ? b.dst->CurrentBrush()->color
                                                        : 0);
  const uint32_t fg = gdiPixelOf(GdiFormat::Rgb32, b.dst->TextColor());
  const uint32_t bg = gdiPixelOf(GdiFormat::Rgb32, b.dst->BkColor());
  const QImage* mimg = b.mask ? &b.mask->image() : nullptr;
  for (int yy = area.top; yy < area.bottom; ++yy) {
    int syy = b.sy + (yy - b.y), myy = b.my + (yy - b.y);
    if (simg && (syy < 0 || syy >= simg->height())) continue;
    if (mimg && (myy < 0 || myy >= mimg->height())) continue;
    auto* d = reinterpret_cast<uint32_t*>(dimg.scanLine(yy));
    const uint8_t* srow = simg ? simg->constScanLine(syy) : nullptr;
    const uint8_t* mrow = mimg ? mimg->constScanLine(myy) : nullptr;
    if (!mrow && b.fore == 0xCC && srow && sf == GdiFormat::Rgb32) {  // a plain copy: whole spans
      int x0 = std::max(area.left, b.x - b.sx), x1 = std::min(area.right, b.x - b.sx + simg->width());
      if (x1 > x0) std::memmove(d + x0, reinterpret_cast<const uint32_t*>(srow) + (b.sx + x0 - b.x),
                                static_cast<size_t>(x1 - x0) * 4);
      continue;
    }
    for (int xx = area.left; xx < area.right; ++xx) {
      int sxx = b.sx + (xx - b.x), mxx = b.mx + (xx - b.x);
      uint8_t code = b.fore;
      if (mrow) {
        if (mxx < 0 || mxx >= mimg->width()) continue;
        code = mrow[mxx] ? b.fore : b.back;
      }
      if (code == 0xAA) continue;  // the destination stays
      uint32_t sv = 0;
      if (srow) {
        if (sxx < 0 || sxx >= simg->width()) continue;
        sv = sf == GdiFormat::Mono ? (srow[sxx] ? bg : fg) : reinterpret_cast<const uint32_t*>(srow)[sxx];
      }
      d[xx] = code == 0xCC ? (sv | 0xFF000000u) : (0xFF000000u | gdiRop3(code, pat, sv, d[xx]));
    }
  }
}

bool imageBlt(Blt b, QImage& dimg) {
  GdiFormat df = b.dst->Format();
  GdiRect area{b.x, b.y, b.x + b.w, b.y + b.h};
  area = gdiIntersect(area, GdiRect{0, 0, dimg.width(), dimg.height()});
  if (b.dst->Clip()) area = gdiIntersect(area, *b.dst->Clip());
  bool needSrc = usesSource(b.fore) || usesSource(b.back);
  QImage* simg = needSrc && b.src ? b.src->Pixels() : nullptr;
  if (needSrc && !simg) return false;
  QImage copy;
  if (simg == &dimg) {  // overlapping copy within one surface
    copy = dimg.copy();
    simg = &copy;
  }
  GdiFormat sf = b.src ? b.src->Format() : GdiFormat::Rgb32;
  if (df == GdiFormat::Rgb32 && (!simg || sf != GdiFormat::Rgb555) &&
      (!b.mask || b.mask->format() == GdiFormat::Mono)) {
    rgb32Rows(b, dimg, simg, sf, area);
    return true;
  }
  ColorRef srcBk = b.src ? b.src->BkColor() : 0xFFFFFF;
  uint32_t pat = b.dst->CurrentBrush() && !b.dst->CurrentBrush()->hollow ? b.dst->CurrentBrush()->color : 0;
  uint32_t fg = b.dst->TextColor() & kRgbMask, bg = b.dst->BkColor() & kRgbMask;
  for (int yy = area.top; yy < area.bottom; ++yy) {
    int syy = b.sy + (yy - b.y), myy = b.my + (yy - b.y);
    if (simg && (syy < 0 || syy >= simg->height())) continue;
    for (int xx = area.left; xx < area.right; ++xx) {
      int sxx = b.sx + (xx - b.x);
      uint8_t code = b.fore;
      if (b.mask) {
        ColorRef m = b.mask->pixel(b.mx + (xx - b.x), myy);
        code = (m != 0 && m != 0xFFFFFFFFu) ? b.fore : b.back;
      }
      uint32_t s = 0;
      if (simg) {
        if (sxx < 0 || sxx >= simg->width()) continue;
        ColorRef sc = gdiColorOf(sf, gdiGetPixel(*simg, sf, sxx, syy));
        if (sf == GdiFormat::Mono) s = sc ? bg : fg;
        else if (df == GdiFormat::Mono) s = sc == (srcBk & kRgbMask) ? kRgbMask : 0;
        else s = sc;
      }
      uint32_t d = gdiColorOf(df, gdiGetPixel(dimg, df, xx, yy));
      uint32_t r = gdiRop3(code, pat, s, d) & kRgbMask;
      gdiPutPixel(dimg, df, xx, yy, gdiPixelOf(df, r));
    }
  }
  return true;
}

bool runBlt(Blt b) {
  if (!b.dst || b.w <= 0 || b.h <= 0) return false;
  QImage* dimg = b.dst->Pixels();
  if (dimg) {
    if (dimg->isNull()) return false;
    return imageBlt(b, *dimg);
  }
  QPainter* p = b.dst->Painter();
  return p && paintBlt(b, p);
}

}  // namespace

bool gdiBitBlt(GdiDC* dst, int x, int y, int w, int h, GdiDC* src, int sx, int sy, uint32_t rop) {
  auto code = static_cast<uint8_t>(rop >> 16);
  return runBlt(Blt{dst, src, nullptr, x, y, w, h, sx, sy, 0, 0, code, code});
}

bool gdiMaskBlt(GdiDC* dst, int x, int y, int w, int h, GdiDC* src, int sx, int sy, GdiBitmap* mask, int mx, int my,
                uint32_t rop) {
  auto fore = static_cast<uint8_t>(rop >> 16), back = static_cast<uint8_t>(rop >> 24);
  if (!mask) back = fore;
  return runBlt(Blt{dst, src, mask, x, y, w, h, sx, sy, mx, my, fore, back});
}
