// Drawing tools of a page at a chosen pixels-per-unit, and the chart's own
// tools over them, for the chart-part tests.
#pragma once

#include <memory>

#include "Graphics/chart/grhisttools.h"
#include "Graphics/sizedtools.h"
#include "platform/ui/uiwindow.h"

struct ChartTools {
  // unitsPerPixel: design units one pixel stands for (200: TP(2500) = 12).
  explicit ChartTools(int unitsPerPixel = 200, int w = 800, int h = 600) {
    platform::ui::ensureApplication();
    sized.reset(createSizedDrawingToolsScaled(nullptr, w, h, 0.008 * unitsPerPixel));
    chart = std::make_unique<GrHistTools>(w, h, sized.get());
  }
  std::unique_ptr<SizedDrawingTools> sized;
  std::unique_ptr<GrHistTools> chart;
};
