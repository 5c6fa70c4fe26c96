#include "Quorvel/iodev/mbdeveditor.h"

#include <strings.h>

#include <cstdio>
#include <memory>
#include <new>

#include "Quorvel/iodev/devrules.h"
#include "Quorvel/iodev/iodev_ids.h"
#include "common_dlgs/commondlgs.h"
#include "editor/mainform.h"
#include "model/commdef.h"
#include "model/controllerdef.h"
#include "model/devicedef.h"
#include "qvtoolslib/mbresult.h"
#include "qvtoolslib/textutil.h"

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
  MoveTo(x + 1, y + 8);
  ResizeItem(0, width - 2, height - 10);
  Show();
}

void MBDEVEditor::setCord(DefCord cord) {
  trace(__FILE__, __LINE__, "MBDEVEditor setCord level=%d.", static_cast<int>(cord.level));
  cord_ = cord;
  notReady_ = true;
  if (cord.isEmpty() || !theProject) {
    device_ = nullptr;
    comm_ = nullptr;
    runtime_.reset();
    return;
  }
  if (ControllerDef* node = theProject->controllerOfCord(cord); node != nullptr && node->commCount() > 0) {
    CommDef* first = node->getCommAt(0);
    if (first != nullptr && first->deviceCount() > 0) ownAddress_ = first->getDeviceAt(0)->getAddress();
  }
  device_ = theProject->deviceOfCord(cord);
  comm_ = theProject->commOfCord(cord);
  runtime_ = theProject->runtimeOfCord(cord);
  if (device_ != nullptr && comm_ != nullptr && runtime_) {
    notReady_ = false;
    refresh();
  }
}

DefCord MBDEVEditor::deviceCord() const {
  DefCord cord;
  if (device_ != nullptr) device_->getCord(cord);
  return cord;
}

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

void MBDEVEditor::applyName() {
  // A change of case alone is no new name.
  if (strcasecmp(name_.c_str(), device_->getName()) == 0) return;
  device_->setName(name_.c_str());
  if (theMainForm != nullptr) theMainForm->updateTreeItem(deviceCord());
}

void MBDEVEditor::applyAddress() {
  // An empty, part-typed or reserved text stays in the edit only.
  const int32_t address = deviceAddressOfText(addressText_.c_str());
  if (address < 0 || address == device_->getAddress()) return;
  if (address == ownAddress_ || comm_->indexOfAddress(address) >= 0) {
    char text[64];
    std::snprintf(text, sizeof text, "A device with address (%d) already exists.", static_cast<int>(address));
    showErrorDialog("Device address already exists", text, this);
    showAddress();
    return;
  }
  // Page items that point at the device follow it to its new address.
  const DefCord oldCord = deviceCord();
  DefCord newCord = oldCord;
  newCord.deviceAddress = address;
  theProject->renameCordInPages(oldCord, newCord);
  device_->setAddress(address);
  showAddress();
  if (theMainForm != nullptr) theMainForm->updateTreeItem(deviceCord());
}

void MBDEVEditor::scanStatus() {
  const uint8_t pdu[] = {3, 0, 100, 0, 1};  // function 3, register 100, one register
  const DefCord cord = deviceCord();
  std::unique_ptr<MBResult> result;
  const RTStatus status = callWithSync(cord, runtime_.get(), [&] {
    MBResult* out = nullptr;
    RTStatus s = runtime_->CommMBTransaction(cord, device_->getAddress(), pdu, sizeof pdu, out, true);
    result.reset(out);
    return s;
  });
  ShowItem(IDC_MB_ONLINE_ICON, true);
  ShowItem(IDC_MB_ONLINE_LABEL, true);
  if (!status.IsOk()) {
    SetNum(IDC_MB_ONLINE_ICON, IDI_IODEV_OFFLINE);
    SetText(IDC_MB_STATUS_TEXT, status.text);
  } else if (result != nullptr && result->GetState() == kMBComplete) {
    SetNum(IDC_MB_ONLINE_ICON, IDI_IODEV_ONLINE);
    SetText(IDC_MB_STATUS_TEXT, "Online");
  } else {
    SetNum(IDC_MB_ONLINE_ICON, IDI_IODEV_OFFLINE);
    SetText(IDC_MB_STATUS_TEXT, result != nullptr ? result->GetErrorText() : "");
  }
}

QVDevPagePlus* newMBDEVEditor(Form* parent) { return new (std::nothrow) MBDEVEditor(parent); }
