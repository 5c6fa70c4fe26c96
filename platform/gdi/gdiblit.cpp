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
struct Rows32 {
  const Blt& b;
  const QImage* simg;
  const QImage* mimg;
  bool monoSrc;
  uint32_t pat, fg, bg;

  template <class Op>
  void span(uint32_t* d, const uint8_t* srow, const uint8_t* mrow, int x0, int x1, Op op) const {
    const int ds = b.sx - b.x, dm = b.mx - b.x;
    for (int x = x0; x < x1; ++x) {
      uint32_t sv = 0;
      if (srow) sv = monoSrc ? (srow[x + ds] ? bg : fg) : reinterpret_cast<const uint32_t*>(srow)[x + ds];
      uint8_t code = !mrow || mrow[x + dm] ? b.fore : b.back;
      d[x] = op(code, sv, d[x]);
    }
  }
};

// DSPDxax of a one-bit source whose unset pixels stand for black: the brush
// where the source is set (through the background colour's bits), the
// destination unchanged elsewhere. Source pixel of x: src[x + ds].
void patternWhereSet(uint32_t* d, const uint8_t* src, int ds, int x0, int x1, uint32_t pat, uint32_t bg) {
  // ((pat ^ d) & bg) ^ d: the pattern's bits where bg has them, d's elsewhere.
  const uint32_t put = 0xFF000000u | (pat & bg), keep = ~bg;
  int x = x0;
  for (; x + 8 <= x1; x += 8) {  // eight at a time: skipped when all unset, else without branches
    uint64_t eight;
    std::memcpy(&eight, src + (x + ds), 8);
    if (eight == 0) continue;
    if (eight == ~uint64_t{0}) {  // mask bytes are 0 or 255
      for (int i = 0; i < 8; ++i) d[x + i] = put | (d[x + i] & keep);
      continue;
    }
    for (int i = 0; i < 8; ++i) {
      const uint32_t set = 0u - (src[x + ds + i] != 0), dv = d[x + i];
      d[x + i] = (dv & ~set) | ((put | (dv & keep)) & set);
    }
  }
  for (; x < x1; ++x) {
    if (src[x + ds]) d[x] = put | (d[x] & keep);
  }
}

void rgb32Rows(const Blt& b, QImage& dimg, const QImage* simg, GdiFormat sf, GdiRect area) {
  const QImage* mimg = b.mask ? &b.mask->image() : nullptr;
  // Only where source and mask have pixels.
  if (simg) {
    area.left = std::max(area.left, b.x - b.sx);
    area.right = std::min(area.right, b.x - b.sx + simg->width());
    area.top = std::max(area.top, b.y - b.sy);
    area.bottom = std::min(area.bottom, b.y - b.sy + simg->height());
  }
  if (mimg) {
    area.left = std::max(area.left, b.x - b.mx);
    area.right = std::min(area.right, b.x - b.mx + mimg->width());
    area.top = std::max(area.top, b.y - b.my);
    area.bottom = std::min(area.bottom, b.y - b.my + mimg->height());
  }
  if (area.right <= area.left) return;
  const GdiBrush* brush = b.dst->CurrentBrush();
  Rows32 rows{b,
              simg,
              mimg,
              sf == GdiFormat::Mono,
              gdiPixelOf(GdiFormat::Rgb32, brush && !brush->hollow ? brush->color : 0),
              gdiPixelOf(GdiFormat::Rgb32, b.dst->TextColor()),
              gdiPixelOf(GdiFormat::Rgb32, b.dst->BkColor())};
  const uint32_t pat = rows.pat;
  for (int yy = area.top; yy < area.bottom; ++yy) {
    auto* d = reinterpret_cast<uint32_t*>(dimg.scanLine(yy));
    const uint8_t* srow = simg ? simg->constScanLine(b.sy + (yy - b.y)) : nullptr;
    const uint8_t* mrow = mimg ? mimg->constScanLine(b.my + (yy - b.y)) : nullptr;
    if (!mrow && b.fore == 0xCC && srow && !rows.monoSrc) {  // a plain copy: whole spans
      std::memmove(d + area.left, reinterpret_cast<const uint32_t*>(srow) + (b.sx + area.left - b.x),
                   static_cast<size_t>(area.right - area.left) * 4);
    } else if (b.fore == 0xCC && b.back == 0xAA) {  // the masked copy of widgets
      rows.span(d, srow, mrow, area.left, area.right,
                [](uint8_t code, uint32_t sv, uint32_t dv) { return code == 0xCC ? (sv | 0xFF000000u) : dv; });
    } else if (b.fore == 0xE2 && b.back == 0xE2 && srow && !mrow && rows.monoSrc && (rows.fg & kRgbMask) == 0) {
      // A curve mask over black: unset mask pixels leave the destination as
      // it is, and masks are mostly unset, so empty stretches are skipped.
      patternWhereSet(d, srow, b.sx - b.x, area.left, area.right, pat, rows.bg);
    } else if (b.fore == 0xE2 && b.back == 0xE2) {  // curve masks
      rows.span(d, srow, mrow, area.left, area.right,
                [pat](uint8_t, uint32_t sv, uint32_t dv) { return 0xFF000000u | (((pat ^ dv) & sv) ^ dv); });
    } else {
      rows.span(d, srow, mrow, area.left, area.right,
                [pat](uint8_t code, uint32_t sv, uint32_t dv) { return 0xFF000000u | gdiRop3(code, pat, sv, dv); });
    }
  }
}

bool imageBlt(Blt b, QImage& dimg) {
  GdiFormat df = b.dst->Format();
  GdiRect area{b.x, b.y, b.x + b.w, b.y + b.h};
  area = gdiIntersect(area, GdiRect{0, 0, dimg.width(), dimg.height()});
  if (b.dst->Clip()) area = gdiIntersect(area, *b.dst->Clip());
  bool needSrc = usesSource(b.fore) || usesSource(b.back);
  if (!needSrc && !b.mask && (b.fore == 0x00 || b.fore == 0xFF || b.fore == 0xF0)) {  // a plain fill, row by row
    const GdiBrush* brush = b.dst->CurrentBrush();
    const ColorRef c = b.fore == 0x00 ? 0 : b.fore == 0xFF ? 0xFFFFFF : brush && !brush->hollow ? brush->color : 0;
    gdiFillImage(dimg, df, area, c & kRgbMask);
    return true;
  }
  QImage* simg = needSrc && b.src ? b.src->Pixels() : nullptr;
  if (needSrc && !simg) return false;
  QImage copy;
  if (simg == &dimg) {  // a copy within one surface: only the source rectangle, which may overlap
    const QRect from = QRect(b.sx, b.sy, b.w, b.h) & dimg.rect();
    copy = dimg.copy(from);
    simg = &copy;
    b.sx -= from.left();
    b.sy -= from.top();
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
