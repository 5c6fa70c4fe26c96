// A device context over QPainter: a memory context drawing into a selected
// bitmap, a context on an image another object owns (the pick bitmaps), or
// one on a painter another object runs (a paint event, a PDF or printer
// page). It keeps the state drawing code relies on between calls: the
// selected pen, brush, font and bitmap (seen by the next drawer), colours,
// background mode, text alignment, current position, clip, a save stack.
//
// Pixel rules: LineTo never paints its end point; Rectangle, Ellipse and
// RoundRect with a pen cover left..right-1, top..bottom-1 (one less each way
// with the null pen); FillRect leaves out right and bottom; pens wider than
// one pixel have round caps and joins; nothing is smoothed.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/gdi/gdiobjects.h"

class QPaintDevice;
class QTransform;

constexpr int kBkTransparent = 1;
constexpr int kBkOpaque = 2;

// Text alignment bits.
constexpr unsigned kTaLeft = 0, kTaTop = 0, kTaRight = 2, kTaCenter = 6, kTaBottom = 8, kTaBaseline = 24;

// DrawText flags.
constexpr unsigned kDtCenter = 0x1, kDtRight = 0x2, kDtVCenter = 0x4, kDtBottom = 0x8, kDtWordBreak = 0x10,
                   kDtSingleLine = 0x20, kDtNoClip = 0x100, kDtCalcRect = 0x400, kDtEditControl = 0x2000;

struct GdiTextMetrics {
  int height = 0, ascent = 0, descent = 0, aveCharWidth = 0, maxCharWidth = 0;
};

struct GdiDCState {
  GdiPen* pen = nullptr;
  GdiBrush* brush = nullptr;
  GdiFont* font = nullptr;
  ColorRef textColor = 0;
  ColorRef bkColor = 0xFFFFFF;
  int bkMode = kBkOpaque;
  unsigned align = 0;
  GdiPoint pos;
  std::optional<GdiRect> clip;
};

class GdiDC {
 public:
  // A memory context; it draws nothing until a bitmap is selected.
  static GdiDC* createMemoryDC(const GdiDC* like);
  // A context on an image owned elsewhere (the image must outlive the context).
  static GdiDC* onDevice(QPaintDevice* device);
  // A context on a running painter of the given page size.
  static GdiDC* onPainter(QPainter* painter, int width, int height);
  ~GdiDC();
  GdiDC(const GdiDC&) = delete;
  GdiDC& operator=(const GdiDC&) = delete;

  // Selects a pen, brush, font or bitmap and returns the one it replaces.
  GdiObject* Select(GdiObject* obj);
  GdiPen* CurrentPen() const { return st_.pen; }
  GdiBrush* CurrentBrush() const { return st_.brush; }
  GdiFont* CurrentFont() const { return st_.font; }
  GdiBitmap* CurrentBitmap() const { return bitmap_; }
  // Format of the surface (bitmaps made compatible with this context use it).
  GdiFormat Format() const;
  int Width() const;
  int Height() const;

  ColorRef SetTextColor(ColorRef c);
  ColorRef SetBkColor(ColorRef c);
  int SetBkMode(int mode);
  unsigned SetTextAlign(unsigned align);
  ColorRef TextColor() const { return st_.textColor; }
  ColorRef BkColor() const { return st_.bkColor; }

  int Save();          // the new depth
  bool Restore(int depth);  // -1: the last saved state
  void IntersectClip(const GdiRect& r);
  void SetClip(const std::optional<GdiRect>& r);
  const std::optional<GdiRect>& Clip() const { return st_.clip; }

  void MoveTo(int x, int y);
  GdiPoint Position() const { return st_.pos; }
  void LineTo(int x, int y);
  void Rectangle(int l, int t, int r, int b);
  void Ellipse(int l, int t, int r, int b);
  void RoundRect(int l, int t, int r, int b, int ew, int eh);
  void FillRect(const GdiRect& r, const GdiBrush* brush);
  void Polygon(const GdiPoint* pts, int n);  // alternate fill
  void Polyline(const GdiPoint* pts, int n);
  void PolyBezier(const GdiPoint* pts, int n);  // 1 + 3k points
  // Counter-clockwise from the radial through (xs, ys) to that through (xe, ye).
  void Arc(int l, int t, int r, int b, int xs, int ys, int xe, int ye);
  void SetPixel(int x, int y, ColorRef c);
  ColorRef GetPixel(int x, int y) const;  // 0xFFFFFFFF outside or unreadable

  // Texts are 8-bit, in the suite's code page.
  void TextOut(int x, int y, const std::string& text);
  // Returns the height of the text; with kDtCalcRect sets r to the text's box.
  int DrawText(const std::string& text, GdiRect& r, unsigned flags);
  GdiPoint TextExtent(const std::string& text) const;
  GdiTextMetrics TextMetrics() const;

  // The image behind the context (null for a painter context); drawing in
  // progress is ended so its rows can be read or written.
  QImage* Pixels();
  // The painter set up for the current clip, begun on first use.
  QPainter* Painter();
  // The transform a running painter had when the context was made on it
  // (identity elsewhere); drawing returns the painter to it.
  const QTransform& BaseTransform() const;

 private:
  GdiDC() = default;
  // The image for direct writes, beside a running painter where that is safe.
  QImage* Surface();
  void strokePoints(const std::vector<GdiPoint>& pts);
  void fillPixels(int l, int t, int r, int b, ColorRef c);
  bool wideOnMask() const;  // a wide pen on a one-bit bitmap
  GdiRect clipBound(const QImage& img) const;  // the image within the clip
  void maskPolyline(const GdiPoint* pts, int n);
  ColorRef surfaceColor(ColorRef c) const;

  GdiDCState st_;
  std::vector<GdiDCState> saved_;
  GdiBitmap* bitmap_ = nullptr;  // memory context
  QPaintDevice* device_ = nullptr;
  QPainter* external_ = nullptr;
  QPainter* own_ = nullptr;  // painter on device_
  int width_ = 0, height_ = 0;
  GdiFormat deviceFormat_ = GdiFormat::Rgb32;
  std::unique_ptr<QTransform> base_;
};

void gdiDeleteDC(GdiDC* dc);
GdiBitmap* gdiCreateCompatibleBitmap(const GdiDC* dc, int width, int height);

// Raster operations: the ternary code of destination D, source S and
// pattern P (the brush); a one-bit source is expanded with the destination's
// text colour for 0 and background colour for 1.
constexpr uint32_t kRopSrcCopy = 0x00CC0020, kRopBlackness = 0x00000042, kRopWhiteness = 0x00FF0062,
                   kRopPatCopy = 0x00F00021, kRopMaskCopy = 0xAACC0020;
bool gdiBitBlt(GdiDC* dst, int x, int y, int w, int h, GdiDC* src, int sx, int sy, uint32_t rop);
// Foreground operation (mask 1) in bits 16..23, background (mask 0) in 24..31.
bool gdiMaskBlt(GdiDC* dst, int x, int y, int w, int h, GdiDC* src, int sx, int sy, GdiBitmap* mask, int mx,
                int my, uint32_t rop);
// One channel word of a ternary operation over whole bit patterns.
uint32_t gdiRop3(uint8_t code, uint32_t p, uint32_t s, uint32_t d);
