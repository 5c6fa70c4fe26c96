#include "platform/gdi/gdiobjects.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPalette>
#include <sys/mman.h>

#include <algorithm>
#include <cstdlib>

namespace {

QImage::Format qtFormat(GdiFormat f) {
  switch (f) {
    case GdiFormat::Rgb555: return QImage::Format_RGB555;
    case GdiFormat::Mono: return QImage::Format_Grayscale8;
    default: return QImage::Format_RGB32;
  }
}

// The bytes a pixel takes in the image of that format.
int bytesPerPixel(GdiFormat f) {
  switch (f) {
    case GdiFormat::Rgb555: return 2;
    case GdiFormat::Mono: return 1;
    default: return 4;
  }
}

}  // namespace

uint32_t gdiPixelOf(GdiFormat f, ColorRef c) {
  switch (f) {
    case GdiFormat::Rgb555:
      return (static_cast<uint32_t>(refRed(c) >> 3) << 10) | (static_cast<uint32_t>(refGreen(c) >> 3) << 5) |
             static_cast<uint32_t>(refBlue(c) >> 3);
    case GdiFormat::Mono: return gdiMonoColor(c) ? 255u : 0u;
    default:
      return 0xFF000000u | (static_cast<uint32_t>(refRed(c)) << 16) | (static_cast<uint32_t>(refGreen(c)) << 8) |
             static_cast<uint32_t>(refBlue(c));
  }
}

ColorRef gdiColorOf(GdiFormat f, uint32_t p) {
  switch (f) {
    case GdiFormat::Rgb555: {
      // Each 5-bit field shifted left by 3, so a painted key reads back as itself.
      return rgbRef(static_cast<int>((p >> 10) & 31) << 3, static_cast<int>((p >> 5) & 31) << 3,
                    static_cast<int>(p & 31) << 3);
    }
    case GdiFormat::Mono: return p ? 0xFFFFFFu : 0u;
    default: return rgbRef(static_cast<int>((p >> 16) & 0xFF), static_cast<int>((p >> 8) & 0xFF), static_cast<int>(p & 0xFF));
  }
}

ColorRef gdiMonoColor(ColorRef c) {
  int sum = refRed(c) + refGreen(c) + refBlue(c);
  return sum >= 3 * 128 ? 0xFFFFFFu : 0u;
}

namespace {

constexpr size_t kHugePage = size_t{2} << 20;

// A surface of megabytes (a window's picture) in pages of 2 MB where the
// kernel gives them: a wire drawn down a 1920-pixel picture writes each row
// in a 4 KB page of its own, and with small pages most of those rows cost a
// page-table walk (the canvas's render is bound by them). Its rows are
// 32-bit aligned, as QImage's own.
std::unique_ptr<QImage> newImage(int width, int height, GdiFormat f) {
  const QImage::Format format = qtFormat(f);
  const qsizetype bytesPerLine = (static_cast<qsizetype>(width) * bytesPerPixel(f) + 3) / 4 * 4;
  const size_t bytes = static_cast<size_t>(bytesPerLine) * static_cast<size_t>(height);
  if (bytes < kHugePage) return std::make_unique<QImage>(width, height, format);
  // The whole allocation is advised: a range that ends inside a 2 MB page
  // leaves that last page small.
  const size_t whole = (bytes + kHugePage - 1) / kHugePage * kHugePage;
  void* pixels = std::aligned_alloc(kHugePage, whole);
  if (pixels == nullptr) return std::make_unique<QImage>(width, height, format);
  madvise(pixels, whole, MADV_HUGEPAGE);
  return std::make_unique<QImage>(static_cast<uchar*>(pixels), width, height, bytesPerLine, format,
                                  [](void* p) { std::free(p); }, pixels);
}

}  // namespace

GdiBitmap::GdiBitmap(int width, int height, GdiFormat format)
    : format_(format), image_(newImage(std::max(width, 0), std::max(height, 0), format)) {
  // GDI's new bitmaps are black (a one-bit bitmap: all 0).
  if (!image_->isNull()) image_->fill(0);
}

GdiBitmap::~GdiBitmap() { endPaint(); }

int GdiBitmap::width() const { return image_->width(); }
int GdiBitmap::height() const { return image_->height(); }

uint8_t* GdiBitmap::scanLine(int y) {
  endPaint();
  return image_->scanLine(y);
}

const uint8_t* GdiBitmap::constScanLine(int y) const { return image_->constScanLine(y); }

ColorRef GdiBitmap::pixel(int x, int y) const {
  if (x < 0 || y < 0 || x >= width() || y >= height()) return 0xFFFFFFFFu;
  const uint8_t* row = constScanLine(y);
  switch (format_) {
    case GdiFormat::Rgb555: return gdiColorOf(format_, reinterpret_cast<const uint16_t*>(row)[x]);
    case GdiFormat::Mono: return gdiColorOf(format_, row[x]);
    default: return gdiColorOf(format_, reinterpret_cast<const uint32_t*>(row)[x]);
  }
}

void GdiBitmap::setPixel(int x, int y, ColorRef c) {
  if (x < 0 || y < 0 || x >= width() || y >= height()) return;
  uint8_t* row = scanLine(y);
  uint32_t p = gdiPixelOf(format_, c);
  switch (format_) {
    case GdiFormat::Rgb555: reinterpret_cast<uint16_t*>(row)[x] = static_cast<uint16_t>(p); break;
    case GdiFormat::Mono: row[x] = static_cast<uint8_t>(p); break;
    default: reinterpret_cast<uint32_t*>(row)[x] = p; break;
  }
}

QPainter* GdiBitmap::painter() {
  if (image_->isNull()) return nullptr;
  if (!painter_) painter_ = std::make_unique<QPainter>(image_.get());
  return painter_.get();
}

void GdiBitmap::endPaint() {
  if (painter_) painter_->end();
  painter_.reset();
}

GdiPen* gdiCreatePen(int style, int width, ColorRef color) { return new GdiPen(style, width, color); }
GdiBrush* gdiCreateSolidBrush(ColorRef color) { return new GdiBrush(false, color); }
GdiFont* gdiCreateFont(const GdiFontSpec& spec) { return new GdiFont(spec); }
GdiBitmap* gdiCreateBitmap(int width, int height, GdiFormat format) { return new GdiBitmap(width, height, format); }

namespace {

struct StockObjects {
  GdiBrush white{false, 0xFFFFFF}, black{false, 0}, hollow{true, 0};
  GdiPen whitePen{kPenSolid, 1, 0xFFFFFF}, blackPen{kPenSolid, 1, 0}, nullPen{kPenNull, 1, 0};
  bool owns(const GdiObject* o) const {
    return o == &white || o == &black || o == &hollow || o == &whitePen || o == &blackPen || o == &nullPen;
  }
};

StockObjects& stock() {
  static StockObjects s;
  return s;
}

}  // namespace

void gdiDeleteObject(GdiObject* obj) {
  if (obj && !stock().owns(obj)) delete obj;
}

GdiObject* gdiStockObject(GdiStock which) {
  StockObjects& s = stock();
  switch (which) {
    case GdiStock::WhiteBrush: return &s.white;
    case GdiStock::BlackBrush: return &s.black;
    case GdiStock::NullBrush: return &s.hollow;
    case GdiStock::WhitePen: return &s.whitePen;
    case GdiStock::BlackPen: return &s.blackPen;
    case GdiStock::NullPen: return &s.nullPen;
  }
  return nullptr;
}

ColorRef gdiButtonFaceColor() {
  QColor c = QGuiApplication::palette().color(QPalette::Button);
  return rgbRef(c.red(), c.green(), c.blue());
}
