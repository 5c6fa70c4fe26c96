// The program canvas's layout over arbitrary extents, zoom and window
// size: no undefined behaviour, never an image over the pixel budget or
// the pick map's side, and a usable scale whenever a drawing set is made.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "editor/canvaslayout.h"

namespace {

template <class T>
T take(const uint8_t*& data, size_t& size) {
  T v{};
  const size_t n = size < sizeof v ? size : sizeof v;
  std::memcpy(&v, data, n);
  data += n;
  size -= n;
  return v;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  CanvasExtents e;
  e.maxLogicX = take<int64_t>(data, size);
  e.maxLogicY = take<int64_t>(data, size);
  e.maxIoRow = take<int64_t>(data, size);
  e.pageWidth = take<int64_t>(data, size);
  const int32_t zoom = take<int32_t>(data, size);
  const int32_t width = take<int32_t>(data, size);
  const int32_t height = take<int32_t>(data, size);
  const CanvasLayout L = layoutCanvas(e, zoom, width, height);
  if (L.pageWidth < 1 || L.pageHeight < 1) __builtin_trap();
  if (!L.ok) return 0;
  if (width < 1) __builtin_trap();
  if (L.width < 1 || L.height < 1 || L.width > kCanvasMaxSide || L.height > kCanvasMaxSide) __builtin_trap();
  if (static_cast<int64_t>(L.width) * L.height > kCanvasPixelBudget) __builtin_trap();
  if (!(L.scale > 0.0) || L.unit < 1) __builtin_trap();
  // The page's width at that unit fits the image.
  if (L.pageWidth * L.unit / 100000 > L.width) __builtin_trap();
  IoRowMarks rows;
  rows.Mark(e.maxIoRow);
  (void)rows.NeedsCap(e.maxIoRow);
  (void)rows.NeedsCap(e.maxLogicX);
  return 0;
}
