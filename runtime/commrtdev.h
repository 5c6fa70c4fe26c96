// CommRTDev: the runtime of one real comm of a controller run inside the
// program - its transport behind the ownership wrapper, one device runtime
// per device, the three point managers and the scanner thread. The scanner
// runs a cycle of about one second: every device once in list order, the
// Modbus point reads and writes, the block-value broadcasts, the job pages
// and the hourly clock, one step per reader slot of the process-wide
// "commRTconfig_MRLK" lock so that a reconfiguration waits at most one step.
#pragma once

#include <cstdint>
#include <functional>

#include "Hist/histrecorder.h"
#include "runtime/commrt.h"

class CommDef;
class qvNet;
class RTdata;

// A comm of port kind 0 (serial), 1 (Modbus/TCP gateway), 2 (VeyNet), 3 (Lark
// Mesh) or 4 (server gateway) starts scanning at once. A kind without a
// transport (the simulated kind never comes here) does not start: its line
// operations answer 101004 "No transport for port kind %d".
CommRTDevice* newCommRTDev(CommDef* def, RTdata* data, double recordingInterval);

// What tests and benchmarks change of a new comm.
struct CommRTDevSetup {
  qvNet* net = nullptr;      // taken as the transport instead of the port's
  bool startThread = true;   // false: the caller drives the cycle
  CountedPtr<HistRecorderRT> recorder = g_histRecorder;
  // The pause after a flash job's erase (3000 ms); empty: a real sleep.
  std::function<void(int32_t ms)> flashWait;
};
CommRTDevice* newCommRTDevWith(CommDef* def, RTdata* data, double recordingInterval, const CommRTDevSetup& setup);

// The scanner cycle in parts, as the thread runs it: BeginCycle takes the
// last cycle's working time and gives the wait before the next;
// StartWork restarts the stopwatch; CycleStep runs one step under one
// reader slot and answers false after the cycle's last step.
class CommRTDevCycle {
 public:
  virtual ~CommRTDevCycle() = default;
  virtual int32_t BeginCycle() = 0;
  virtual void StartWork() = 0;
  virtual bool CycleStep() = 0;
  // 1..8, the phase of the next step.
  virtual int32_t Phase() = 0;
  // The stop wait (5000 ms unless a test shortens it).
  virtual void SetStopWaitMs(int32_t ms) = 0;
};
// The cycle of a comm made by newCommRTDev*; null for any other comm.
CommRTDevCycle* commRTDevCycle(CommRTDevice* comm);

// The hourly clock broadcast of every device comm: off unless the key store
// holds "HourlyClock" = "1" under the local comm's key, or a caller turns it on.
bool commHourlyClock();
void setCommHourlyClock(bool on);
