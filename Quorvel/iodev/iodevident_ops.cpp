// The identification tab's buttons: Apply, Apply Change, scan mode, reset,
// program upload, non-volatiles, firmware and Dist. Each runtime call runs
// in the main window's synchronisation loop (callWithSync).
#include <QWidget>
#include <cstdio>
#include <cstring>
#include <memory>

#include "Quorvel/iodev/devrules.h"
#include "Quorvel/iodev/iodev_ids.h"
#include "Quorvel/iodev/iodevident.h"
#include "Quorvel/xfer/ui/xferforms.h"
#include "common_dlgs/commondlgs.h"
#include "mainform/maindevices.h"
#include "mainform/mainsync.h"
#include "forms_src/formintl.h"
#include "model/commdef.h"
#include "model/devicedef.h"
#include "model/devicerules.h"
#include "model/oemconfig.h"
#include "platform/datadir.h"
#include "platform/ui/uiwindow.h"
#include "qvtoolslib/textutil.h"
#include "runtime/hexfile.h"

namespace {

// The name part of a path.
const char* fileNameOf(const char* path) {
  // Returns a pointer into the given path, valid as long as that is. "/fw/a.hex" gives "a.hex"; a
  // path without a slash is returned whole.
  const char* slash = std::strrchr(path, '/');
  return slash != nullptr ? slash + 1 : path;
}

}  // namespace

bool IODEVIdent::Action(int id) {
  trace(__FILE__, __LINE__, "IODEVIdent::Action id=%d", id);
  // The handlers below rely on this test: they use device_ and comm_ without checking them for
  // null.
  if (noDevice_) return true;
  switch (id) {
    case IDC_ID_APPLY:
      applyAll();
      break;
    case IDC_ID_SET_PASSWORD:
      setPassword();
      break;
    case IDC_ID_RESET:
      resetDevice();
      break;
    case IDC_ID_SEND_PROGRAM:
      // A plain upload keeps the password, so the same one is passed as old and new. setPassword
      // is the caller with two different ones.
      sendProgram(device_->getPassword(), device_->getPassword());
      break;
    case IDC_ID_READ_NV:
      readNV();
      break;
    case IDC_ID_WRITE_NV:
      writeNV();
      break;
    case IDC_ID_CLEAR_NV:
      clearNV();
      break;
    case IDC_ID_FIRMWARE:
      updateFirmware();
      break;
    case IDC_ID_SET_CLOCK:
      setClock();
      break;
    case IDC_ID_SET_BAUD:
      setBaudRate();
      break;
    case IDC_ID_SCAN_STATUS:
      scanStatus();
      break;
    case IDC_ID_APPLY_CHANGE:
      applyChange();
      break;
    case IDC_ID_DIST:
      distributePassword();
      break;
    default:
      break;
  }
  return true;
}

void IODEVIdent::applyAll() {
  const RuntimeRef rt = runtime();
  if (!rt) return;
  // Name and address are applied from the pane's copies before the call, so that the synchronised
  // definition holds both. If applyAddress refuses the address, the device is sent with the one it
  // has.
  applyName();
  applyAddress();
  const DefCord cord = deviceCord();
  const RTStatus status = callWithSync(cord, rt.get(), [&] { return rt->DevSyncDef(deviceCord(), device_); });
  if (!status.IsOk()) {
    showError(status);
    // Apply stays available after a failure so that the user can try again; it is disabled only
    // once the definition has gone through.
    Enable(IDC_ID_APPLY, true);
    return;
  }
  Enable(IDC_ID_APPLY, false);
}

// Moves the device from the address it answers at to its project address. With previous address 5
// and project address 12 the runtime gets 5 as the origin; afterwards both are 12, and a second
// press returns early. On failure prevAddress_ stays 5, so the move can be repeated.
void IODEVIdent::applyChange() {
  const RuntimeRef rt = runtime();
  if (!rt) return;
  // Only a device that answers at a unit address moves, and only elsewhere:
  // never from the broadcast address 0.
  if (!isDeviceAddress(prevAddress_) || prevAddress_ == device_->getAddress()) {
    return;
  }
  const DefCord cord = deviceCord();
  const int32_t from = prevAddress_;
  const RTStatus status =
      callWithSync(cord, rt.get(), [&] { return rt->DevChangeAddress(deviceCord(), from); });
  if (!status.IsOk()) {
    showError(status);
    return;
  }
  // The device answers at its project address now.
  prevAddress_ = device_->getAddress();
  // The next address edit must record a new starting point, which applyAddress does only while
  // this flag is clear.
  addressMoved_ = false;
  setAddressTexts();
}

void IODEVIdent::setScanMode(int32_t mode) {
  const RuntimeRef rt = runtime();
  if (!rt) return;
  uint8_t before[16] = {}, after[16] = {};
  // The line's stamp is taken on both sides of the project change, and the runtime gets the
  // matching half of each along with the mode. The three statements must stay in this order, or
  // the two stamps no longer enclose the change.
  comm_->getStamp(before);
  device_->setScanModeNotify(mode);
  comm_->getStamp(after);
  const DefCord cord = deviceCord();
  const RTStatus status = callWithSync(cord, rt.get(), [&] {
    return rt->SetScanMode(deviceCord(), mode, stampHalf(before, 1), stampHalf(after, 1));
  });
  if (!status.IsOk()) showError(status);
}

void IODEVIdent::resetDevice() {
  const RuntimeRef rt = runtime();
  if (!rt) return;
  // A reset is sent through the line's cord plus the device address, unlike the calls that take
  // the device's own cord.
  const DefCord cord = commCord();
  const RTStatus status =
      callWithSync(cord, rt.get(), [&] { return rt->CommSendReset(cord, device_->getAddress()); });
  if (!status.IsOk()) showError(status);
}

void IODEVIdent::sendProgram(const std::string& oldPassword, const std::string& newPassword) {
  const RuntimeRef rt = runtime();
  if (!rt) return;
  // Holds off the status poll while the upload runs.
  active_ = false;
  // Centred above the button.
  const QPoint origin = Intl()->Window()->mapToGlobal(QPoint(0, 0));
  // Worked out in screen coordinates: with the window at (100, 50) and the button at left 20, top
  // 200, width 80, x is 100 + 20 + 40 = 160 and y is 50 + 200 - 80 = 170.
  const int x = origin.x() + ItemLeft(IDC_ID_SEND_PROGRAM) + ItemWidth(IDC_ID_SEND_PROGRAM) / 2;
  const int y = origin.y() + ItemTop(IDC_ID_SEND_PROGRAM) - ItemWidth(IDC_ID_SEND_PROGRAM);
  if (!uploadProgram(this, x, y, rt.get(), device_, oldPassword.c_str(), newPassword.c_str())) return;
  // The project takes the new password only after the upload succeeded; until then it keeps the
  // old one.
  device_->setPassword(newPassword.c_str());
  active_ = true;
  scanStatus();
}

void IODEVIdent::readNV() {
  const RuntimeRef rt = runtime();
  if (!rt) return;
  RTStatus status;
  if (mainFormDevices() != nullptr && mainFormDevices()->readNonVolatiles(rt.get(), device_, status)) {
    // The read may have changed the stored list, so the caption and the state of the write button
    // are worked out again.
    showNVSummary();
    return;
  }
  showError(status);
}

void IODEVIdent::writeNV() {
  const RuntimeRef rt = runtime();
  if (!rt) return;
  RTStatus status;
  if (mainFormDevices() != nullptr && mainFormDevices()->writeNonVolatiles(rt.get(), device_, status)) {
    showSplashSuccess("Success", IDI_IODEV_ONLINE, "Successfully Wrote Non-Volatiles", this, 30);
    return;
  }
  showError(status);
}

void IODEVIdent::clearNV() {
  const RuntimeRef rt = runtime();
  if (!rt) return;
  RTStatus status;
  if (mainFormDevices() != nullptr && mainFormDevices()->clearNonVolatiles(rt.get(), device_, status)) {
    showSplashSuccess("Success", IDI_IODEV_ONLINE, "Successfully Cleared Non-Volatiles", this, 30);
    return;
  }
  showError(status);
}

void IODEVIdent::updateFirmware() {
  const RuntimeRef rt = runtime();
  if (!rt) return;
  char file[kFileBufferSize] = {};
  const std::string folder = platform::dataFolder();
  // The filter is a label and a pattern separated by a NUL. The written NUL at the end and the
  // literal's own one close the list.
  if (!ChooseOpenFile(file, "HEX Files (*.HEX)\0*.hex\0", folder.c_str(), false)) return;
  std::unique_ptr<HexFileReader> reader(CreateHexFileReader(file));
  const char* why = nullptr;
  // why stays null if no reader was created, so the message falls back to an empty text.
  if (!reader || !reader->IsLoaded(&why)) {
    showErrorDialog(" Hex File Error", why != nullptr ? why : "", this);
    return;
  }
  const int32_t type = device_->getDevType();
  const char* name = reader->GetFileName();
  // Only the file name is compared, so a folder that happens to contain the model name does not
  // count as a match. A mismatch is not final: the user may continue, and every answer but the
  // first one cancels.
  if (!hexNameHoldsSearch(fileNameOf(name), hexSearchNameOf(type))) {
    char mismatch[256], question[600];
    std::snprintf(mismatch, sizeof mismatch, "The HEX file does not correspond to the device model(%s)",
                  oemHwCoreName(type));
    std::snprintf(question, sizeof question, "%s\r\n Continue Dev(%d) flashing with (%s)?", mismatch,
                  static_cast<int>(device_->getAddress()), name);
    if (askYesNoCancel(IDI_IODEV_ERROR, "Device Hex miss-match", question, this, 0) != kAnswerFirst) return;
  }
  // Built before the poll is stopped, so an empty result can return without touching active_. The
  // vector owns the bytes and must outlive runFlashForm, which gets a bare pointer.
  const std::vector<uint8_t> blob = writeHexFlashBlob(*reader);
  if (blob.empty()) return;
  active_ = false;
  if (!runFlashForm(this, rt.get(), device_, blob.data(), static_cast<int32_t>(blob.size()))) return;
  active_ = true;
  scanStatus();
}

// Copies this device's password to the chosen devices on the same line. It makes no runtime call
// itself. The vectors hold plain pointers that are not freed here, and null entries are skipped.
void IODEVIdent::distributePassword() {
  if (mainFormDevices() == nullptr) return;
  std::vector<DeviceDef*> others;
  comm_->getOtherDevices(others, device_, 0);
  const std::vector<DeviceDef*> picked = mainFormDevices()->chooseTargetDevices("Password", others, this);
  for (DeviceDef* d : picked) {
    if (d != nullptr) d->setPassword(device_->getPassword());
  }
}
