/*
 * Turns runtime statuses into sync kinds and repeats a runtime call while the main window reports
 * a successful re-synchronisation.
 */
#include "mainform/mainsync.h"

bool syncKindOfStatus(const RTStatus& status, SyncKind& kind) {
  if (status.IsOk() || status.code < kRtControllerNotSynced || status.code > kRtProgramNotSynced) return false;
  // The enum follows the code order: 101015 - 101013 = 2, which is kDeviceDef.
  kind = static_cast<SyncKind>(status.code - kRtControllerNotSynced);
  return true;
}

RTStatus callWithSyncCounted(DefCord cord, ControllerRT* runtime, const std::function<RTStatus()>& call,
                             int& resyncs) {
  RTStatus status = call();
  // The count is tested first, so checkSync is not asked again once the limit is reached.
  while (resyncs < kMostResyncs && mainFormSync() != nullptr && mainFormSync()->checkSync(cord, runtime, status)) {
    ++resyncs;
    status = call();
  }
  return status;
}

RTStatus callWithSync(DefCord cord, ControllerRT* runtime, const std::function<RTStatus()>& call) {
  int resyncs = 0;
  return callWithSyncCounted(cord, runtime, call, resyncs);
}
