// The widgets the point items and the arrow item draw with, as the items
// see them: bar graph, QV bar graphs, LEDs, page link, numeric field and
// arrow. Points are in widget pixels; a point is inside a rectangle when the
// left and top edges are inside and the right and bottom edges outside.
#pragma once

#include "Graphics/grobject.h"
#include "Graphics/sizedtools.h"

class GrBarGraph : public GrObject {
 public:
  virtual void Draw(GdiDC* hdc, int x, int y, float fraction, const char* text, bool focus, bool selected) = 0;
  virtual bool HitBar(int x, int y) = 0;
  // The fraction for a pointer at height y, limited to 0..1; x is not used.
  virtual float FractionAt(int x, int y) = 0;
  virtual bool HitTitle(int x, int y) = 0;
};

class GrQVBarGraph : public GrObject {
 public:
  virtual void Draw(GdiDC* hdc, int x, int y, float fraction, const char* text, bool focus, bool selected) = 0;
  virtual bool HitBar(int x, int y) = 0;
  virtual float FractionAt(int x, int y) = 0;
  virtual bool HitSizeBox(int x, int y) = 0;
  virtual bool HitCloseBox(int x, int y) = 0;
};

class GrQVSmallBarGraph : public GrObject {
 public:
  virtual void Draw(GdiDC* hdc, int x, int y, float fraction, const char* text, bool focus, bool selected) = 0;
  virtual bool HitSizeBox(int x, int y) = 0;
  virtual bool HitCloseBox(int x, int y) = 0;
};

class GrLED : public GrObject {
 public:
  virtual void Draw(GdiDC* hdc, int x, int y, float value, bool focus, bool selected) = 0;
  virtual bool HitLamp(int x, int y) = 0;
  virtual bool HitLabel(int x, int y) = 0;
};

class GrQVLED : public GrObject {
 public:
  virtual void Draw(GdiDC* hdc, int x, int y, float value, bool focus, bool selected) = 0;
  virtual bool HitLamp(int x, int y) = 0;
  virtual bool HitCloseBox(int x, int y) = 0;
};

class GrLink : public GrObject {
 public:
  virtual void Draw(GdiDC* hdc, int x, int y, bool focus, bool selected) = 0;
  // Sets the hover flag to whether the point is on the text; true when it changed.
  virtual bool UpdateHover(int x, int y) = 0;
};

class GrNumeric : public GrObject {
 public:
  virtual void Draw(GdiDC* hdc, int x, int y, float fraction, const char* text, bool focus, bool selected) = 0;
  virtual bool HitLabel(int x, int y) = 0;
};

class GrArrow : public GrObject {
 public:
  // (x, y) is the anchor; side 0 puts the widget before it, any other after it.
  virtual void Draw(GdiDC* hdc, int x, int y, int side) = 0;
};

// Each returns a new widget the caller owns, or null when memory runs out.
GrBarGraph* createGrBarGraph(const char* title, const char* unit, const char* minText, const char* maxText,
                             SizedDrawingTools* tools);
GrQVBarGraph* createGrQVBarGraph(const char* unit, const char* minText, const char* maxText, SizedDrawingTools* tools);
GrQVSmallBarGraph* createGrQVSmallBarGraph(const char* unit, SizedDrawingTools* tools);
GrLED* createGrLED(const char* label, SizedDrawingTools* tools);
GrQVLED* createGrQVLED(const char* label, SizedDrawingTools* tools);
GrLink* createGrLink(const char* face, int colorIndex, const char* text, SizedDrawingTools* tools);
GrNumeric* createGrNumeric(const char* unit, const char* label, SizedDrawingTools* tools);
GrArrow* createGrArrow(const char* label, bool atTip, int direction, int style, bool headOnly, SizedDrawingTools* tools,
                       int size);
