// RTqvNetWrapper: a transport whose every transaction is the controller
// runtime's raw Modbus transaction on one comm, so that code written for a
// qvNet (the Lark Mesh radio, the device command functions) reaches a
// device through a local or a remote controller alike.
#pragma once

#include <functional>

#include "model/controllerrt.h"
#include "model/defcord.h"
#include "model/project_mgr.h"
#include "runtime/qvnet.h"

class CommDef;

// Where the runtime of a cord's controller is found. It is asked again for
// every transaction: a runtime rebuilt in between is the one used, and none
// is held between requests.
using RuntimeLookup = std::function<RuntimeRef(const DefCord& cord)>;

// The open project's runtimes (theProject->runtimeOfCord).
RuntimeLookup projectRuntimeLookup();

// How a runtime call is made: the workbench repeats it while its user
// re-synchronises an out-of-sync definition; empty: called once.
using RuntimeCall =
    std::function<RTStatus(const DefCord& cord, ControllerRT* runtime, const std::function<RTStatus()>& call)>;

// Transaction: the cord, the address and the PDU through
// ControllerRT::CommMBTransaction (waiting for the reply); the wait and
// time-out arguments are not used. A runtime failure, or no runtime, comes
// back as a result of state 3 holding the text. The last request and
// response are none; Close, Lock, Unlock and SetServer do nothing; the name
// is empty.
class RTqvNetWrapper : public qvNet {
 public:
  // The runtime's own status of the last transaction (ok before the first;
  // kRtNotFound without a runtime), for a caller whose re-synchronisation
  // must see an out-of-sync answer rather than a failed transaction.
  virtual RTStatus LastRuntimeStatus() const = 0;
};

// On a comm: its DefCord as the comm gives it now. Neither the comm nor
// anything the lookup hands out is owned.
RTqvNetWrapper* newRTqvNetWrapper(RuntimeLookup runtime, CommDef* comm);
// On a device's DefCord with the runtime given (not owned), each runtime
// call made through call.
RTqvNetWrapper* newRTqvNetWrapper(ControllerRT* runtime, const DefCord& cord, RuntimeCall call);
