/*
 * Edits one Modbus device of the project: its name and its unit address go into the project's own
 * device as the two edits change, and a status read asks the device itself through the runtime.
 * setCord has to come first: it looks up device, comm and runtime, and while one of them is
 * missing notReady_ keeps refresh, newvalue and Action away from the device. Typed text is held in
 * name_ and addressText_, which applyName and applyAddress read, so typing and the Apply button
 * end in the same code.
 */
#include "Quorvel/iodev/mbdeveditor.h"

#include <strings.h>

#include <cstdio>
#include <string>
#include <new>

#include "Quorvel/iodev/deviceaddress.h"
#include "Quorvel/iodev/devrules.h"
#include "Quorvel/iodev/iodev_ids.h"
#include "Quorvel/scanlist/scanrefresh.h"
#include "common_dlgs/commondlgs.h"
#include "mainform/mainsync.h"
#include "mainform/maintree.h"
#include "model/commdef.h"
#include "model/controllerdef.h"
#include "model/devicedef.h"
#include "model/qvdef.h"
#include "qvtoolslib/textutil.h"
#include "runtime/devcommands.h"

namespace {

const EditItemDef kMbName(IDC_MB_NAME, EditItemDef::kImmediate, 0);
const EditItemDef kMbAddress(IDC_MB_ADDRESS, EditItemDef::kImmediate, 0);
const ItemDef* const kMbDefs[] = {&kMbName, &kMbAddress, nullptr};

}  // namespace

MBDEVEditor::MBDEVEditor(Form* parent) : Form(IDD_MBDEV_EDITOR, kMbDefs, parent, true) { Hide(); }

void MBDEVEditor::show() {
  refresh();
  Show();
}

void MBDEVEditor::place(int32_t x, int32_t y, int32_t width, int32_t height) {
  refresh();
  placePane(*this, x, y, width, height);
}

void MBDEVEditor::setCord(DefCord cord) {
  trace(__FILE__, __LINE__, "MBDEVEditor setCord level=%d.", static_cast<int>(cord.level));
  cord_ = cord;
  // Set before the lookups, so each way out that finds too little leaves the pane closed to edits;
  // device, comm and runtime together clear it.
  notReady_ = true;
  if (cord.isEmpty() || !theProject) {
    device_ = nullptr;
    comm_ = nullptr;
    return;
  }
  ownAddress_ = controllerOwnAddress(cord);
  device_ = theProject->deviceOfCord(cord);
  comm_ = theProject->commOfCord(cord);
  if (device_ != nullptr && comm_ != nullptr && theProject->runtimeOfCord(cord)) {
    notReady_ = false;
    refresh();
  }
}

DefCord MBDEVEditor::deviceCord() const { return cordOf(device_); }

void MBDEVEditor::showAddress() {
  char text[16];
  std::snprintf(text, sizeof text, "%d", static_cast<int>(device_->getAddress()));
  addressText_ = text;
  // newvalue returns at once while filling_ is set, so a text the pane itself writes is not taken
  // as typed and applied to the device again.
  filling_ = true;
  SetText(IDC_MB_ADDRESS, text);
  filling_ = false;
}

void MBDEVEditor::refresh() {
  SetNum(IDC_MB_PICTURE, IDB_MBDEV_PICTURE);
  ShowItem(IDC_MB_ONLINE_ICON, false);
  ShowItem(IDC_MB_ONLINE_LABEL, false);
  SetText(IDC_MB_STATUS_TEXT, "");
  if (notReady_) return;
  name_ = device_->getName();
  filling_ = true;
  SetText(IDC_MB_NAME, name_.c_str());
  filling_ = false;
  showAddress();
}

bool MBDEVEditor::newvalue(int id, FormValue& value, int) {
  if (filling_ || notReady_) return true;
  const char* text = value.Text() != nullptr ? value.Text() : "";
  if (id == IDC_MB_ADDRESS) {
    addressText_ = std::string(text).substr(0, 19);
    applyAddress();
  } else if (id == IDC_MB_NAME) {
    name_ = std::string(text).substr(0, 255);
    applyName();
  } else {
    return true;
  }
  Enable(IDC_MB_APPLY, true);
  return true;
}

bool MBDEVEditor::Action(int id) {
  trace(__FILE__, __LINE__, "MBDEVEditor::Action id=%d", id);
  if (notReady_) return true;
  if (id == IDC_MB_APPLY) {
    applyName();
    applyAddress();
  } else if (id == IDC_MB_SCAN_STATUS) {
    scanStatus();
  }
  return true;
}

void MBDEVEditor::applyName() { renameDevice(device_, name_.c_str()); }

// A negative result means the text gives no address to apply: the device keeps its address and the
// edit keeps what was typed. A clash instead puts the device's address back in the edit.
void MBDEVEditor::applyAddress() {
  const int32_t address = typedDeviceAddress(device_, addressText_.c_str());
  if (address < 0) return;
  if (deviceAddressClashes(this, comm_, address, ownAddress_)) {
    showAddress();
    return;
  }
  moveDeviceAddress(device_, address);
  showAddress();
  if (mainFormTree() != nullptr) mainFormTree()->updateTreeItem(deviceCord());
}

// "Online" when the device answers with the register; else the runtime's
// or the transport's text, or that of the exception the device answered.
void MBDEVEditor::scanStatus() {
  const DefCord cord = deviceCord();
  // The runtime as the project runs it now: the pane never keeps one, as a
  // rebuild or a closed project would leave it running.
  const RuntimeRef runtime = theProject ? theProject->runtimeOfCord(cord) : RuntimeRef();
  if (!runtime) return;
  DeviceProbe probe;
  const RTStatus status = probeDevice(runtime.get(), cord, device_->getAddress(), probe);
  ShowItem(IDC_MB_ONLINE_ICON, true);
  ShowItem(IDC_MB_ONLINE_LABEL, true);
  // An exception from the device can come with an ok status, so both are looked at: with
  // probe.refused set the offline icon and probe.text are shown.
  const bool online = status.IsOk() && !probe.refused;
  statusIcon_ = online ? IDI_IODEV_ONLINE : IDI_IODEV_OFFLINE;
  SetText(IDC_MB_STATUS_TEXT, online ? "Online" : probe.text.c_str());
  SetNum(IDC_MB_ONLINE_ICON, statusIcon_);
}

// Gives null when there is no memory for the pane, as nothrow new does.
QVDevPagePlus* newMBDEVEditor(Form* parent) { return new (std::nothrow) MBDEVEditor(parent); }
