// The two framed value widgets of the program canvas's analog monitors:
// the tall one with a scale, a bar and the value, and the short one with
// the value and its unit only. Both title strips carry a size box and a
// close box. Points are in widget pixels (left and top edges inside, right
// and bottom outside).
#pragma once

#include "Graphics/grobject.h"

class GrQVBarGraph : public GrObject {
 public:
  virtual void Draw(GdiDC* hdc, int x, int y, float fraction, const char* text, bool focus, bool selected) = 0;
  virtual bool HitBar(int x, int y) = 0;
  // The fraction for a pointer at height y, limited to 0..1; x is not used.
  virtual float FractionAt(int x, int y) = 0;
  virtual bool HitSizeBox(int x, int y) = 0;
  virtual bool HitCloseBox(int x, int y) = 0;
};

class GrQVSmallBarGraph : public GrObject {
 public:
  // The fraction is accepted and not shown.
  virtual void Draw(GdiDC* hdc, int x, int y, float fraction, const char* text, bool focus, bool selected) = 0;
  virtual bool HitSizeBox(int x, int y) = 0;
  virtual bool HitCloseBox(int x, int y) = 0;
};

// Null when memory runs out. Texts are cut to 19 characters.
GrQVBarGraph* createGrQVBarGraph(const char* unit, const char* minText, const char* maxText, SizedDrawingTools* tools);
GrQVSmallBarGraph* createGrQVSmallBarGraph(const char* unit, SizedDrawingTools* tools);

// The shared parts a widget holds (to compare).
const void* grSharedParts(GrQVBarGraph* widget);
const void* grSharedParts(GrQVSmallBarGraph* widget);
