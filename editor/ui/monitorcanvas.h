// What a value monitor asks of the program canvas that shows it. The
// canvas (DevProgqvImpl) implements it; monitors and tests see only this.
#pragma once
#include <cstdint>
#include "editor/connroute.h"
#include "editor/proqvcontents.h"

class SizedDrawingTools;
class ConnectionGraphics;

class MonitorCanvas {
 public:
  virtual ~MonitorCanvas() = default;
  // The canvas's drawing tools and wire graphics (valid while it has a
  // drawing set; monitors exist only then).
  virtual SizedDrawingTools* Tools() = 0;
  virtual ConnectionGraphics* Wires() = 0;
  // Image end points of a connection: source, then target or stub end.
  virtual void ConnectionEnds(const Connection& c, WireEnd& a, WireEnd& b) = 0;
  // Leader lengths in pixels: ToPixelsX(1500) and ToPixelsX(1000).
  virtual int32_t AnalogMonitorSize() = 0;
  virtual int32_t DigitalMonitorSize() = 0;
  // Render bit 0x08, then ProcessRedraw.
  virtual void RedrawMonitors() = 0;
  // A typed value was committed: clear the monitor-typed flag.
  virtual void ClearMonitorTyped() = 0;
  // The close box: hovered element none, monitors bit 0x10 (remade later).
  virtual void MonitorClosed() = 0;
  // Writes a value to a block through the contents.
  virtual bool SetBlockValue(int32_t blockIndex, float value) = 0;
  virtual ProqvContents* Contents() = 0;
};
