// Wide round-capped lines that run straight across or straight down a
// 32-bit image, filled row by row with the painter's own pixels: the outline
// of each pen width and direction is measured once from a painter stroke
// and then only shifted. The painter's stroker costs far more on thousands
// of short wires than their pixels do.
#pragma once

#include <QImage>

#include "platform/gdi/gdiobjects.h"

// The pens measured; others are left to the painter. The 2-pixel pen's
// cap tip falls on a pixel centre, where the painter's choice changes with
// the place of the line (its arithmetic rounds differently far out).
constexpr int kGdiRoundLineLeastWidth = 3, kGdiRoundLineMostWidth = 64;

// Fills what the painter paints for the line a-b in a round-capped pen
// `width` pixels wide (centred on the pixels of its ends) with a 32-bit
// pixel, inside bound (already inside the image). Returns false, drawing
// nothing, when the line is slanted or has no length, the width is outside
// the measured pens, or the painter's outline could not be measured.
bool gdiFillStraightRoundLine(QImage& img, GdiPoint a, GdiPoint b, int width, GdiRect bound, uint32_t pixel);
