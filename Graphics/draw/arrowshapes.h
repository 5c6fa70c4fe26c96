// The polygon arrows and arrow heads of one size, as points relative to a
// shape's origin. No drawing types here, so geometry readers use it alone.
#pragma once

#include <cstdint>

constexpr int kArrowKinds = 9;
constexpr int kArrowMaxPoints = 7;

struct ArrowShape {
  int count = 0;
  int32_t x[kArrowMaxPoints] = {};
  int32_t y[kArrowMaxPoints] = {};
  int32_t yExtent = 0;
  int32_t xExtent = 0;
};

// Kinds 0 (nothing), 1..4 arrows right, left, down, up, 5..8 heads right,
// left, up, down, for the size n.
void buildArrowShapes(int n, ArrowShape (&out)[kArrowKinds]);
