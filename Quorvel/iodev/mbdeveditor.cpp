#include "Quorvel/iodev/mbdeveditor.h"

#include <strings.h>

#include <cstdio>
#include <memory>
#include <string>
#include <new>

#include "Quorvel/iodev/deviceaddress.h"
#include "Quorvel/iodev/devrules.h"
#include "Quorvel/iodev/iodev_ids.h"
#include "common_dlgs/commondlgs.h"
#include "mainform/mainsync.h"
#include "mainform/maintree.h"
#include "model/commdef.h"
#include "model/controllerdef.h"
#include "model/devicedef.h"
#include "model/qvdef.h"
#include "qvtoolslib/mbframe.h"
#include "qvtoolslib/mbresult.h"
#include "qvtoolslib/textutil.h"

namespace {

const EditItemDef kMbName(IDC_MB_NAME, EditItemDef::kImmediate, 0);
const EditItemDef kMbAddress(IDC_MB_ADDRESS, EditItemDef::kImmediate, 0);
const ItemDef* const kMbDefs[] = {&kMbName, &kMbAddress, nullptr};

// The text of an exception reply ("MB READ_HOLDING_REG Exception:ILLEGAL
// DATA ADDRESS"); empty for any other result. The transport hands an
// exception over as a complete transaction: the device did answer.
std::string exceptionText(MBResult* result) {
  if (result == nullptr || result->GetState() != kMBComplete || result->GetPduLength() < 2) return {};
  const uint8_t* pdu = result->GetPdu();
  if ((pdu[0] & 0x80) == 0) return {};
  char text[256];
  std::snprintf(text, sizeof text, "MB %s Exception:%s", modbusFunctionName(pdu[0] & 0x7F),
                modbusExceptionName(pdu[1]));
  return text;
}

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

void MBDEVEditor::scanStatus() {
  const uint8_t pdu[] = {3, 0, 100, 0, 1};  // function 3, register 100, one register
  const DefCord cord = deviceCord();
  // The runtime as the project runs it now: the pane never keeps one, as a
  // rebuild or a closed project would leave it running.
  const RuntimeRef runtime = theProject ? theProject->runtimeOfCord(cord) : RuntimeRef();
  if (!runtime) return;
  std::unique_ptr<MBResult> result;
  const RTStatus status = callWithSync(cord, runtime.get(), [&] {
    MBResult* out = nullptr;
    RTStatus s = runtime->CommMBTransaction(cord, device_->getAddress(), pdu, sizeof pdu, out, true);
    result.reset(out);
    return s;
  });
  ShowItem(IDC_MB_ONLINE_ICON, true);
  ShowItem(IDC_MB_ONLINE_LABEL, true);
  if (!status.IsOk()) {
    statusIcon_ = IDI_IODEV_OFFLINE;
    SetText(IDC_MB_STATUS_TEXT, status.text);
  } else if (const std::string refused = exceptionText(result.get()); !refused.empty()) {
    statusIcon_ = IDI_IODEV_OFFLINE;
    SetText(IDC_MB_STATUS_TEXT, refused.c_str());
  } else if (result != nullptr && result->GetState() == kMBComplete) {
    statusIcon_ = IDI_IODEV_ONLINE;
    SetText(IDC_MB_STATUS_TEXT, "Online");
  } else {
    statusIcon_ = IDI_IODEV_OFFLINE;
    SetText(IDC_MB_STATUS_TEXT, result != nullptr ? result->GetErrorText() : "");
  }
  SetNum(IDC_MB_ONLINE_ICON, statusIcon_);
}

QVDevPagePlus* newMBDEVEditor(Form* parent) { return new (std::nothrow) MBDEVEditor(parent); }
