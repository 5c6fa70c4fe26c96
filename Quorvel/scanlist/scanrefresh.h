// A line's state from its device: is it answering, which model and program
// it has, and whether that program is the project's and scanned by the
// runtime.
#pragma once

#include "Quorvel/scanlist/scanlist.h"
#include "model/controllerrt.h"
#include "model/defcord.h"

class MsgBase;
struct DeviceProbe;

// Reads register 100 of the line's address (function 3): no answer makes
// the line "N/C"; an answer "On-Line", and then, except for a generic
// Modbus device, the ident scan decides "In-Sync" or "On-Scan" for a
// project device whose program stamp matches. A failed ident scan makes the
// line "N/C" with the warning "Dev(%d) Scan err(%s)." in log. Out-of-sync
// answers go through the main window's re-synchronisation. False only when
// the comm itself is out of sync (101014), which ends a scan batch.
bool refreshLine(ControllerRT* runtime, DefCord commCord, CommDef* comm, ScanListEntry& line, MsgBase& log);

// The presence probe (cmdProbeDevice) at address through the runtime's raw
// transaction on cord, with the main window's re-synchronisation. When the
// runtime refuses the transaction its status comes back, with its text in
// probe.text and probe.state 0; else the probe's own status.
RTStatus probeDevice(ControllerRT* runtime, DefCord cord, int32_t address, DeviceProbe& probe);
