// The identification tab's commands: connect, find, speed test, the
// history recorder, non-volatiles, reboot, and the project's send,
// synchronisation and retrieval.
#include <QScopedValueRollback>
#include <chrono>
#include <cstring>
#include <limits>

#include "Quorvel/nodepane/nodeident.h"
#include "Quorvel/nodepane/nodepane_ids.h"
#include "Quorvel/nodepane/nodestatus.h"
#include "Quorvel/nodepane/scanctrldef.h"
#include "RemoteQV/lanfinder.h"
#include "common_dlgs/commondlgs.h"
#include "mainform/mainproject.h"
#include "mainform/mainsync.h"
#include "mainform/maintree.h"
#include "model/commdef.h"
#include "model/controllerdef.h"
#include "model/devicedef.h"
#include "qvtoolslib/textutil.h"

namespace {

// The job lives in a function-local static, built on first use, and is returned by reference so
// that setProjectScanJob replaces the same object that syncAllDevices later calls.
ProjectScanJob& projectScanJob() {
  static ProjectScanJob job = runScanControllerDef;
  return job;
}

// A steady clock never steps back when the system time is changed, so the difference of two
// readings is a true duration. Fractions of a millisecond are kept.
double steadyNowMs() {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

std::function<double()>& speedStopwatch() {
  static std::function<double()> now = steadyNowMs;
  return now;
}

constexpr int kSpeedTestPings = 10;
constexpr int kSuccessNoticeTicks = 40;  // two seconds of 50 ms ticks

}  // namespace

// An empty job puts runScanControllerDef back, so the stored job can be called without a check.
void setProjectScanJob(ProjectScanJob job) {
  projectScanJob() = job ? std::move(job) : ProjectScanJob(runScanControllerDef);
}

void setSpeedTestStopwatch(std::function<double()> nowMs) {
  speedStopwatch() = nowMs ? std::move(nowMs) : std::function<double()>(steadyNowMs);
}

// The handlers reached from here may use controller() at once, as connect, record and
// retrieveProject do, because a missing node ends the command first. Unknown ids are ignored, and
// the result is true in every case.
bool ControllerDefIdent::Action(int id) {
  trace(__FILE__, __LINE__, "ControllerDefIdent::Action id=%d", id);
  if (controller() == nullptr) return true;
  switch (id) {
    case IDC_NI_CONNECT:
      connect();
      break;
    case IDC_NI_SCAN_STATUS:
      scanStatus();
      break;
    case IDC_NI_FIND:
      find();
      break;
    case IDC_NI_SPEED_TEST:
      speedTest();
      break;
    case IDC_NI_RECORD_START:
      record(true);
      break;
    case IDC_NI_RECORD_STOP:
      record(false);
      break;
    case IDC_NI_SAVE_NV:
      saveNonVolatiles();
      break;
    case IDC_NI_CLEAR_NV:
      clearNonVolatiles();
      break;
    case IDC_NI_REBOOT:
      reboot();
      break;
    case IDC_NI_SEND:
      sendProject();
      break;
    case IDC_NI_RETRIEVE:
      retrieveProject();
      break;
    case IDC_NI_SYNC_ALL:
      syncAllDevices();
      break;
    default:
      break;
  }
  return true;
}

// The status is scanned first, so that the Connect button follows the state found by that scan: it
// is enabled only when a runtime exists and reports itself offline.
void ControllerDefIdent::connect() {
  scanStatus();
  const RuntimeRef rt = runtime();
  Enable(IDC_NI_CONNECT, rt && rt->IsOffline());
  ControllerDef* node = controller();
  // Setting the name again tells the controller's listener.
  char name[256];
  // The name goes through a local buffer, so setName is not handed the pointer getName returned
  // for the same node.
  copyString(name, node->getName(), sizeof name);
  node->setName(name);
  if (mainFormTree() != nullptr) mainFormTree()->updateTreeItem(cord_);
}

void ControllerDefIdent::find() {
  // Zeroed so that the error dialog gets a terminated string even if the finder writes no message.
  char error[256] = {};
  const char* address = findNetworkControllerOnLan(error, sizeof error);
  if (address == nullptr) {
    showErrorDialog("Error", error, this);
    return;
  }
  char found[300];
  // Copied before the question opens: the address is needed again after the dialog, for both the
  // settings and the host field.
  copyString(found, address, sizeof found);
  char question[400];
  formatToBuffer(question, sizeof question, "Successfully Found %s ", found);
  if (!askOkCancel("Found Linkar", IDI_STATE_ON, question, this, 0, "OK")) return;
  // Fetched only after the dialog, whose message loop may have changed what is selected.
  ControllerDef* node = controller();
  if (node == nullptr) return;
  NetSettings net;
  // The current settings are read first so that only the host changes. They must be stored before
  // rebuildRuntime, which comes next.
  node->getNetSettings(net);
  copyString(net.host, found, sizeof net.host);
  node->setNetSettings(net);
  rebuildRuntime();
  Enable(IDC_NI_CONNECT, true);
  // filling_ stays true while the program itself writes the host field, and returns to its former
  // value at the end of the scope.
  QScopedValueRollback<bool> hold(filling_, true);
  SetText(IDC_NI_HOST, found);
}

// Times ten pings one after another and reports their mean, smallest and largest time. The first
// failed ping ends the test with its error text and no figures, so the division by kSpeedTestPings
// always covers a full set. With nine pings of 2 ms and one of 12 ms, the sum is 30 and the dialog
// shows 3, 2 and 12.
void ControllerDefIdent::speedTest() {
  const RuntimeRef rt = runtime();
  double sum = 0;
  // The smallest starts above any time, so that slow pings show as they are.
  double least = std::numeric_limits<double>::infinity();
  double most = 0;
  for (int i = 0; i < kSpeedTestPings; ++i) {
    const double start = speedStopwatch()();
    const RTStatus s = rt ? rt->Ping() : RTStatus{kRtNotConnected, "No runtime"};
    const double ms = speedStopwatch()() - start;
    if (!s.IsOk()) {
      askOkCancel("Speed Test Error", 0, s.text, this, 0, "OK");
      return;
    }
    sum += ms;
    if (ms < least) least = ms;
    if (ms > most) most = ms;
  }
  char text[256];
  formatToBuffer(text, sizeof text, "AVG MS: %f\r\nMIN MS: %f\r\n MAX MS: %f", sum / kSpeedTestPings, least, most);
  askOkCancel("Speed Test", 0, text, this, 0, "OK");
}

void ControllerDefIdent::record(bool on) {
  ControllerDef* node = controller();
  // The stamp word is read on both sides of the flag change because the runtime's start and stop
  // calls take the two values. Moving either read across setFlagNotify would make them describe
  // the same state.
  const uint64_t before = controllerStampWord(node);
  node->setFlagNotify(on ? 1 : 0);
  const uint64_t after = controllerStampWord(node);
  Enable(IDC_NI_RECORD_STOP, on);
  Enable(IDC_NI_RECORD_START, !on);
  const RuntimeRef rt = runtime();
  RTStatus s{kRtNotConnected, "No runtime"};
  if (rt) s = on ? rt->StartRecord(before, after) : rt->StopRecord(before, after);
  if (!s.IsOk()) {
    showFailure(s);
    return;
  }
  // Reached only once the runtime has accepted the command, so a failed start or stop leaves the
  // icon as it was.
  SetNum(IDC_NI_RECORDING_ICON, on ? IDI_STATE_ON : IDI_STATE_OFF);
}

// A command on the node's own device in the out-of-sync retry loop; false
// after showing its failure.
bool ControllerDefIdent::ownDeviceCommand(RTStatus (ControllerRT::*op)(DefCord)) {
  const DefCord own = ownDeviceCord();
  const RuntimeRef rt = runtime();
  if (!rt) return false;
  // The lambda lets callWithSync issue the same command again. Without a runtime this point is not
  // reached, and the caller gets false with no dialog.
  const RTStatus s = callWithSync(own, rt.get(), [&] { return (rt.get()->*op)(own); });
  if (s.IsOk()) return true;
  showFailure(s);
  return false;
}

void ControllerDefIdent::saveNonVolatiles() {
  if (!ownDeviceCommand(&ControllerRT::DevSaveNV)) return;
  Enable(IDC_NI_SAVE_NV, false);
  SetNum(IDC_NI_NV_ICON, IDI_STATE_ON);
}

// Icon and buttons change only after the device accepted the clear; Save then becomes available
// again.
void ControllerDefIdent::clearNonVolatiles() {
  if (!ownDeviceCommand(&ControllerRT::DevClearNV)) return;
  SetNum(IDC_NI_NV_ICON, IDI_STATE_OFF);
  Enable(IDC_NI_SAVE_NV, true);
  Enable(IDC_NI_CLEAR_NV, false);
}

void ControllerDefIdent::reboot() {
  const RuntimeRef rt = runtime();
  const RTStatus s = rt ? rt->Reset() : RTStatus{kRtNotConnected, "No runtime"};
  if (!s.IsOk()) {
    showFailure(s);
    return;
  }
  // The display is reset before the message is written, so the reboot text is the last thing put
  // there.
  resetStatusDisplay();
  SetText(IDC_NI_STATUS_TEXT, "Shutdown successfull\r\nRebooting...");
}

// Steps 1 and 2 of the send: the save question, then the controller's
// definition replaced in the runtime.
bool ControllerDefIdent::sendDefinition() {
  // Without a project form there is no save question and the send goes on; a refused question
  // stops it before the runtime is touched.
  if (mainFormProject() != nullptr && !mainFormProject()->askSaveProject()) return false;
  ControllerDef* node = controller();
  if (node == nullptr) return false;
  const RuntimeRef rt = runtime();
  return rt && runSetControllerDef(rt.get(), node, false, this);
}

void ControllerDefIdent::offerReboot() {
  if (!askOkReboot("Reboot Linkar", "You have successfully synced\r\nA Reboot is recommended\r\n", this)) return;
  reboot();
}

void ControllerDefIdent::sendProject() {
  if (!sendDefinition()) return;
  offerReboot();
}

// Sends the definition, scans the devices, uploads to those that differ, then offers a reboot. If
// one device is silent and two differ, the warning comes first, and Continue uploads to the two.
// Cancelling there skips upload and reboot, but the definition has already been sent.
void ControllerDefIdent::syncAllDevices() {
  if (!sendDefinition()) return;
  ControllerDef* node = controller();
  const RuntimeRef rt = runtime();
  if (node == nullptr || !rt) return;
  std::vector<DeviceDef*> stale;
  // True means that at least one device failed its ident scan; such devices are not in stale,
  // which holds those that answered with another program.
  const bool silent = projectScanJob()(rt.get(), node, stale, this);
  if (silent && !askOkCancel("Warnning",
                             0,
                             "Warnning, some devices appear offline, these devices will be skipped and not be "
                             "sycned.\r\n",
                             this, 0, "Continue")) {
    return;
  }
  if (!stale.empty()) {
    char result[256] = {};
    if (!runUploadMulti(this, this, ItemLeft(0) + 50, ItemTop(0) + 50, rt.get(), stale, "", "", result)) {
      showErrorDialog("Upload Errors", result, this);
      return;
    }
  }
  offerReboot();
}

// Replaces the project's node by a copy of the definition the server runs. The order matters: the
// copy is made before anything is removed, the panes let go before the old node goes, and the tabs
// are retargeted before the notice opens.
void ControllerDefIdent::retrieveProject() {
  ControllerDef* node = controller();
  char question[400];
  formatToBuffer(question, sizeof question,
                 "The definition of node (%s) will be replaced by the one the server runs.\r\nLocal changes to it "
                 "will be lost.\r\n",
                 node->getName());
  if (!askOkCancel("Retrieve Project From Server", 0, question, this, 0, "OK")) return;
  const RuntimeRef rt = runtime();
  ControllerDef* served = nullptr;
  const RTStatus s = rt ? rt->GetDef(served) : RTStatus{kRtNotConnected, "No runtime"};
  if (!s.IsOk() || served == nullptr) {
    showFailure(s);
    return;
  }
  // The runtime keeps what it runs: the project takes a copy.
  CountedPtr<ControllerDef> copy(cloneControllerDef(served));
  if (copy.isEmpty()) return;
  // Negative when the project has no controller of that name; the copy is then added without a
  // removal.
  const int32_t at = theProject->findController(cord_.controllerName);
  // The panes let go of the node's comms and devices before they go.
  if (at >= 0 && mainFormTree() != nullptr) mainFormTree()->releasePanes();
  if (at >= 0) theProject->removeController(at);
  ControllerDef* added = theProject->addController(copy);
  if (added == nullptr) return;
  // The served definition may carry another name, so cord_ and name_ take the new one. This must
  // precede runtimeRebuilt_, whose handler in the pane looks the node up by this tab's cord.
  copyString(cord_.controllerName, added->getName(), sizeof cord_.controllerName);
  added->getCord(cord_);
  copyString(name_, added->getName(), sizeof name_);
  // The other tabs show the removed node's device: they let go of it before
  // the notice's message loop runs their timers.
  if (runtimeRebuilt_) runtimeRebuilt_();
  showSplashSuccess("Success", IDI_STATE_ON, "Successfully Retrieved Project From Server", this, kSuccessNoticeTicks);
  rebuildRuntime();
  refresh();
  scanStatus();
  if (mainFormTree() != nullptr) mainFormTree()->rebuildTree(cord_);
}
