/*
 * Turns forms colour numbers, font requests and button pictures into Qt objects. Colours and
 * brushes share one table with red in the low byte, which colorOfRef unpacks. Fonts are scaled by
 * the resolution of the device passed in, while recolouring changes the caller's image in place.
 */
#include "forms_src/formgdi.h"

#include <QApplication>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QPaintDevice>
#include <QPalette>
#include <QWidget>
#include <cmath>
#include <memory>

namespace {
constexpr uint32_t kFormColors[7] = {0, 0x000000, 0xFFFFFF, 0x0000FF, 0x00FF00, 0xFF0000, 0x00E0E0};
}

uint32_t getFormColor(int number) { return number > 0 && number < 7 ? kFormColors[number] : 0; }

QColor colorOfRef(uint32_t c) {
  return QColor(static_cast<int>(c & 0xFF), static_cast<int>((c >> 8) & 0xFF), static_cast<int>((c >> 16) & 0xFF));
}

const QBrush* getFormBrush(int number) {
  // Each brush is made on first request and stays owned by this array, so callers must not delete
  // it.
  static std::unique_ptr<QBrush> brushes[7];
  if (number <= 0 || number >= 7) return nullptr;
  if (!brushes[number]) brushes[number] = std::make_unique<QBrush>(colorOfRef(kFormColors[number]));
  return brushes[number].get();
}

namespace {

// The size a height of 0 asks for: that of the font a control inherits
// there (a form's dialog font), else the application's.
int defaultPixelSize(const QPaintDevice* device) {
  QFont base = QApplication::font();
  if (const auto* w = dynamic_cast<const QWidget*>(device)) {
    // The parent's font is read, so a font already set on the control itself does not influence
    // the default.
    base = w->parentWidget() != nullptr ? w->parentWidget()->font() : w->font();
  }
  return QFontInfo(base).pixelSize();
}

}  // namespace

// At 96 dpi a height of 90 gives y = 120 and so 12 pixels; a width of 45 gives x = 60 and a
// stretch of 50. Signs are ignored, and a width given with height 0 has no effect because y is
// then 0.
QFont createItemFont(const QPaintDevice* device, const char* face, int height, int width, int style,
                     bool logical) {
  double dpiX = 96, dpiY = 96;
  if (device != nullptr) {
    dpiX = logical ? device->logicalDpiX() : device->physicalDpiX();
    dpiY = logical ? device->logicalDpiY() : device->physicalDpiY();
  }
  int x = static_cast<int>(width * dpiX / 72);
  int y = static_cast<int>(height * dpiY / 72);
  QFont f(QString::fromLatin1(face ? face : ""));
  int pixels = height == 0 ? defaultPixelSize(device) : static_cast<int>(std::lround(std::abs(y) / 10.0));
  f.setPixelSize(pixels > 0 ? pixels : 1);
  if (style & kFontBold) f.setWeight(QFont::Bold);
  f.setItalic((style & kFontItalic) != 0);
  f.setUnderline((style & kFontUnderline) != 0);
  f.setStrikeOut((style & kFontStrikeOut) != 0);
  if (width != 0 && y != 0) {
    // The wanted average width is |x| / |y| of the font's own average width.
    int stretch = static_cast<int>(std::lround(100.0 * std::abs(x) / std::abs(y)));
    f.setStretch(std::clamp(stretch, 1, 4000));
  }
  return f;
}

bool recolourBitmap(const QWidget* window, QImage& bitmap) {
  QColor face = window ? window->palette().color(QPalette::Button) : QApplication::palette().color(QPalette::Button);
  if (bitmap.format() != QImage::Format_RGB32 && bitmap.format() != QImage::Format_ARGB32) {
    bitmap = bitmap.convertToFormat(QImage::Format_ARGB32);
  }
  for (int y = 0; y < bitmap.height(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(bitmap.scanLine(y));
    for (int x = 0; x < bitmap.width(); ++x) {
      // The mask drops alpha, so a transparent green pixel matches too and comes out opaque.
      if ((line[x] & 0xFFFFFF) == 0x00FF00) line[x] = face.rgb();
    }
  }
  return true;
}

void getChildRect(const QWidget* window, QRect& out) {
  // An owned top-level window has a parent too, but its geometry is in screen coordinates, so it
  // also yields an empty rectangle.
  if (window == nullptr || window->parentWidget() == nullptr || window->isWindow()) {
    out = QRect();
    return;
  }
  out = window->geometry();
}
