// The drawing objects of the platform's device contexts: pens, brushes,
// fonts and bitmaps, each a plain heap object that the caller creates,
// selects into device contexts and deletes once. Colours are COLORREFs
// (0x00BBGGRR) as the drawing code of the suite stores them.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>

class QImage;
class QPainter;
class QFont;
struct GdiShapedText;

using ColorRef = uint32_t;

constexpr ColorRef rgbRef(int r, int g, int b) {
  return static_cast<ColorRef>(r & 0xFF) | (static_cast<ColorRef>(g & 0xFF) << 8) |
         (static_cast<ColorRef>(b & 0xFF) << 16);
}
constexpr int refRed(ColorRef c) { return static_cast<int>(c & 0xFF); }
constexpr int refGreen(ColorRef c) { return static_cast<int>((c >> 8) & 0xFF); }
constexpr int refBlue(ColorRef c) { return static_cast<int>((c >> 16) & 0xFF); }

struct GdiPoint {
  int32_t x = 0, y = 0;
};
// left, top, right, bottom; right and bottom exclusive unless a caller says otherwise.
struct GdiRect {
  int32_t left = 0, top = 0, right = 0, bottom = 0;
  int32_t width() const { return right - left; }
  int32_t height() const { return bottom - top; }
  bool operator==(const GdiRect&) const = default;
};

enum class GdiKind { Pen, Brush, Font, Bitmap };

class GdiObject {
 public:
  virtual ~GdiObject() = default;
  virtual GdiKind kind() const = 0;
};

constexpr int kPenSolid = 0;
constexpr int kPenNull = 5;

class GdiPen final : public GdiObject {
 public:
  GdiPen(int style, int width, ColorRef color) : style(style), width(width), color(color) {}
  GdiKind kind() const override { return GdiKind::Pen; }
  bool isNull() const { return style == kPenNull; }
  const int style, width;
  const ColorRef color;
};

class GdiBrush final : public GdiObject {
 public:
  GdiBrush(bool hollow, ColorRef color) : hollow(hollow), color(color) {}
  GdiKind kind() const override { return GdiKind::Brush; }
  const bool hollow;  // the null brush paints nothing
  const ColorRef color;
};

// What a font is asked for: cell height in pixels (GDI's sign rule: positive
// is ascent + descent, negative the character height), escapement in tenths
// of a degree, weight (700 bold), the face name.
struct GdiFontSpec {
  int height = 0;
  int escapement = 0;
  int weight = 0;
  bool italic = false;
  std::string face;
};

class GdiFont final : public GdiObject {
 public:
  explicit GdiFont(const GdiFontSpec& spec);
  ~GdiFont() override;
  GdiKind kind() const override { return GdiKind::Font; }
  const GdiFontSpec& spec() const { return spec_; }
  // The Qt font of the face that stands in, made on first use.
  const QFont& qfont() const;
  // The width of an 8-bit text in this font, kept for texts measured before
  // (a canvas measures the same names on every drawing).
  int Advance(const std::string& text) const;
  // The glyphs of an 8-bit text laid out on one line in this font, kept as
  // the widths are: drawing them again skips the shaping that drawing a
  // plain text repeats every time.
  const GdiShapedText& Shaped(const std::string& text) const;

 private:
  GdiFontSpec spec_;
  mutable std::unique_ptr<QFont> font_;
  mutable std::unordered_map<std::string, int> advances_;
  mutable std::unordered_map<std::string, std::unique_ptr<GdiShapedText>> shaped_;
};

// Pixel formats: 32-bit colour, the 16-bit 5-5-5 form, and one bit a pixel
// (kept a byte a pixel, always exactly 0 or 255, so masks stay 0/1).
enum class GdiFormat { Rgb32, Rgb555, Mono };

class GdiBitmap final : public GdiObject {
 public:
  GdiBitmap(int width, int height, GdiFormat format);
  ~GdiBitmap() override;
  GdiKind kind() const override { return GdiKind::Bitmap; }
  int width() const;
  int height() const;
  GdiFormat format() const { return format_; }
  // Direct rows: ends any drawing in progress first.
  uint8_t* scanLine(int y);
  const uint8_t* constScanLine(int y) const;
  ColorRef pixel(int x, int y) const;  // 0xFFFFFFFF outside
  void setPixel(int x, int y, ColorRef c);
  // The painter of the bitmap's surface, begun on first use.
  QPainter* painter();
  void endPaint();
  QImage& image() { return *image_; }
  const QImage& image() const { return *image_; }

 private:
  GdiFormat format_;
  std::unique_ptr<QImage> image_;
  std::unique_ptr<QPainter> painter_;
};

// Pixel conversions of the three formats.
uint32_t gdiPixelOf(GdiFormat f, ColorRef c);
ColorRef gdiColorOf(GdiFormat f, uint32_t pixel);
// A colour drawn on a one-bit surface: white when it is nearer to white.
ColorRef gdiMonoColor(ColorRef c);

GdiPen* gdiCreatePen(int style, int width, ColorRef color);
GdiBrush* gdiCreateSolidBrush(ColorRef color);
GdiFont* gdiCreateFont(const GdiFontSpec& spec);
GdiBitmap* gdiCreateBitmap(int width, int height, GdiFormat format);
// Deletes any object made above; null is ignored. Stock objects are never deleted.
void gdiDeleteObject(GdiObject* obj);

enum class GdiStock { WhiteBrush = 0, BlackBrush = 4, NullBrush = 5, WhitePen = 6, BlackPen = 7, NullPen = 8 };
GdiObject* gdiStockObject(GdiStock which);

// The face colour of buttons and dialogs, from the application palette.
ColorRef gdiButtonFaceColor();
