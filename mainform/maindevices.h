// The main window's device services part, for the comm pane and the device
// tabs: the non-volatile values and the choice of target devices.
#pragma once

#include <vector>

#include "model/controllerrt.h"

class DeviceDef;
class Form;

class MainFormDevices {
 public:
  virtual ~MainFormDevices() = default;
  // The device's non-volatile values: read into its "NVInfo" item, written
  // back from it, cleared in the device. False with the runtime's status.
  virtual bool readNonVolatiles(ControllerRT* /*runtime*/, DeviceDef* /*device*/, RTStatus& /*status*/) {
    return false;
  }
  virtual bool writeNonVolatiles(ControllerRT* /*runtime*/, DeviceDef* /*device*/, RTStatus& /*status*/) {
    return false;
  }
  virtual bool clearNonVolatiles(ControllerRT* /*runtime*/, DeviceDef* /*device*/, RTStatus& /*status*/) {
    return false;
  }
  // Chooses in Apply Multi-Device the devices a named definition is copied
  // to; empty when cancelled (and from a window without the dialog).
  virtual std::vector<DeviceDef*> chooseTargetDevices(const char* /*name*/,
                                                      const std::vector<DeviceDef*>& /*candidates*/,
                                                      Form* /*owner*/) {
    return {};
  }
};

// The installed main window's part; null while none is installed.
MainFormDevices* mainFormDevices();
