/*
 * Draws a chart's value axis from the right edge of its band leftwards: the line, then a tick and
 * number per division, then the upright caption at the left edge. Two free functions give each
 * tick's row and text, so both can be worked out without a device context. The drawing object only
 * borrows its fonts and tools.
 */
#include "Graphics/chart/grscales.h"

#include <algorithm>
#include <cstdio>

#include "Graphics/gdihandles.h"
#include "forms_src/grcolor.h"

// Multiplies in 64 bits before dividing, so a large height times i cannot overflow. With top 10,
// height 200 and 4 divisions, tick 1 lies at 210 - 50 = 160; tick 0 is the bottom and tick 4
// exactly the top.
int grScaleTickY(int top, int height, int i, int divisions) {
  return top + height - static_cast<int>(static_cast<int64_t>(height) * i / divisions);
}

std::string grScaleNumber(float min, float max, int i, int divisions) {
  const float v = static_cast<float>(i) * (max - min) / static_cast<float>(divisions) + min;
  char text[64];
  std::snprintf(text, sizeof text, "%1.0f", static_cast<double>(v));
  return std::string(text).substr(0, 19);
}

namespace {

class GrScalesImpl final : public GrScales {
 public:
  GrScalesImpl(SizedDrawingTools* tools, GrHistTools* chartTools)
      : tools_(tools),
        width_(tools->ToPixelsX(10000)),
        margin_(std::max(2, tools->ToPixelsX(500))),
        tick_(std::max(2, tools->ToPixelsX(1200))),
        fonts_(chartTools) {}

  int GetWidth() override { return width_; }

  void Draw(GdiDC* dc, int x, int top, int height, const char* caption, float min, float max,
            int divisions) override {
    if (divisions < 1) divisions = 1;  // a zero would divide by zero
    DCStateGuard guard(dc);
    dc->Select(gdiStockObject(GdiStock::WhiteBrush));
    dc->Select(gdiStockObject(GdiStock::BlackPen));
    dc->SetBkMode(kBkTransparent);
    dc->Select(fonts_->font(fonts_->scaleFont));
    dc->SetTextColor(g_stdPalette[2].toColorRef());
    const int xs = x + width_ - margin_;
    const int yb = top + height;
    dc->MoveTo(xs, yb);
    dc->LineTo(xs, top);
    for (int i = 0; i <= divisions; ++i) {
      const int y = grScaleTickY(top, height, i, divisions);
      dc->MoveTo(xs, y);
      dc->LineTo(xs - tick_, y);
      const std::string text = grScaleNumber(min, max, i, divisions);
      const GdiPoint size = dc->TextExtent(text);
      // Right-aligns the number one margin short of the tick's end and centres it on the tick's
      // row.
      dc->TextOut(xs - tick_ - margin_ - size.x, y - size.y / 2, text);
    }
    const std::string cap = caption ? caption : "";
    dc->Select(fonts_->font(fonts_->verticalFont));
    dc->SetTextColor(g_stdPalette[0].toColorRef());
    const GdiPoint capSize = dc->TextExtent(cap);
    // The rotated text climbs from its starting point, so half its length is added to centre it at
    // 45 percent of the height. With height 200 and length 60 it runs from top + 120 up to top +
    // 60.
    dc->TextOut(x, top + height * 45 / 100 + capSize.x / 2, cap);
  }

 private:
  SizedDrawingTools* tools_;
  int width_, margin_, tick_;
  GrHistTools* fonts_;
};

}  // namespace

GrScales* createGrScales(SizedDrawingTools* tools, GrHistTools* chartTools) {
  if (!tools || !chartTools) return nullptr;
  return new GrScalesImpl(tools, chartTools);
}
