// Polygon arrows and arrow heads of one size in eight orientations, drawn
// with the pen and brush selected in the context (connections, block pins).
#pragma once

#include "platform/gdi/gdidc.h"

class ArrowGraphics {
 public:
  virtual ~ArrowGraphics() = default;
  // Kinds 1..8 are drawn translated by (x, y); others draw nothing.
  virtual void Draw(GdiDC* dc, int kind, int x, int y) = 0;
  virtual int GetWidth(int kind) = 0;   // kind 0..8
  virtual int GetHeight(int kind) = 0;  // kind 0..8
};

// A new set for size n, owned by the caller; null when memory runs out.
ArrowGraphics* createArrowGraphics(int n);
