// The page-link widget: a grey rounded button with a centred, word-wrapped
// text, rendered on its first draw; the text is underlined while the
// pointer rests on it.
#pragma once

#include "Graphics/grobject.h"

class GrLink : public GrObject {
 public:
  virtual void Draw(GdiDC* hdc, int x, int y, bool focus, bool selected) = 0;
  // Sets the hover flag to whether the point (widget pixels) is on the text;
  // true when it changed. Before the first draw nothing is on the text.
  virtual bool UpdateHover(int x, int y) = 0;
};

// The face name is not used: the link draws with the font of its scale.
// colorIndex is a standard palette index (0..19). The text is copied.
// Null when memory runs out.
GrLink* createGrLink(const char* face, int colorIndex, const char* text, SizedDrawingTools* tools);

const void* grSharedParts(GrLink* widget);
