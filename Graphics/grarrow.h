// The labelled arrow widget of page arrow items and device faceplates: an
// arrow pointing left, right, up or down with a label at its tip or tail,
// turned from the upward arrows of a set shared per unit and arrow size.
#pragma once

#include "Graphics/grobject.h"

class GrArrow : public GrObject {
 public:
  // (x, y) is the anchor; side 0 puts the widget before it (left of or
  // above it), any other after it (right of or below it).
  virtual void Draw(GdiDC* hdc, int x, int y, int side) = 0;
};

// direction 0 left, 1 right, 2 up, 3 down; style 0 red, 1 navy, 3 blue-grey,
// 4 rose-grey, 5 and 6 navy with a banded shaft, any other grey. atTip: the
// arrow points at the label; headOnly: only the head (not for 5 and 6).
// The label is cut to 19 characters. Null when memory runs out.
GrArrow* createGrArrow(const char* label, bool atTip, int direction, int style, bool headOnly, SizedDrawingTools* tools,
                       int size);

// The upward arrows, heads and label fonts of one unit and arrow size.
struct GrArrowSet;
CountedPtr<GrArrowSet> getArrowSet(SizedDrawingTools* tools, int size);

// The arrow's measures from its size s in design units.
struct GrArrowDims {
  int aw = 0, gap = 0, hl = 0, sl = 0, sw = 0, fl = 0;
};
GrArrowDims grArrowDims(SizedDrawingTools* tools, int size);

const void* grSharedParts(GrArrow* widget);
