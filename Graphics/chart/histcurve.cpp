// The analog curve: three one-bit masks of the plot (the average line, the
// minimum/maximum band or the widened line, and the pick trace) painted in
// the curve's colours with raster operations.
#include <memory>

#include "Graphics/gdihandles.h"
#include "Graphics/chart/histcurve.h"
#include "Graphics/chart/histcurvecolors.h"

namespace {

constexpr uint32_t kRopBrushWhereMask = 0xE20746;    // DSPDxax: brush where the mask is set
constexpr uint32_t kRopLightWhereMask = 0xE60746;    // SDPSanax: brush or inverted destination there

// A one-bit picture with a white pen of its own width selected.
struct Mask {
  MemDCHandle dc;
  GdiHandle bitmap, pen;
  int w = 0, h = 0;

  void make(int width, int height, int penWidth) {
    dc.reset();
    w = width, h = height;
    bitmap.reset(gdiCreateBitmap(width, height, GdiFormat::Mono));
    pen.reset(gdiCreatePen(kPenSolid, penWidth, 0xFFFFFF));
    dc.reset(GdiDC::createMemoryDC(nullptr));
    dc.get()->Select(bitmap.get());
    dc.get()->Select(pen.get());
  }
  void clear() { gdiBitBlt(dc.get(), 0, 0, w, h, nullptr, 0, 0, kRopBlackness); }
  void line(const std::vector<GdiPoint>& pts) { dc.get()->Polyline(pts.data(), static_cast<int>(pts.size())); }
  ~Mask() { dc.reset(); }  // the context lets go of its bitmap and pen first
};

class HistCurveImpl final : public HistCurve {
 public:
  HistCurveImpl(int colour, float min, float max, int width, int height)
      : brush_(histCurveBrush(colour)), lightBrush_(histCurveLightBrush(colour)), min_(min), max_(max) {
    SetGeometry(width, height);
  }

  void SetGeometry(int width, int height) override {
    width_ = width > 0 ? width : 1;
    height_ = height > 0 ? height : 1;
    lineHeight_ = height_ + 5;
    masksMade_ = false;
  }

  void SetData(const ParmHistData* series, HistTime t0, HistTime t1, bool hiLo) override {
    if (!masksMade_) {
      lineMask_.make(width_, lineHeight_, 3);
      bandMask_.make(width_, height_, 5);
      pickMask_.make(width_, height_, 15);
      masksMade_ = true;
    }
    start_ = t0, end_ = t1;
    lineMask_.clear(), bandMask_.clear(), pickMask_.clear();
    const int segments = series ? series->GetSegmentCount() : 0;
    for (int s = 0; s < segments; ++s) {
      if (series->GetSampleCount(s) <= 0) continue;
      // The band is sized by the segment, not a fixed buffer: a wide chart has more columns.
      line_.clear(), band_.clear();
      histCurvePoints(*series, s, t0, t1, width_, min_, max_, height_, &line_, hiLo ? &band_ : nullptr);
      const std::vector<GdiPoint>& line = line_;
      if (hiLo) {
        const std::vector<GdiPoint>& band = band_;
        GdiDC* d = bandMask_.dc.get();
        GdiObject* old = d->Select(gdiStockObject(GdiStock::WhiteBrush));
        d->Polygon(band.data(), static_cast<int>(band.size()));
        d->Select(old);
      } else {
        bandMask_.line(line);
      }
      lineMask_.line(line);
      pickMask_.line(line);
    }
  }

  void Draw(GdiDC* dc, int x, int y, HistTime t0, HistTime t1, bool hot) override {
    if (!masksMade_) return;
    const HistCurveShift s = histCurveShift(t0, t1, start_, end_, width_);
    if (!s.any) return;
    GdiObject* old = nullptr;
    if (hot) {
      old = dc->Select(lightBrush_);
      gdiBitBlt(dc, x + s.a, y, s.c, lineHeight_, bandMask_.dc.get(), s.b, 0, kRopLightWhereMask);
      dc->Select(brush_);
    } else {
      old = dc->Select(brush_);
    }
    gdiBitBlt(dc, x + s.a, y, s.c, lineHeight_, lineMask_.dc.get(), s.b, 0, kRopBrushWhereMask);
    dc->Select(old);
  }

  void DrawPick(GdiDC* pickDC, int x, int y, HistTime t0, HistTime t1, ColorRef code) override {
    if (!masksMade_) return;
    const HistCurveShift s = histCurveShift(t0, t1, start_, end_, width_);
    if (!s.any) return;
    GdiHandle brush(gdiCreateSolidBrush(code));
    GdiObject* old = pickDC->Select(brush.get());
    gdiBitBlt(pickDC, x + s.a, y, s.c, height_, pickMask_.dc.get(), s.b, 0, kRopBrushWhereMask);
    pickDC->Select(old);
  }

 private:
  GdiBrush* brush_;
  GdiBrush* lightBrush_;
  int width_ = 0, height_ = 0, lineHeight_ = 0;
  float min_, max_;
  bool masksMade_ = false;
  HistTime start_ = 0, end_ = 0;
  Mask lineMask_, bandMask_, pickMask_;
  std::vector<GdiPoint> line_, band_;  // kept between refreshes: no reallocation
};

}  // namespace

HistCurve* createHistCurve(HistqvParm* parm, int width, int height) {
  HistqvScale* scale = parm ? parm->GetScale() : nullptr;
  if (!scale) return nullptr;
  return new HistCurveImpl(parm->GetIndex(), static_cast<float>(scale->GetLow()), static_cast<float>(scale->GetHigh()),
                           width, height);
}
