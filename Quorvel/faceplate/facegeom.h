// Pixel geometry of the faceplate's strips (pin cells, switch boxes, arrow
// anchors) and the hover test, from the design-unit conversions of the
// drawing tools handed in as plain functions.
#pragma once

#include <cstdint>
#include <functional>

#include "Quorvel/faceplate/facetables.h"
#include "Quorvel/faceplate/pinstates.h"

struct PxRect {
  int32_t left = 0, top = 0, right = 0, bottom = 0;
  bool empty() const { return right <= left || bottom <= top; }
  bool contains(int32_t x, int32_t y) const { return x >= left && x < right && y >= top && y < bottom; }
  bool operator==(const PxRect&) const = default;
};

// The conversions and pitches of one window size.
struct FaceScale {
  std::function<int32_t(int32_t)> toX;  // design units to pixels
  std::function<int32_t(int32_t)> toY;
  int32_t pitch = 0;      // X(pin pitch)
  int32_t halfPitch = 0;  // X(pin pitch / 2)
};

// The cell of pin i, p x p pixels.
PxRect pinCellOf(const TmplConnector& c, int32_t i, const FaceScale& s);
// The switch box of pin i: only right-hand strips have one; empty elsewhere.
PxRect switchBoxOf(const TmplConnector& c, int32_t i, const FaceScale& s);
// Where pin i's arrow is anchored.
void arrowAnchorOf(const TmplConnector& c, int32_t i, const FaceScale& s, int32_t& x, int32_t& y);

// What the pointer is over.
struct FaceHover {
  bool display = false;
  PinRef option;     // a pin with more than one option
  PinRef switchPin;  // a pin with a switch box
  bool any() const { return display || option.valid() || switchPin.valid(); }
  void clear() { *this = FaceHover{}; }
};

// The hover test at (x, y), already in picture pixels: true when what is
// hovered changed (the picture must be redrawn).
bool hoverTest(FaceHover& hover, int32_t x, int32_t y, const PxRect& display, const TmplConnectorList& connectors,
               const FaceScale& s);
