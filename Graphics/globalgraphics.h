// The one shared set of pens and brushes: bevel pens, a pen and a brush of
// each standard palette colour, and the null pen. Made before any window
// exists, never changed, never deleted by users.
#pragma once

#include "platform/gdi/gdiobjects.h"

class GlobalGraphics {
 public:
  // Line i of a bevel of n lines: white innermost, 0xF0F0F0 next, 0xE0E0E0 further out.
  virtual GdiPen* LightPen(int i, int n) = 0;
  // 0x404040 for i <= 0, 0x808080, 0xA0A0A0, 0xC8C8C8 for i >= 3.
  virtual GdiPen* DarkPen(int i) = 0;
  virtual GdiPen* PalettePen(int k) = 0;  // k 0..19, unchecked
  virtual GdiPen* NullPen() = 0;
  virtual GdiBrush* PaletteBrush(int k) = 0;  // k 0..19, unchecked

 protected:
  ~GlobalGraphics() = default;
};

extern GlobalGraphics* const g_globalGraphics;
