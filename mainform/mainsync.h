// The main window's synchronisation part, for every pane, tab and form that
// calls a runtime: a definition the runtime reports out of sync is brought
// up to date, and the call is made again.
#pragma once

#include <cstdint>
#include <functional>

#include "model/controllerrt.h"
#include "model/defcord.h"

class DeviceDef;

// What a synchronisation brings up to date, in the order of the runtime's
// out-of-sync codes 101013 to 101016.
enum class SyncKind : int32_t {
  kController = 0,
  kComm = 1,
  kDeviceDef = 2,
  kDeviceProgram = 3,
};

// The kind a runtime status asks to synchronise; false for a status that
// is none of the out-of-sync codes.
bool syncKindOfStatus(const RTStatus& status, SyncKind& kind);

class MainFormSync {
 public:
  virtual ~MainFormSync() = default;
  // True only when status was one of the out-of-sync codes and the
  // re-synchronisation succeeded: the caller repeats its runtime call
  // (through callWithSync, which bounds the repeats).
  virtual bool checkSync(DefCord /*cord*/, ControllerRT* /*runtime*/, RTStatus /*status*/) { return false; }
  // Brings the runtime up to date with the definition at cord.
  virtual bool syncDefinition(ControllerRT* /*runtime*/, DefCord /*cord*/, SyncKind /*kind*/) { return false; }
  // True when the device's program identity matches the project's; else it
  // offers the synchronisation and answers its result.
  virtual bool syncDeviceProgram(ControllerRT* runtime, DeviceDef* device) = 0;
};

// The installed main window's part; null while none is installed.
MainFormSync* mainFormSync();

// A runtime that keeps answering out of sync cannot keep a caller looping:
// at most this many successful re-synchronisations per operation.
constexpr int kMostResyncs = 3;

// The retry loop every device operation runs: the call, then, while the
// main window's checkSync re-synchronised an out-of-sync definition (at
// most kMostResyncs times), the call again. Answers the last status;
// without a main window the first.
RTStatus callWithSync(DefCord cord, ControllerRT* runtime, const std::function<RTStatus()>& call);
// The same, counting the re-synchronisations into resyncs (for loops that
// carry a try count of their own across calls).
RTStatus callWithSyncCounted(DefCord cord, ControllerRT* runtime, const std::function<RTStatus()>& call,
                             int& resyncs);
