// The faceplate control: a hosted control (dialog control id 1047 on the
// "HW Configuration" tab) that draws the selected device's faceplate with
// every pin showing its function, and edits the device's hardware I/O:
// clicking a pin steps its function (its I/O block replaced), clicking a
// switch box toggles the switch-position inputs, clicking the display opens
// the display-parameter editor.
#pragma once

class DeviceDef;

constexpr int kDevTmplqvControlId = 1047;

class DevTmplqv {
 public:
  virtual ~DevTmplqv() = default;
  // A device (or none): rebuilt and reloaded at the next update.
  virtual void setDevice(DeviceDef* device) = 0;
  // Carries out the pending rebuild, reload, redraw and invalidation.
  virtual void update() = 0;
  // Drops the drawing resources; the next update rebuilds them.
  virtual void release() = 0;
};

// The owner's callback (the hardware-configuration tab).
class DevTmplqvParent {
 public:
  virtual ~DevTmplqvParent() = default;
  virtual void layoutChanged() = 0;
};

// Registers the control's factory under the id (start-up passes 1047). The
// owner hands itself over through the control's Query (a DevTmplqvParent*)
// and gets the DevTmplqv back.
void registerDevTmplqvControl(int id);
