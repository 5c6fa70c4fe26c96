// The size-independent drawing helpers: fonts, graded bevel frames and the
// diagonal gradient of block glyphs.
#pragma once

#include "forms_src/grcolor.h"
#include "platform/gdi/gdidc.h"

// A new font the caller owns: height in GDI's sign rule (positive: cell
// height), escapement in tenths of a degree; the face is cut to 31 characters.
GdiFont* createFont(const char* face, int height, bool bold, bool italic, int escapement);

// Raised and sunken frames of n graded lines on r, whose right and bottom
// are the last drawn column and row; both return the inner rectangle and
// leave the last pen used selected. drawBevelIn with a null dc only computes.
GdiRect drawBevelOut(GdiDC* dc, const GdiRect& r, int n);
GdiRect drawBevelIn(GdiDC* dc, const GdiRect& r, int n);

// Fills r (right and bottom exclusive) with colours that step along the
// anti-diagonals from `from` at the top-left corner towards `to`.
void drawDiagonalGradient(GdiDC* dc, const GdiRect& r, const GrColor& from, const GrColor& to);
