/*
 * Adds, scales and packs colours held as 16.16 fixed-point channels. Nothing is clamped: sums wrap
 * at 32 bits, and packing keeps only the low 8 bits of the integer part, so 200 + 200 = 400 comes
 * out as 144.
 */
#include "forms_src/grcolor.h"

GrColor GrColor::operator+(const GrColor& o) const {
  GrColor c;
  // Added as unsigned, because signed overflow is undefined in C++.
  c.r = static_cast<int32_t>(static_cast<uint32_t>(r) + static_cast<uint32_t>(o.r));
  c.g = static_cast<int32_t>(static_cast<uint32_t>(g) + static_cast<uint32_t>(o.g));
  c.b = static_cast<int32_t>(static_cast<uint32_t>(b) + static_cast<uint32_t>(o.b));
  return c;
}

uint32_t GrColor::toColorRef() const {
  auto part = [](int32_t ch) { return (static_cast<uint32_t>(ch) >> 16) & 0xFF; };
  return part(r) | (part(g) << 8) | (part(b) << 16);
}

GrColor GrColor::operator*(double factor) const {
  // Through 64 bits so a large factor wraps like the channel sum does instead of overflowing.
  auto mul = [factor](int32_t ch) {
    double v = static_cast<double>(ch) * factor;
    // The product must fit in 64 bits. Channel 128 is stored as 8388608; times 0.5 it is 4194304,
    // which reads as 64.
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<int64_t>(v)));
  };
  GrColor c;
  c.r = mul(r);
  c.g = mul(g);
  c.b = mul(b);
  return c;
}

// Red and blue swap places against toColorRef: {255, 8, 8} gives 0xFFFF0808 here and 0x0808FF
// there.
uint32_t GrColor::toArgb() const {
  auto part = [](int32_t ch) { return (static_cast<uint32_t>(ch) >> 16) & 0xFF; };
  return 0xFF000000u | (part(r) << 16) | (part(g) << 8) | part(b);
}

const GrColor g_stdPalette[kStdPaletteSize] = {
    {0, 0, 0},       {255, 255, 255}, {128, 128, 128}, {224, 224, 224}, {8, 8, 64},
    {8, 8, 128},     {8, 8, 255},     {64, 8, 8},      {128, 8, 8},     {255, 8, 8},
    {48, 96, 48},    {255, 255, 0},   {128, 128, 192}, {192, 128, 128}, {235, 80, 80},
    {210, 40, 40},   {150, 10, 10},   {120, 10, 10},   {180, 100, 100}, {240, 40, 40},
};
