// The benchmark programs' local controller runtime set-up: simulated comms
// stepped by the benchmark (once when made), not by threads. A program that
// includes this header links what it includes (bench/CMakeLists.txt).
#pragma once

#include "runtime/commrtsim.h"
#include "runtime/ctrlrtlocal.h"

// first, when given, takes the first comm made.
inline LocalRTSetup steppedSetup(CommRTDevice** first = nullptr) {
  LocalRTSetup s;
  s.useProgramRecorder = false;
  s.makeComm = [first](CommDef* def, RTdata* data, double interval) -> CommRT* {
    SimCommSetup sim;
    sim.startThread = false;
    CommRTDevice* c = newCommRTSimWith(def, data, interval, sim);
    if (first != nullptr && *first == nullptr) *first = c;
    simCommSteps(c)->StepAll();
    return c;
  };
  s.makeInternal = [](DeviceDefParent* owner, DeviceDef* device, RTdata* data, double interval) -> CommRT* {
    SimCommSetup sim;
    sim.startThread = false;
    return newCommRTNCIntWith(owner, device, data, interval, sim);
  };
  return s;
}
