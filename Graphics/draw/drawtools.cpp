/*
 * Creates fonts and paints bevel edges and diagonal gradients on a DC. The two bevel functions
 * draw nested lines with the shared pens of g_globalGraphics and return the rectangle left inside,
 * which they compute even for a null DC. The gradient works out one colour per diagonal and writes
 * pixels directly, going through a temporary bitmap when the DC has no pixels of its own.
 */
#include "Graphics/drawtools.h"

#include <QImage>
#include <algorithm>
#include <vector>

#include "Graphics/globalgraphics.h"
#include "Graphics/gdihandles.h"
#include "qvtoolslib/textutil.h"

namespace {

constexpr int kFaceSize = 32;
constexpr int kWeightBold = 700;

void line(GdiDC* dc, int x0, int y0, int x1, int y1) {
  dc->MoveTo(x0, y0);
  dc->LineTo(x1, y1);
}

// The top and left lines of bevel step i.
void topLeft(GdiDC* dc, const GdiRect& r, int i) {
  line(dc, r.left + i, r.top + i, r.left + i, r.bottom - i);
  line(dc, r.left + i, r.top + i, r.right - i, r.top + i);
}

// The bottom and right lines of bevel step i.
void bottomRight(GdiDC* dc, const GdiRect& r, int i) {
  // GDI's LineTo leaves out its end point, so running to left + i - 1 still paints the pixel at
  // left + i.
  line(dc, r.right - i, r.bottom - i, r.left + i - 1, r.bottom - i);
  line(dc, r.right - i, r.bottom - i, r.right - i, r.top + i - 1);
}

// The division truncates toward zero, so repeated adding cannot pass the target: 0 to 100 in 7
// steps gives 14, and the last diagonal has 84.
GrColor step(const GrColor& from, const GrColor& to, int steps) {
  GrColor d;
  d.r = static_cast<int32_t>((static_cast<int64_t>(to.r) - from.r) / steps);
  d.g = static_cast<int32_t>((static_cast<int64_t>(to.g) - from.g) / steps);
  d.b = static_cast<int32_t>((static_cast<int64_t>(to.b) - from.b) / steps);
  return d;
}

}  // namespace

GdiFont* createFont(const char* face, int height, bool bold, bool italic, int escapement) {
  char name[kFaceSize];
  copyString(name, face ? face : "", kFaceSize);
  GdiFontSpec spec;
  spec.height = height;
  spec.escapement = escapement;
  spec.weight = bold ? kWeightBold : 0;
  spec.italic = italic;
  spec.face = name;
  return gdiCreateFont(spec);
}

GdiRect drawBevelOut(GdiDC* dc, const GdiRect& r, int n) {
  if (dc) {
    for (int i = 0; i < n; ++i) {
      dc->Select(g_globalGraphics->LightPen(i, n));
      topLeft(dc, r, i);
    }
    // One dark line more than light ones, so even n = 0 draws a line at the bottom and right.
    for (int i = 0; i <= n; ++i) {
      dc->Select(g_globalGraphics->DarkPen(i));
      bottomRight(dc, r, i);
    }
  }
  return {r.left + n, r.top + n, r.right - n, r.bottom - n};
}

GdiRect drawBevelIn(GdiDC* dc, const GdiRect& r, int n) {
  if (dc) {
    for (int i = 0; i <= n; ++i) {
      // Counting down reverses the shades of drawBevelOut: the darkest line is now the innermost.
      dc->Select(g_globalGraphics->DarkPen(n - i));
      topLeft(dc, r, i);
    }
    for (int i = 0; i < n; ++i) {
      dc->Select(g_globalGraphics->LightPen(n - i - 1, n));
      bottomRight(dc, r, i);
    }
  }
  // The extra 1 at left and top makes room for the n + 1 dark lines; n = 2 turns 0, 0, 100, 50
  // into 3, 3, 98, 48.
  return {r.left + n + 1, r.top + n + 1, r.right - n, r.bottom - n};
}

void drawDiagonalGradient(GdiDC* dc, const GdiRect& r, const GrColor& from, const GrColor& to) {
  const int w = r.right - r.left, h = r.bottom - r.top;
  // A 3 x 2 area has 4 diagonals, and its last pixel lies on number 2 + 1 = 3.
  const int steps = w + h - 1;
  if (!dc || steps < 1 || w < 1 || h < 1) return;
  // Diagonal d has colour from + d * delta: one colour per diagonal, then
  // the rows are written straight into the pixels.
  GrColor delta = step(from, to, steps);
  std::vector<ColorRef> diag(static_cast<size_t>(steps));
  GrColor c = from;
  for (int d = 0; d < steps; ++d) {
    diag[static_cast<size_t>(d)] = c.toColorRef();
    c = c + delta;
  }
  GdiBitmap* target = nullptr;
  GdiDC* into = dc;
  GdiRect area = r;
  QImage* img = dc->Pixels();
  std::unique_ptr<GdiDC> scratchDC;
  if (!img) {  // a painter's page: draw into a bitmap, then copy it over
    target = gdiCreateBitmap(w, h, GdiFormat::Rgb32);
    scratchDC.reset(GdiDC::createMemoryDC(dc));
    scratchDC->Select(target);
    into = scratchDC.get();
    img = into->Pixels();
    area = {0, 0, w, h};
  }
  GdiRect clip{0, 0, img->width(), img->height()};
  if (into->Clip()) {
    const GdiRect& k = *into->Clip();
    clip = {std::max(clip.left, k.left), std::max(clip.top, k.top), std::min(clip.right, k.right),
            std::min(clip.bottom, k.bottom)};
  }
  const GdiFormat f = into->Format();
  std::vector<uint32_t> px(diag.size());
  for (size_t i = 0; i < diag.size(); ++i) px[i] = gdiPixelOf(f, diag[i]);
  for (int y = std::max(area.top, clip.top); y < std::min(area.bottom, clip.bottom); ++y) {
    uint8_t* row = img->scanLine(y);
    int x0 = std::max(area.left, clip.left), x1 = std::min(area.right, clip.right);
    for (int x = x0; x < x1; ++x) {
      // The diagonal counts from the area's corner, not the clip's, so a partial repaint shows the
      // same colours.
      uint32_t p = px[static_cast<size_t>((x - area.left) + (y - area.top))];
      switch (f) {
        case GdiFormat::Rgb555: reinterpret_cast<uint16_t*>(row)[x] = static_cast<uint16_t>(p); break;
        case GdiFormat::Mono: row[x] = static_cast<uint8_t>(p); break;
        default: reinterpret_cast<uint32_t*>(row)[x] = p; break;
      }
    }
  }
  if (target) {
    gdiBitBlt(dc, r.left, r.top, w, h, into, 0, 0, kRopSrcCopy);
    // The scratch DC must let go of the bitmap before that is deleted.
    scratchDC.reset();
    gdiDeleteObject(target);
  }
}
