// The two 32-colour palettes of trend curves (a strong line colour and a
// light one for the band and the highlight) and their brushes, made on first
// use and kept for the rest of the program. Indices wrap modulo 32.
#pragma once

#include "forms_src/grcolor.h"
#include "platform/gdi/gdiobjects.h"

constexpr int kHistCurveColors = 32;
extern const GrColor g_histCurvePalette[kHistCurveColors];
extern const GrColor g_histCurveLightPalette[kHistCurveColors];

ColorRef histCurveColor(int index);
ColorRef histCurveLightColor(int index);
// Shared brushes: never deleted by users. The user-interface thread only.
GdiBrush* histCurveBrush(int index);
GdiBrush* histCurveLightBrush(int index);
