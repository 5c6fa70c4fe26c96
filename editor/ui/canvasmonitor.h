// A value monitor as the program canvas holds and draws it. The monitor
// library installs the maker that turns a placement into an analog or a
// digital monitor; without one the canvas shows no monitors.
#pragma once

#include <cstdint>

#include "editor/proqvcontents.h"

class GdiBrush;
class GdiDC;
class MonitorCanvas;

class CanvasMonitor {
 public:
  virtual ~CanvasMonitor() = default;
  // The monitor's own copy of its placement.
  virtual const MonitorRecord& Record() = 0;
  // The leader and the item, in image pixels.
  virtual void Draw(GdiDC* dc, bool highlighted) = 0;
  // The item's area in the brush (the pick map).
  virtual void FillArea(GdiDC* dc, GdiBrush* brush) = 0;
};

// Makes the monitor of a placement for the canvas: analog when the source
// block is analog, else digital. Null when it cannot be made.
using CanvasMonitorMaker = CanvasMonitor* (*)(const MonitorRecord& record, MonitorCanvas* canvas, bool analog);

// Installs the maker (null removes it); returns the one it replaces.
CanvasMonitorMaker setCanvasMonitorMaker(CanvasMonitorMaker maker);
CanvasMonitorMaker canvasMonitorMaker();
