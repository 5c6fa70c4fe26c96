// The blue-grey panel of the value widgets (bar graphs, numeric field):
// a cushion whose top stays visible as the title strip, a white body
// panel below it whose top corners are squared off, and the smoothed
// rounded outline.
#pragma once

#include "platform/gdi/gdidc.h"
#include "platform/gdi/gdiplus.h"

// The outline pen and path of one scale, shared through a parts cache.
struct GrOutline {
  Argb color = 0;
  float width = 1;
  GpPath path;
  // Colour palette 12 x 0.75, width max(P(200), minWidth), rounded w x h with c x c corners.
  void Make(int penWidth, int w, int h, int c);
};

struct GrPanelSpec {
  int w = 0, h = 0;
  int strip = 0;    // top of the body panel
  int rx = 0, ry = 0;
  int fillLeft = 0;  // 1: the left band starts a pixel in, as the tall panels do
  int fillTop = 0, fillHeight = 0, whiteHeight = 0;
  int cx = 0;  // width of the squaring bands
};

// Draws both cushions, the squaring fills and the outline on dc.
void grDrawPanel(GdiDC* dc, const GrPanelSpec& s, const GrOutline& outline);

// The bar rectangle r moved by (x, y) with its top raised to bottom -
// truncate(height x fraction); a fraction not above 0 (NaN too) draws no
// bar, one above 1 the whole rectangle.
GdiRect grBarFill(const GdiRect& r, int x, int y, float fraction);

// The value and its unit ("%s %s") in palette colour 5, transparent, from
// the top-left corner (x, y), in font.
void grDrawValueText(GdiDC* hdc, GdiObject* font, int x, int y, const char* text, const char* unit);
