/*
 * Gives each curve a strong and a light colour by index, as a colour value or as a shared brush.
 * Every lookup wraps its index first, so one index picks matching entries from both palettes: 40
 * becomes 8, {0, 107, 0} with {179, 211, 179}. Brushes are created on demand in two static caches
 * that keep ownership.
 */
#include "Graphics/chart/histcurvecolors.h"

#include <memory>

const GrColor g_histCurvePalette[kHistCurveColors] = {
    {1, 1, 1},       {225, 0, 0},     {0, 225, 0},     {0, 0, 225},     {107, 0, 0},     {225, 107, 0},
    {0, 225, 107},   {107, 0, 225},   {0, 107, 0},     {225, 0, 107},   {107, 225, 0},   {0, 107, 225},
    {0, 43, 43},     {225, 43, 43},   {43, 225, 43},   {43, 43, 225},   {11, 0, 0},      {225, 11, 0},
    {0, 225, 11},    {11, 0, 225},    {107, 11, 0},    {225, 107, 31},  {11, 225, 107},  {107, 11, 225},
    {11, 107, 0},    {225, 11, 107},  {107, 225, 11},  {11, 107, 225},  {11, 43, 43},    {225, 11, 43},
    {43, 225, 11},   {11, 43, 225},
};

// Entry i is the light partner of entry i in the strong palette, so reordering one table means
// reordering the other.
const GrColor g_histCurveLightPalette[kHistCurveColors] = {
    {179, 179, 179}, {246, 179, 179}, {179, 246, 179}, {179, 179, 246}, {211, 179, 179}, {246, 211, 179},
    {179, 246, 211}, {211, 179, 246}, {179, 211, 179}, {246, 179, 211}, {211, 255, 179}, {179, 211, 246},
    {179, 191, 191}, {246, 191, 191}, {191, 246, 191}, {191, 191, 246}, {182, 179, 179}, {246, 182, 179},
    {179, 246, 182}, {211, 182, 246}, {182, 211, 179}, {246, 211, 188}, {182, 246, 211}, {211, 182, 246},
    {182, 211, 179}, {246, 182, 211}, {211, 246, 182}, {182, 211, 246}, {182, 191, 191}, {246, 182, 191},
    {191, 246, 182}, {182, 191, 246},
};

namespace {

// The remainder of a negative number is negative in C++, hence the second step: -1 gives -1 + 32 =
// 31, while 33 gives 1.
int wrap(int index) { return ((index % kHistCurveColors) + kHistCurveColors) % kHistCurveColors; }

// Fills an empty slot once and then returns the same pointer for that index. The test and the fill
// take no lock, so two threads must not call this at once.
GdiBrush* cached(std::unique_ptr<GdiBrush> (&cache)[kHistCurveColors], const GrColor* palette, int index) {
  const int i = wrap(index);
  if (!cache[i]) cache[i] = std::make_unique<GdiBrush>(false, palette[i].toColorRef());
  return cache[i].get();
}

std::unique_ptr<GdiBrush> g_brushes[kHistCurveColors];
std::unique_ptr<GdiBrush> g_lightBrushes[kHistCurveColors];

}  // namespace

ColorRef histCurveColor(int index) { return g_histCurvePalette[wrap(index)].toColorRef(); }
ColorRef histCurveLightColor(int index) { return g_histCurveLightPalette[wrap(index)].toColorRef(); }
GdiBrush* histCurveBrush(int index) { return cached(g_brushes, g_histCurvePalette, index); }
GdiBrush* histCurveLightBrush(int index) { return cached(g_lightBrushes, g_histCurveLightPalette, index); }
