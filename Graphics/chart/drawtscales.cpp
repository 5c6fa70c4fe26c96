/*
 * Lays out and paints the time band of a trend chart. timeScaleTicks works out positions and
 * labels without a drawing context, and the scale's Draw paints them after the axis and the one
 * absolute time. Both place things by the same rule: a live window hangs from the plot's right
 * edge, a fixed one from its centre. Pixel measures are taken from the tools once, at
 * construction, so tools of another size need a new scale.
 */
#include "Graphics/chart/drawtscales.h"

#include <algorithm>

#include "Graphics/gdihandles.h"
#include "Graphics/globalgraphics.h"
#include "forms_src/grcolor.h"
#include "qvtoolslib/timeutil.h"

// The outer ends get no tick. For a plot from 100 over 600 pixels with 6 divisions, a live window
// gives 600, 500, 400, 300 and 200; a fixed one gives 500, 300, 600 and 200 around the centre at
// 400.
std::vector<TimeTick> timeScaleTicks(const HistTimeWindow& window, int left, int width) {
  std::vector<TimeTick> ticks;
  const int n = window.GetDivisions();
  if (window.IsLive()) {
    // Counted back from the live end.
    const int right = left + width;
    const float interval = static_cast<float>(width) / static_cast<float>(n);
    for (int i = 1; i < n; ++i) {
      ticks.push_back({right - static_cast<int>(static_cast<float>(i) * interval), formatZoomLabel(window.level, i)});
    }
  } else {
    // Counted outwards from the centre, both ways.
    const int centre = left + width / 2;
    const int m = n / 2;
    const float interval = static_cast<float>(width / 2.0) / static_cast<float>(m);
    for (int i = 1; i < m; ++i) {
      const int d = static_cast<int>(static_cast<float>(i) * interval);
      const std::string label = formatZoomLabel(window.level, i);
      ticks.push_back({centre + d, label});
      ticks.push_back({centre - d, label});
    }
  }
  return ticks;
}

namespace {

class DrawTScalesImpl final : public DrawTScales {
 public:
  DrawTScalesImpl(SizedDrawingTools* tools, GrHistTools* chartTools)
      : tools_(tools),
        height_(tools->ToPixelsX(8000)),
        gap_(std::max(2, tools->ToPixelsX(500))),
        tick_(std::max(2, tools->ToPixelsX(1200))),
        chartTools_(chartTools) {}

  int GetHeight() override { return height_; }

  void Draw(GdiDC* dc, int left, int plotBottom, int width, HistTimeWindow window) override {
    // The window is a copy, so the default level put in here does not reach the caller's.
    if (window.level < 0 || window.level >= kHistZoomLevels) window.level = kHistDefaultLevel;
    DCStateGuard guard(dc);
    dc->Select(g_globalGraphics->PaletteBrush(1));
    dc->Select(gdiStockObject(GdiStock::BlackPen));
    dc->SetBkMode(kBkTransparent);
    const int y0 = plotBottom + gap_;
    dc->MoveTo(left, y0);
    dc->LineTo(left + width, y0);

    dc->Select(chartTools_->font(chartTools_->labelFont));
    dc->SetTextColor(g_stdPalette[0].toColorRef());
    const bool live = window.IsLive() != 0;
    const std::string text = fileTimeToLocalTimeText(live ? window.GetEnd() : window.GetCentre());
    const GdiPoint size = dc->TextExtent(text);
    // With a text 80 wide over a plot from 100 to 700, the live anchor is 700 and the text starts
    // at 700 - 80 - 20 = 600; the fixed anchor is 400 and the text starts at 420.
    const int anchor = live ? left + width : left + width / 2;
    // Live: right-aligned a quarter of its width inside the end; fixed: a
    // quarter of its width right of the centre. Its bottom on the band's.
    const int lx = live ? anchor - size.x - size.x / 4 : anchor + size.x / 4;
    const int ly = y0 - 1 + height_ - size.y;
    dc->TextOut(lx, ly, text);
    dc->MoveTo(anchor, y0);
    dc->LineTo(anchor, y0 + 2 * tick_);
    // The leader drops two tick lengths, then slants to the text's near side at half its height:
    // the right side when live, the left when fixed.
    dc->LineTo(live ? lx + size.x + 1 : lx, ly + size.y / 2);

    dc->Select(chartTools_->font(chartTools_->tickFont));
    dc->SetTextColor(g_stdPalette[2].toColorRef());
    for (const TimeTick& t : timeScaleTicks(window, left, width)) {
      dc->MoveTo(t.x, y0);
      dc->LineTo(t.x, y0 + tick_);
      const GdiPoint ts = dc->TextExtent(t.label);
      dc->TextOut(t.x - ts.x / 2, y0 + tick_, t.label);
    }
  }

 private:
  SizedDrawingTools* tools_;
  int height_, gap_, tick_;
  GrHistTools* chartTools_;
};

}  // namespace

DrawTScales* createDrawTScales(SizedDrawingTools* tools, GrHistTools* chartTools) {
  if (!tools || !chartTools) return nullptr;
  return new DrawTScalesImpl(tools, chartTools);
}
