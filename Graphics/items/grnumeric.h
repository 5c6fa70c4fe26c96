// The numeric field widget: a blue-grey rounded panel with the point's
// label in white in its title strip and a white field below in which the
// value and its unit are written in navy. The title strip is the hover area.
#pragma once

#include "Graphics/grobject.h"

class GrNumeric : public GrObject {
 public:
  // The fraction is not used.
  virtual void Draw(GdiDC* hdc, int x, int y, float fraction, const char* text, bool focus, bool selected) = 0;
  // The point (widget pixels) lies in the title strip.
  virtual bool HitLabel(int x, int y) = 0;
};

// Null when memory runs out. Texts are cut to 19 characters.
GrNumeric* createGrNumeric(const char* unit, const char* label, SizedDrawingTools* tools);

const void* grSharedParts(GrNumeric* widget);
