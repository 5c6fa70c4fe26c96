// The runtime of a controller run inside the program: one comm runtime per
// comm of its definition (the scanner of a real line or a simulated comm)
// plus the internal comm that runs the controller's own device. It serves
// the controller runtime interface and the data interface that the
// remote-value blocks of its comms read through.
//
// One process-wide lock "commRTconfig_MRLK" (five reader slots) is shared
// with every device comm: device operations hold a reader slot for the
// lookup and the whole comm call; reconfigurations stop the scanners they
// concern and then take the lock as writer.
#pragma once

#include <cstdint>
#include <functional>

#include "Hist/histrecorder.h"
#include "model/controllerrt.h"

class CommDef;
class CommRT;
class ControllerDef;
class DeviceDef;
class DeviceDefParent;
class WeatherClient;

class ControllerRTLocal : public ControllerRT, public RTdata {};

// What tests, benchmarks and the headless runner change of a new runtime.
struct LocalRTSetup {
  // The comm runtime of a comm definition (null: none is made). Default: a
  // simulated comm for port kind 5, else a device comm.
  std::function<CommRT*(CommDef* def, RTdata* data, double interval)> makeComm;
  // The internal comm of the controller's own device. Default: the
  // internal comm of the simulator.
  std::function<CommRT*(DeviceDefParent* owner, DeviceDef* device, RTdata* data, double interval)> makeInternal;
  // The weather client of a location. Default: the tools' client.
  std::function<WeatherClient*(const char* location)> makeWeather;
  // The recorder the recording operations drive; the program's when unset.
  CountedPtr<HistRecorderRT> recorder;
  bool useProgramRecorder = true;
  // How often a scanner is asked to stop before it is left behind.
  int32_t stopAttempts = 3;
};

// Runs the definition at once (SyncDef without a monitor).
ControllerRTLocal* CreateControllerRTLocal(ControllerDef* def);
ControllerRTLocal* CreateControllerRTLocalWith(ControllerDef* def, const LocalRTSetup& setup);

// The comm runtime that SyncDef makes for a comm definition.
CommRT* createCommRuntime(CommDef* def, RTdata* data, double interval);
