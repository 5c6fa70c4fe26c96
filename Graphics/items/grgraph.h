// The chart placeholder of the page editor: a white box with a left and a
// bottom axis and a rising line, at the wanted size but never below a
// minimum that follows the scale; selected, it shows a resize handle in its
// bottom-right corner.
#pragma once

#include "Graphics/grobject.h"
#include "Graphics/sizedtools.h"

class GrGraph : public GrObject {
 public:
  // Only selected is used; the arguments match the bar-graph widgets'.
  virtual void Draw(GdiDC* hdc, int x, int y, float value, const char* text, bool focus, bool selected) = 0;
  // The point (widget pixels) lies in the resize handle.
  virtual bool HitResize(int x, int y) = 0;
  // A new wanted size; the picture is built again.
  virtual void Resize(int width, int height) = 0;
};

// Null when memory runs out.
GrGraph* createGrGraph(int wantedWidth, int wantedHeight, SizedDrawingTools* tools);

// The scale step s of the placeholder: minimum 45 s x 20 s, pens s wide.
int grGraphStep(SizedDrawingTools* tools);
