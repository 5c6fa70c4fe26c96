// The time band under a trend chart's plot: the axis, the time of day of the
// window's end (live) or centre (fixed) tied to its place by a leader, and
// the ticks of the zoom level labelled with relative times ("5min").
#pragma once

#include <string>
#include <vector>

#include "Graphics/chart/grhisttools.h"
#include "Graphics/sizedtools.h"
#include "model/histtimewindow.h"

class DrawTScales {
 public:
  virtual ~DrawTScales() = default;
  virtual int GetHeight() = 0;
  // left and width of the plot, plotBottom its bottom row.
  virtual void Draw(GdiDC* dc, int left, int plotBottom, int width, HistTimeWindow window) = 0;
};

// The tools and the chart's tools are borrowed and must outlive the scale.
DrawTScales* createDrawTScales(SizedDrawingTools* tools, GrHistTools* chartTools);

// The ticks of a window drawn over a plot from left to left + width: x and label.
struct TimeTick {
  int x;
  std::string label;
};
std::vector<TimeTick> timeScaleTicks(const HistTimeWindow& window, int left, int width);
