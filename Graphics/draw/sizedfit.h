// The arithmetic of window-sized drawing: fitting an aspect ratio into a
// window, the unit (pixels per 100000 design units) and the conversions.
// No drawing types here, so readers of stored geometry use it without a display.
#pragma once

#include <cstdint>

struct SizedFit {
  int32_t unit = 0;
  int32_t offsetX = 0, offsetY = 0;
  int32_t fittedWidth = 0, fittedHeight = 0;
  int32_t windowWidth = 0, windowHeight = 0;
};

// Centres an area of aspect a : b in a W x H window; the unit comes from the
// fitted area's shorter side times scale. False (nothing usable) for a
// window under 1 x 1, an aspect side under 1, a scale that is not a
// positive finite number, or a unit outside 1 .. 2^31 - 1.
bool fitSizedArea(int32_t width, int32_t height, int32_t aspectW, int32_t aspectH, double scale, SizedFit& out);
// The whole window with unit = 800 / factor, under the same conditions.
bool fitSizedScaled(int32_t width, int32_t height, double factor, SizedFit& out);

// (u * unit + 50000) / 100000 and (p * 100000 + unit / 2) / unit, computed in
// 64 bits (u * unit passes 2^31 at high zoom) and held to the 32-bit range.
int32_t sizedToPixels(int64_t u, int32_t unit);
int32_t sizedToUnits(int64_t p, int32_t unit);
