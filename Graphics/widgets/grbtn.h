// The small push buttons of a trend chart. Four looks (0 off, 1 off with the
// pointer over it, 2 on or held down, 3 on with the pointer over it) are
// drawn once by a face into one strip of four rows and copied through a mask.
#pragma once

#include "Graphics/chart/grhisttools.h"
#include "Graphics/grobject.h"

constexpr int kGrBtnLooks = 4;

// A face draws each look into (0, y, w, y + h): on the image in colour, on
// the mask in white where the look is opaque.
class GrBtnDraw {
 public:
  virtual ~GrBtnDraw() = default;
  virtual void DrawOff(int y, GdiDC* image, GdiDC* mask) = 0;
  virtual void DrawOffHot(int y, GdiDC* image, GdiDC* mask) = 0;
  virtual void DrawOn(int y, GdiDC* image, GdiDC* mask) = 0;
  virtual void DrawOnHot(int y, GdiDC* image, GdiDC* mask) = 0;
};

class GrBtn : public GrObject {
 public:
  using GrObject::GrObject;
  // Copies look 0..3 to (x, y) through its mask; other looks draw nothing.
  virtual void Draw(GdiDC* dc, int x, int y, int look) = 0;
};

// Renders the four looks with the face, then deletes the face (also when it
// returns null: a size under 1 x 1 or no face). dc: the context the strip
// is made compatible with.
GrBtn* createGrBtn(int w, int h, GrBtnDraw* face, GdiDC* dc);

// Faces over the chart's tools (borrowed). TextButton: caption 1 in the off
// looks, caption 2 in the on looks, each cut to 255 characters. MagButton:
// plus for sign 0, else minus.
GrBtnDraw* createTextButton(int w, int h, const char* caption1, const char* caption2, GrHistTools* tools);
GrBtnDraw* createMagButton(int w, int h, int sign, GrHistTools* tools);
GrBtnDraw* createHiLoButton(int w, int h, GrHistTools* tools);
GrBtnDraw* createPlayButton(int w, int h, GrHistTools* tools);
