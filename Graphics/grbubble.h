// The information bubble: white word-wrapped text on a coloured cushion,
// shown above an anchor point and kept inside the fitted drawing area.
// It is measured once, when it is made; the anchor is given at each draw.
#pragma once

#include "Graphics/grobject.h"

class GrInfoBubble : public GrObject {
 public:
  // (x, y) is the anchor in the context's pixels.
  virtual void Draw(GdiDC* hdc, int x, int y) = 0;
};

// colorIndex 5 navy, 8 dark red, any other palette index k on light grey.
// hdc measures the text (up to 255 characters kept); its font is left as
// it was. Null when memory runs out.
GrInfoBubble* createGrToolInfoBubble(const char* text, int colorIndex, SizedDrawingTools* tools, GdiDC* hdc);

// The top-left corner of the text for an anchor: above the anchor by P(1500)
// but not above 0, and not right of the largest left edge.
GdiPoint grBubbleCorner(int x, int y, int textHeight, int gapAbove, int largestLeft);
