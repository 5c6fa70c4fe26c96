// The value axis at the left of a trend chart: a line, a tick and a number
// for every division from the chart's minimum to its maximum, and the
// caption written upwards beside the numbers.
#pragma once

#include <string>

#include "Graphics/chart/grhisttools.h"
#include "Graphics/sizedtools.h"

class GrScales {
 public:
  virtual ~GrScales() = default;
  virtual int GetWidth() = 0;
  // The band with its left edge at x from top to top + height; min at the
  // bottom, max at the top; divisions below 1 count as 1.
  virtual void Draw(GdiDC* dc, int x, int top, int height, const char* caption, float min, float max,
                    int divisions) = 0;
};

// The tools and the chart's tools are borrowed and must outlive the scale.
GrScales* createGrScales(SizedDrawingTools* tools, GrHistTools* chartTools);

// The y of tick i and its number's text, as the scale draws them.
int grScaleTickY(int top, int height, int i, int divisions);
std::string grScaleNumber(float min, float max, int i, int divisions);
