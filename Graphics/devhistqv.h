// The history control: a hosted control (dialog control id 1928 in the
// device history tab) that fills its window with one trend chart. It keeps
// an off-screen picture of its client area, draws the chart into it when
// something changed and copies it on paint.
#pragma once

#include "Graphics/grhistitem.h"

constexpr int kDevHistqvControlId = 1928;

// What the owner asks of the control.
class DevHistqv {
 public:
  virtual ~DevHistqv() = default;
  // Keeps the window; no refetch.
  virtual void SetTimeWindow(HistTimeWindow window) = 0;
  // Keeps the list; a built chart takes it and refetches.
  virtual void SetParms(HistParmList parms) = 0;
  virtual void RefreshData() = 0;
  // Carries out the pending rebuilds and redraws.
  virtual void Update() = 0;
};

// The owner's callbacks (the history tab).
class DevHistqvParent {
 public:
  virtual ~DevHistqvParent() = default;
  virtual void Resized() = 0;
  virtual void TimeWindowChanged(const HistTimeWindow* window) = 0;
};

// Registers the control's factory under the id (start-up passes 1928).
// The owner hands itself over through the control's Query (a
// DevHistqvParent*) and gets the DevHistqv back.
void registerDevHistqvControl(int id);
