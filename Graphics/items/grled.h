// The lamp widgets of digital values: the page LED (a wide dark-red body
// with a white label and a rounded lamp) and the small LED of the program
// canvas's digital monitors (a lamp with a close box beside it). The lamp
// is missing for exactly -1e37, off for 0 and on for any other value, and
// is drawn again only when the value drawn changes. Points are in widget
// pixels (left and top edges inside, right and bottom outside).
#pragma once

#include "Graphics/grobject.h"

class GrLED : public GrObject {
 public:
  virtual void Draw(GdiDC* hdc, int x, int y, float value, bool focus, bool selected) = 0;
  virtual bool HitLamp(int x, int y) = 0;
  // The left half of the body, where the label is.
  virtual bool HitLabel(int x, int y) = 0;
};

// Its width is that of the lamp without the close box; the close box, the
// erase and the selection frame reach beyond it.
class GrQVLED : public GrObject {
 public:
  virtual void Draw(GdiDC* hdc, int x, int y, float value, bool focus, bool selected) = 0;
  virtual bool HitLamp(int x, int y) = 0;
  virtual bool HitCloseBox(int x, int y) = 0;
};

// Null when memory runs out. The label is cut to 19 characters.
GrLED* createGrLED(const char* label, SizedDrawingTools* tools);
GrQVLED* createGrQVLED(const char* label, SizedDrawingTools* tools);

// The lamp state of a value: 0 missing (exactly -1e37), 1 off (0 or -0), 2 on.
int grLampState(float value);
// For tests: the shared parts a widget holds, and how often its lamp was drawn.
const void* grSharedParts(GrLED* widget);
const void* grSharedParts(GrQVLED* widget);
int grLampRenders(GrObject* ledWidget);
