// The bar-graph widget of the page's bar-graph item: a rounded blue-grey
// panel with a title strip, a vertical scale with its minimum, maximum and
// unit texts, a navy bar rising with the value and the value text below.
// Points are in widget pixels; a point is inside a rectangle when the left
// and top edges are inside and the right and bottom edges outside.
#pragma once

#include "Graphics/grobject.h"

class GrBarGraph : public GrObject {
 public:
  // fraction 0..1 of the range; text the formatted value.
  virtual void Draw(GdiDC* hdc, int x, int y, float fraction, const char* text, bool focus, bool selected) = 0;
  // The press area: the bar and the scale beside it.
  virtual bool HitBar(int x, int y) = 0;
  // The fraction for a pointer at height y, limited to 0..1; x is not used.
  virtual float FractionAt(int x, int y) = 0;
  virtual bool HitTitle(int x, int y) = 0;
};

// Null when memory runs out. Texts are cut to 19 characters.
GrBarGraph* createGrBarGraph(const char* title, const char* unit, const char* minText, const char* maxText,
                             SizedDrawingTools* tools);

// The fonts, pen and path of one unit, shared by all bar graphs of that unit.
struct GrBarGraphSet;
CountedPtr<GrBarGraphSet> getBarGraphSet(SizedDrawingTools* tools);
// The shared set a widget holds (to compare).
const void* grSharedParts(GrBarGraph* widget);
