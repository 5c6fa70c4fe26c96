// The trend chart's own pens, brushes and fonts, made once for the chart's
// size and the page's drawing tools. The value and time scales and the
// button faces borrow a plain pointer; none of them outlives the chart.
#pragma once

#include "Graphics/gdihandles.h"
#include "Graphics/sizedtools.h"

struct GrHistTools {
  GrHistTools(int width, int height, SizedDrawingTools* tools);
  GrHistTools(const GrHistTools&) = delete;
  GrHistTools& operator=(const GrHistTools&) = delete;

  GdiPen* pen(const GdiHandle& h) const { return h.as<GdiPen>(); }
  GdiBrush* brush(const GdiHandle& h) const { return h.as<GdiBrush>(); }
  GdiFont* font(const GdiHandle& h) const { return h.as<GdiFont>(); }

  int width, height;
  // The pen width of the button faces and their corner size; computed
  // before the pens that use them.
  int lw, small;
  GdiHandle gridPen, markerPen;
  GdiHandle fontA, fontABold;
  GdiHandle pen1, pen2, pen3, whitePen, blackPen, nullPen, pen4;
  GdiHandle brush1, brush2, brush3, brush4, brush5;
  GdiHandle verticalFont, scaleFont, tickFont, labelFont;
};

// A chart font: "Small Fonts" below 8 pixels, else the given face.
GdiFont* createChartFont(const char* face, int height, bool bold, int escapement = 0);
