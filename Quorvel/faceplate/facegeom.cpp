/*
 * Turns a strip's design-unit position into pixel rectangles and arrow points, and uses the same
 * rectangles to find what the pointer is over. The hover test looks at the display first, then
 * scans pin cells and switch boxes through one shared search, and clears the hover record before
 * it sets a new target. Results depend on the arguments alone; nothing is kept between calls.
 */
#include "Quorvel/faceplate/facegeom.h"

#include <algorithm>

// Strips on sides 0 and 1 run right with their cells above y; columns run down, one pitch right of
// x. With x 100, y 50 and pitch 10, pin 2 gives (120, 40, 130, 50) or (110, 70, 120, 80).
PxRect pinCellOf(const TmplConnector& c, int32_t i, const FaceScale& s) {
  const int32_t x = s.toX(c.x), y = s.toY(c.y), p = s.pitch;
  if (c.side == 0 || c.side == 1) return {x + i * p, y - p, x + i * p + p, y};
  return {x + p, y + i * p, x + 2 * p, y + i * p + p};
}

PxRect switchBoxOf(const TmplConnector& c, int32_t i, const FaceScale& s) {
  if (c.side != 3 || i < 0 || i >= static_cast<int32_t>(c.pins.size()) || !c.pins[i].switchBox) return {};
  const int32_t x = s.toX(c.x), y = s.toY(c.y), p = s.pitch, h = s.halfPitch;
  const int32_t left = x + h / 2, top = y + i * p + h / 2;
  return {left, top, left + h, top + h};
}

void arrowAnchorOf(const TmplConnector& c, int32_t i, const FaceScale& s, int32_t& ax, int32_t& ay) {
  const double x = s.toX(c.x), y = s.toY(c.y), p = s.pitch;
  switch (c.side) {
    case 0: ax = static_cast<int32_t>(x + i * p + p / 2); ay = static_cast<int32_t>(y - p - p / 4); break;
    case 1: ax = static_cast<int32_t>(x + i * p + p / 2); ay = static_cast<int32_t>(y + p / 4); break;
    case 2: ax = static_cast<int32_t>(x + p / 1.3); ay = static_cast<int32_t>(y + i * p + p / 2.2); break;
    default: ax = static_cast<int32_t>(x + 2.2 * p); ay = static_cast<int32_t>(y + i * p + p / 2.2); break;
  }
}

namespace {

// The limits equal the array bounds in PinStates, so a pin returned here can index its states.
template <typename Hit>
PinRef firstPin(const TmplConnectorList& connectors, Hit hit) {
  const int32_t nc = std::min<int32_t>(static_cast<int32_t>(connectors.size()), kMaxConnectors);
  for (int32_t c = 0; c < nc; ++c) {
    const int32_t np = std::min<int32_t>(static_cast<int32_t>(connectors[c].pins.size()), kMaxPins);
    for (int32_t p = 0; p < np; ++p) {
      if (hit(connectors[c], p)) return {c, p};
    }
  }
  return {};
}

}  // namespace

// Display wins over option pins, and those win over switch boxes. Staying on the same target
// returns false, so the picture is not redrawn.
bool hoverTest(FaceHover& hover, int32_t x, int32_t y, const PxRect& display, const TmplConnectorList& connectors,
               const FaceScale& s) {
  if (!display.empty() && display.contains(x, y)) {
    if (hover.display) return false;
    hover.clear();
    hover.display = true;
    return true;
  }
  const PinRef option = firstPin(connectors, [&](const TmplConnector& c, int32_t p) {
    return c.pins[p].options.size() > 1 && pinCellOf(c, p, s).contains(x, y);
  });
  if (option.valid()) {
    if (hover.option == option) return false;
    hover.clear();
    hover.option = option;
    return true;
  }
  const PinRef sw = firstPin(connectors, [&](const TmplConnector& c, int32_t p) {
    const PxRect box = switchBoxOf(c, p, s);
    return !box.empty() && box.contains(x, y);
  });
  if (sw.valid()) {
    if (hover.switchPin == sw) return false;
    hover.clear();
    hover.switchPin = sw;
    return true;
  }
  if (!hover.any()) return false;
  hover.clear();
  return true;
}
