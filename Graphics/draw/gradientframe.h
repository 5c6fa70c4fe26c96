// Smoothed shapes of the widget faces: the gradient cushion frame and the
// rounded-rectangle outline path.
#pragma once

#include "forms_src/grcolor.h"
#include "platform/gdi/gdidc.h"
#include "platform/gdi/gdiplus.h"

// Kept for the widget factories' order of work: the smoothed drawing needs
// no start-up here, so the first call only records that it happened.
void startGdiplus();
bool gdiplusStarted();

// Fills rect (left, top, right, bottom) with a cushion: bands rx wide at the
// sides and ry high at top and bottom running from outer at the border to
// inner, quarter-pie corners shading from outer at the rim to inner, and a
// solid inner middle.
void drawGradientFrame(GdiDC* dc, const GdiRect& rect, int rx, int ry, const GrColor& outer, const GrColor& inner);

// Resets path to a closed rounded rectangle with corner boxes cw x ch.
void makeRoundRectPath(GpPath& path, int x, int y, int w, int h, int cw, int ch);
