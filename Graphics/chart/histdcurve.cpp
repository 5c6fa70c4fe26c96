// The digital curve: step polylines kept per segment, drawn with pens.
#include <algorithm>
#include <vector>

#include "Graphics/gdihandles.h"
#include "Graphics/chart/histcurve.h"
#include "Graphics/chart/histcurvecolors.h"

namespace {

// Points are computed once per SetData and cached; both draw methods only move them sideways by
// whole pixels, so a scrolled window needs no new sampling until fresh data comes.
class HistDCurveImpl final : public HistCurve {
 public:
  HistDCurveImpl(int colour, int width, int height)
      : pen_(gdiCreatePen(kPenSolid, 1, histCurveColor(colour))),
        hotPen_(gdiCreatePen(kPenSolid, 3, histCurveLightColor(colour))) {
    SetGeometry(width, height);
  }

  void SetGeometry(int width, int height) override {
    width_ = width > 0 ? width : 1;
    // Integer division: height 200 gives a step of 5, while height 60 gives 1, raised to 2. The
    // cached points stay as they are, so a new size reaches them only with the next SetData.
    step_ = std::max(2, height / 40);
  }

  void SetData(const ParmHistData* series, HistTime t0, HistTime t1, bool) override {
    // Kept beside the points because offset() measures later shifts against this window.
    start_ = t0, end_ = t1;
    polylines_.clear();
    const int segments = series ? series->GetSegmentCount() : 0;
    for (int s = 0; s < segments; ++s) {
      if (series->GetSampleCount(s) <= 0) continue;
      polylines_.push_back(histStepPoints(*series, s, t0, t1, width_, step_));
    }
  }

  void Draw(GdiDC* dc, int x, int y, HistTime t0, HistTime t1, bool hot) override {
    int o = 0;
    if (!offset(t0, t1, o)) return;
    GdiObject* old = dc->Select(hot ? hotPen_.get() : pen_.get());
    drawLines(dc, x + o, y);
    dc->Select(old);
  }

  void DrawPick(GdiDC* pickDC, int x, int y, HistTime t0, HistTime t1, ColorRef code) override {
    int o = 0;
    if (!offset(t0, t1, o)) return;
    // Much wider than the visible 1 or 3 pixels, so a pointer close to the line still hits the
    // curve.
    GdiHandle pen(gdiCreatePen(kPenSolid, 15, code));
    GdiObject* old = pickDC->Select(pen.get());
    drawLines(pickDC, x + o, y);
    pickDC->Select(old);
  }

 private:
  // The cached lines moved by the change of the window: left when it moved
  // later, right when it moved earlier.
  bool offset(HistTime t0, HistTime t1, int& o) const {
    const HistCurveShift s = histCurveShift(t0, t1, start_, end_, width_);
    o = s.a - s.b;
    return s.any;
  }

  void drawLines(GdiDC* dc, int dx, int dy) const {
    for (const std::vector<GdiPoint>& line : polylines_) {
      if (line.empty()) continue;
      dc->MoveTo(line[0].x + dx, line[0].y + dy);
      // A polyline of one point only sets the position and draws nothing.
      for (size_t i = 1; i < line.size(); ++i) dc->LineTo(line[i].x + dx, line[i].y + dy);
    }
  }

  int width_ = 0, step_ = 2;
  GdiHandle pen_, hotPen_;
  std::vector<std::vector<GdiPoint>> polylines_;
  HistTime start_ = 0, end_ = 0;
};

}  // namespace

HistCurve* createHistDCurve(HistqvParm* parm, int width, int height) {
  if (!parm) return nullptr;
  return new HistDCurveImpl(parm->GetIndex(), width, height);
}
