/*
 * Holds the installed main window and runs a runtime call again after each successful
 * re-synchronisation, up to the shared limit.
 */
#include "editor/mainform.h"

QVMainForm* theMainForm = nullptr;

void setMainForm(QVMainForm* form) { theMainForm = form; }

RTStatus callWithSyncCounted(DefCord cord, ControllerRT* runtime, const std::function<RTStatus()>& call,
                             int& resyncs) {
  RTStatus status = call();
  // When resyncs already stands at 3, the call above still runs once but is not repeated.
  while (resyncs < kMostResyncs && theMainForm != nullptr && theMainForm->checkSync(cord, runtime, status)) {
    ++resyncs;
    status = call();
  }
  return status;
}

RTStatus callWithSync(DefCord cord, ControllerRT* runtime, const std::function<RTStatus()>& call) {
  int resyncs = 0;
  return callWithSyncCounted(cord, runtime, call, resyncs);
}
