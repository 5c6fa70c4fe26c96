// The synchronisation service: the questions, the re-definition and upload
// forms, the device program check and the non-volatile services.
#include <chrono>
#include <thread>

#include "Quorvel/mainwnd/syncservice.h"

#include <string>

#include "Quorvel/mainwnd/qvstudio_ids.h"
#include "Quorvel/mainwnd/syncicons_ids.h"
#include "Quorvel/xfer/nvservices.h"
#include "Quorvel/xfer/ui/xferforms.h"
#include "common_dlgs/commondlgs.h"
#include "forms_src/form.h"
#include "model/commdef.h"
#include "model/commportdef.h"
#include "model/controllerdef.h"
#include "model/devicedef.h"
#include "model/devmodels.h"
#include "model/oemconfig.h"
#include "model/project_mgr.h"
#include "model/qvdef.h"
#include "qvtoolslib/bytes.h"
#include "qvtoolslib/textutil.h"

namespace {

// A node of this name has its controller, comm and device definitions synchronised without a
// question; a program upload still asks.
constexpr const char* kBuiltInNode = "DefaultController";

// This counts scans, not pauses: three busy answers in a row cost two pauses, 200 ms in all.
constexpr int kIdentTries = 3;
constexpr int kIdentPauseMs = 100;

// The category is tested before the type, so a device of category 0 or 2 gets the module icon
// whatever its type. A type that no test matches falls through to the thermostat icon.
int deviceIcon(DeviceDef* device) {
  const int32_t type = device->getDevType();
  const int32_t category = devCategory(type);
  if (category == 0 || category == 2) return IDI_SYNC_DEVICE_MODULE;
  if (type == 15 || type == 18) return IDI_SYNC_DEVICE_METER;
  if (type == 8) return IDI_SYNC_DEVICE_DEZAR;
  if (type == 17) return IDI_SYNC_DEVICE_VURED;
  if (type == 19) return oemRovan6Icon();
  return IDI_SYNC_DEVICE_THERMOSTAT;
}

// A comm without a port definition gets the same icon as one of port kind 0.
int commIcon(CommDef* comm) {
  COMMPortDef* port = comm->getPortDef();
  return port == nullptr || port->getPortKind() == 0 ? IDI_APP_DEFAULT : IDI_SYNC_COMM_OTHER;
}

// Bytes 8 to 15 of the device's stamp: its program and configuration times.
uint64_t programStampOf(DeviceDef* device) {
  uint8_t stamp[kDeviceStampSize] = {};
  device->getStamp(stamp);
  // The lowest byte comes first: bytes 01 02 followed by six zeros give 0x0201, which is 513. The
  // result is compared with the stamp of the ident record.
  return loadLE64(stamp + 8);
}

}  // namespace

// True means that the definition was brought up to date, so the caller may repeat the call that
// failed. A status that is no sync matter, a refused question and a failed upload all give false,
// and the listener is then not called.
bool SyncService::checkSync(DefCord cord, ControllerRT* runtime, RTStatus status) {
  SyncKind kind;
  if (!syncKindOfStatus(status, kind) || !syncDefinition(runtime, cord, kind)) return false;
  if (definitionChanged_) definitionChanged_(cord);
  return true;
}

// Finds the definition that the cord names, asks where needed and sends it by the way that suits
// the kind. A cord that leads to no definition of that kind ends in false without a message.
bool SyncService::syncDefinition(ControllerRT* runtime, DefCord cord, SyncKind kind) {
  trace(__FILE__, __LINE__, "SyncService syncDefinition kind=%d.", static_cast<int>(kind));
  if (!theProject || runtime == nullptr) return false;
  RTStatus result = rtStatusOk;
  ControllerDef* node = theProject->controllerOfCord(cord);
  // A cord without a node counts as one to ask about. The null test must stay first, because the
  // name is read through the pointer.
  const bool ask = node == nullptr || std::string(node->getName()) != kBuiltInNode || kind == SyncKind::kDeviceProgram;
  char text[512];
  switch (kind) {
    case SyncKind::kController: {
      if (node == nullptr) return false;
      formatToBuffer(text, sizeof text,
                     "The %s is not in sync with the server.\n\nDo you want to sync this definition to the server?",
                     node->getDisplayName(cordOf(node)));
      // The question is skipped when ask is false, and the upload then starts at once. Anything
      // but consent leaves the server's definition as it is.
      if (ask && !askOkCancel("Controller upload ?", IDI_SYNC_CONTROLLER, text, &owner_, 0, "OK")) return false;
      if (!runSetControllerDef(runtime, node, true, &owner_)) return false;
      break;
    }
    case SyncKind::kComm: {
      CommDef* comm = theProject->commOfCord(cord);
      if (comm == nullptr) return false;
      formatToBuffer(text, sizeof text,
                     "The %s is not in sync with the server.\n\nDo you want to sync this definition to the server?",
                     comm->getDisplayName(cordOf(comm)));
      if (ask && !askOkCancel("Comm upload ?", commIcon(comm), text, &owner_, 0, "OK")) return false;
      if (!runSetCommDef(runtime, comm, &owner_)) return false;
      break;
    }
    case SyncKind::kDeviceDef: {
      DeviceDef* device = theProject->deviceOfCord(cord);
      if (device == nullptr) return false;
      formatToBuffer(text, sizeof text,
                     "The device %s definition is not in sync with the server.\n\nDo you want to sync this "
                     "definition to the server?",
                     device->getDisplayName(cordOf(device)));
      if (ask && !askOkCancel("Device upload ?", deviceIcon(device), text, &owner_, 0, "OK")) return false;
      // This branch calls the runtime directly and leaves its status for the check after the
      // switch; the other branches leave result at its initial ok and return false themselves on
      // failure.
      result = runtime->DevSyncDef(cord, device);
      break;
    }
    case SyncKind::kDeviceProgram: {
      DeviceDef* device = theProject->deviceOfCord(cord);
      if (device == nullptr) return false;
      const char* name = device->getDisplayName(cordOf(device));
      formatToBuffer(text, sizeof text,
                     "The device %s is not in sync with the current program definition.\n\nDo you want to upload "
                     "the program to the device?",
                     name);
      // The ask flag is not consulted here, so the built-in node's devices are asked about too.
      if (!askOkCancel("Device upload ?", deviceIcon(device), text, &owner_, 0, "OK")) return false;
      if (!uploadDeviceProgram(runtime, device)) return false;
      break;
    }
    default:
      return false;
  }
  if (!result.IsOk()) {
    showErrorDialog("Sync Error.", result.text, &owner_);
    return false;
  }
  return true;
}

// The starting notice while the runtime is asked for the device's state
// (an out-of-date device definition is pushed first), then the upload form.
bool SyncService::uploadDeviceProgram(ControllerRT* runtime, DeviceDef* device) {
  const DefCord cord = cordOf(device);
  // The centre of the owner's item 0, where both the notice and the upload form go: left 100 and
  // width 800 give cx 500.
  const int cx = owner_.ItemLeft(0) + owner_.ItemWidth(0) / 2, cy = owner_.ItemTop(0) + owner_.ItemHeight(0) / 2;
  StartingUploadForm* notice = showStartingUpload(&owner_, device->getDisplayName(cord), cx, cy);
  bool ready = false;
  if (runtime->DevGetStatus(cord, ready).code == kRtDeviceNotSynced) runtime->DevSyncDef(cord, device);
  // The notice belongs to this method and has to go before the upload form opens at the same
  // point.
  delete notice;
  // The extra byte leaves room for the ending zero after a password of full length.
  char password[kDevicePasswordSize + 1] = {};
  copyString(password, device->getPassword(), sizeof password);
  // The answer is held in ok so that the password copy can be wiped before returning.
  const bool ok = uploadProgram(&owner_, cx, cy, runtime, device, password, password);
  clearSecret(password, sizeof password);
  return ok;
}

// Works in three steps: identify the device, compare its program stamp with the definition's, then
// read one value as a test. A differing stamp ends in the upload question, and its outcome is
// returned without the test read.
bool SyncService::syncDeviceProgram(ControllerRT* runtime, DeviceDef* device) {
  if (device == nullptr || runtime == nullptr) return false;
  const DefCord cord = cordOf(device);
  DeviceIdentRecord ident;
  int tries = 0, resyncs = 0;
  RTStatus s;
  for (;;) {
    s = runtime->CommScanIdent(cord, device->getAddress(), ident);
    // Scans repeated after a resync count here as well. One resync followed by two busy answers
    // makes three tries, so the second busy answer is not waited for.
    ++tries;
    if (s.code == kRtRepeatIdent && tries < kIdentTries) {
      std::this_thread::sleep_for(std::chrono::milliseconds(kIdentPauseMs));
      continue;
    }
    // The limit is tested first, so once it is reached the user is not asked again and the loop
    // ends with the last status.
    if (resyncs < kMostResyncs && checkSync(cord, runtime, s)) {
      ++resyncs;
      continue;
    }
    break;
  }
  if (!s.IsOk()) {
    showErrorDialog("Error.", s.text, &owner_);
    return false;
  }
  if (ident.stamp != programStampOf(device)) {
    // A copy is re-levelled to name the device itself, leaving cord unchanged.
    DefCord at = cord;
    at.level = kCordDevice;
    return syncDefinition(runtime, at, SyncKind::kDeviceProgram);
  }
  DefCord first = cord;
  first.level = kCordBlock;
  first.blockIndex = 0;
  float value = 0;
  s = callWithSync(cord, runtime, [&] { return runtime->DevGetV(first, value); });
  // Busy passes as success here: the stamps already agree, and the value read is not used.
  if (!s.IsOk() && s.code != kRtBusy) {
    showErrorDialog("Error.", s.text, &owner_);
    return false;
  }
  return true;
}

bool SyncService::readNonVolatiles(ControllerRT* runtime, DeviceDef* device, RTStatus& status) {
  if (device == nullptr) return false;
  const DefCord cord = cordOf(device);
  // The wait is handed over as a callback for nvReadDevice to call. It captures local variables by
  // reference, so it must not outlive this call.
  return nvReadDevice(runtime, device, status, [&] { return waitForDevice(&owner_, cord, runtime); });
}

bool SyncService::writeNonVolatiles(ControllerRT* runtime, DeviceDef* device, RTStatus& status) {
  return nvWriteDevice(runtime, device, status);
}

bool SyncService::clearNonVolatiles(ControllerRT* runtime, DeviceDef* device, RTStatus& status) {
  return nvClearDevice(runtime, device, status);
}
