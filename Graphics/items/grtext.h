// Two small widgets drawn straight into the caller's context: one line of
// text in one of three sizes, and a navy speech bubble with white text and
// a triangular pointer. Both measure their text once, when they are made.
#pragma once

#include "Graphics/grobject.h"
#include "Graphics/sizedtools.h"

class GrText : public GrObject {
 public:
  // focus is not used.
  virtual void Draw(GdiDC* hdc, int x, int y, bool focus, bool selected) = 0;
};

class GrToolTip : public GrObject {
 public:
  virtual void Draw(GdiDC* hdc, int x, int y) = 0;
};

// style 0 normal, 1 large bold, any other small; framed draws a white frame
// around the text when it is not selected. colorIndex is a standard palette
// index (0..19). Null when memory runs out.
GrText* createGrText(const char* face, int colorIndex, const char* text, SizedDrawingTools* tools, int style,
                     bool framed);
// hdc measures the text. Null when memory runs out.
GrToolTip* createGrToolTip(const char* text, bool pointingDown, SizedDrawingTools* tools, GdiDC* hdc);

// The bubble's geometry for a text extent cx x cy, margin m, pointer height
// t and the pointer tip's x, relative to the widget's corner.
struct GrToolTipShape {
  int width = 0, height = 0;
  GdiPoint pointer[3];
  GdiRect textBox;
};
GrToolTipShape grToolTipShape(int cx, int cy, int m, int t, int tipX, bool pointingDown);
