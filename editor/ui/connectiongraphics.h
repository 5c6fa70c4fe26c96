// Draws the wires of the program canvas and of its printout, and the
// leaders of value monitors, at the scale of one set of drawing tools.
#pragma once

#include <cstdint>

#include "editor/connroute.h"
#include "platform/gdi/gdiobjects.h"

class GdiDC;
class SizedDrawingTools;

class ConnectionGraphics {
 public:
  virtual ~ConnectionGraphics() = default;
  // The normal look of one connection: pen by analog/digital and
  // highlight, an arrow head at the second end unless the target is in
  // manual mode, when the wire stops short of its pin instead.
  virtual void DrawConnection(GdiDC* dc, bool analog, WireEnd first, WireEnd second, bool highlighted, bool arrow,
                              bool targetManual) = 0;
  // The route alone in a wide solid pen of one colour (the pick map).
  virtual void DrawWire(GdiDC* dc, WireEnd first, WireEnd second, ColorRef color) = 0;
  virtual int32_t RouteOffset(WireEnd first, WireEnd second, uint32_t kind) = 0;
  // 2 on the first horizontal run, 3 on the last, else 0.
  virtual int32_t HitTest(WireEnd first, WireEnd second, int32_t px, int32_t py) = 0;
};

// Null when memory runs out; tools must outlive the result.
ConnectionGraphics* newConnectionGraphics(SizedDrawingTools* tools);
