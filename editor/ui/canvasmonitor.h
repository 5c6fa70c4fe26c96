// A value monitor as the program canvas holds, draws and feeds it: the
// analog and digital monitors (qvmonitor.h), or a test's stand-in made by
// a maker installed in their place.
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
  virtual const MonitorRecord& Record() const = 0;
  // The leader and the item, in image pixels.
  virtual void Draw(GdiDC* dc, bool highlighted) = 0;
  // The item's area in the brush (the pick map).
  virtual void FillArea(GdiDC* dc, GdiBrush* brush) = 0;
  // Input forwarded to the item, points in image pixels; a monitor that
  // takes none keeps these.
  virtual bool MouseDown(int32_t, int32_t, unsigned) { return false; }
  virtual void MouseMove(int32_t, int32_t) {}
  virtual void MouseUp(int32_t, int32_t) {}
  virtual bool Char(char) { return false; }
  virtual bool Key(int) { return false; }
  // True when the shown value changed.
  virtual bool SetValue(float) { return false; }
  // Moves the monitor to another placement; the item stays.
  virtual void SetRecord(const MonitorRecord&) {}
  // The device block index of the source block.
  virtual int32_t SourceBlockIndex() {
    ProqvBlock* b = Record().connection.source.block;
    return b != nullptr ? b->BlockIndex() : -1;
  }
};

// Makes the monitor of a placement for the canvas: analog when the source
// block is analog, else digital. Null when it cannot be made. The default
// makes the real monitors.
using CanvasMonitorMaker = CanvasMonitor* (*)(const MonitorRecord& record, MonitorCanvas* canvas, bool analog);

// Installs the maker (null restores the default); returns the one it replaces.
CanvasMonitorMaker setCanvasMonitorMaker(CanvasMonitorMaker maker);
CanvasMonitorMaker canvasMonitorMaker();
