// Colours of the standard palette: three channels in 16.16 fixed point.
#pragma once

#include <cstdint>

struct GrColor {
  int32_t r = 0, g = 0, b = 0;
  constexpr GrColor() = default;
  constexpr GrColor(int red, int green, int blue)
      : r(static_cast<int32_t>(static_cast<uint32_t>(red) << 16)),
        g(static_cast<int32_t>(static_cast<uint32_t>(green) << 16)),
        b(static_cast<int32_t>(static_cast<uint32_t>(blue) << 16)) {}
  GrColor operator+(const GrColor& o) const;
  // Each 16.16 channel times the factor, truncated (darkens palette colours).
  GrColor operator*(double factor) const;
  // COLORREF R | G << 8 | B << 16 of the integer parts (modulo 256).
  uint32_t toColorRef() const;
  // 0xAARRGGBB, opaque, of the integer parts cut to 8 bits.
  uint32_t toArgb() const;
};

constexpr int kStdPaletteSize = 20;
// The standard palette, filled before the program starts and never changed;
// entry 2 is the grey (128, 128, 128), entry 3 the light grey (224, 224, 224).
extern const GrColor g_stdPalette[kStdPaletteSize];
