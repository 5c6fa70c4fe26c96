// The two comms that run no transport: the simulated comm CommRTSim (a comm
// of port kind 5, one simulated device per device of its definition) and
// the internal comm CommRTNCInt (the controller's own device, under the comm
// name "InternalComm"). Both step their devices every 500 ms on a thread of
// their own and answer the wire-only operations (uploads, flashing, clock,
// address changes, Modbus points) with success or 101007.
#pragma once

#include <cstdint>

#include "runtime/commrt.h"

class CommDef;
class DeviceDef;
class DeviceDefParent;
class RTdata;

CommRTDevice* newCommRTSim(CommDef* def, RTdata* data, double recordingInterval);

// owner: where a re-synchronised internal device definition is attached.
// Without a device definition there is no comm (null).
CommRT* newCommRTNCInt(DeviceDefParent* owner, DeviceDef* device, RTdata* data, double recordingInterval);

// What tests and benchmarks change of a new comm.
struct SimCommSetup {
  bool startThread = true;  // false: the caller steps (simCommSteps)
  int32_t stopWaitMs = 2000;
  // 15000 for the simulated comm, 3000 for the internal comm when 0.
  int32_t destroyWaitMs = 0;
};
CommRTDevice* newCommRTSimWith(CommDef* def, RTdata* data, double recordingInterval, const SimCommSetup& setup);
CommRT* newCommRTNCIntWith(DeviceDefParent* owner, DeviceDef* device, RTdata* data, double recordingInterval,
                           const SimCommSetup& setup);

// One pass of a comm's thread without its 500 ms wait: every device of the
// simulated comm once in list order, or the internal comm's device.
class SimCommSteps {
 public:
  virtual ~SimCommSteps() = default;
  virtual void StepAll() = 0;
};
// The stepper of a comm made here; null for any other comm.
SimCommSteps* simCommSteps(CommRT* comm);
