// The identification tab's pane operations, its form (clear and load), the
// status poll, the identity scan and the edits.
#include "Quorvel/iodev/iodevident.h"

#include <strings.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "Quorvel/iodev/deviceaddress.h"
#include "Quorvel/iodev/devrules.h"
#include "Quorvel/iodev/iodev_ids.h"
#include "Quorvel/scanlist/scanlist.h"
#include "Quorvel/scanlist/scanops.h"
#include "common_dlgs/commondlgs.h"
#include "mainform/mainproject.h"
#include "mainform/mainsync.h"
#include "mainform/maintree.h"
#include "model/commdef.h"
#include "model/controllerdef.h"
#include "model/devicedef.h"
#include "model/devmodels.h"
#include "model/oemconfig.h"
#include "model/qvdef.h"
#include "model/qvhwprog.h"
#include "qvtoolslib/textutil.h"
#include "runtime/nvlist.h"

namespace {

// Short names for the two resize options that the table below repeats: groups and bars grow with
// the pane, the value texts follow its right edge.
constexpr int kGrowW = kOptGrowWidth;
constexpr int kRight = kOptFollowRight;
const EditItemDef kIdName(IDC_ID_NAME, EditItemDef::kImmediate, 0);
const EditItemDef kIdAddress(IDC_ID_ADDRESS, EditItemDef::kImmediate, 0);
const EditItemDef kIdPrevAddress(IDC_ID_PREV_ADDRESS, EditItemDef::kImmediate, 0);
const EditItemDef kIdPassword(IDC_ID_PASSWORD, EditItemDef::kImmediate, 0);
const AnyItemDef kIdGroup(IDC_ID_GROUP, kGrowW);
const AnyItemDef kIdAddressGroup(IDC_ID_ADDRESS_GROUP, kGrowW);
const AnyItemDef kIdResourceGroup(IDC_ID_RESOURCE_GROUP, kGrowW);
const AnyItemDef kIdStatusGroup(IDC_ID_STATUS_GROUP, kGrowW | kOptGrowHeight);
const AnyItemDef kIdStatusText(IDC_ID_STATUS_TEXT, kGrowW | kOptGrowHeight);
const AnyItemDef kIdScan(IDC_ID_SCAN_STATUS, kGrowW | kOptFollowBottom);
const AnyItemDef kIdLeftGroup(IDC_ID_LEFT_GROUP, kOptGrowHeight);
const ProgressItemDef kIdBarProgram(IDC_ID_BAR_PROGRAM, 0, 100, 1, kGrowW);
const ProgressItemDef kIdBarData(IDC_ID_BAR_DATA, 0, 100, 1, kGrowW);
const ProgressItemDef kIdBarAnalogs(IDC_ID_BAR_ANALOGS, 0, 100, 1, kGrowW);
const ProgressItemDef kIdBarDigitals(IDC_ID_BAR_DIGITALS, 0, 100, 1, kGrowW);
const AnyItemDef kIdValueProgram(IDC_ID_VALUE_PROGRAM, kRight);
const AnyItemDef kIdValueData(IDC_ID_VALUE_DATA, kRight);
const AnyItemDef kIdValueAnalogs(IDC_ID_VALUE_ANALOGS, kRight);
const AnyItemDef kIdValueDigitals(IDC_ID_VALUE_DIGITALS, kRight);
// The list ends with nullptr, so a new item goes before it.
const ItemDef* const kIdentDefs[] = {&kIdName,          &kIdAddress,      &kIdPrevAddress,   &kIdPassword,
                                     &kIdGroup,         &kIdAddressGroup, &kIdResourceGroup, &kIdStatusGroup,
                                     &kIdStatusText,    &kIdScan,         &kIdLeftGroup,     &kIdBarProgram,
                                     &kIdBarData,       &kIdBarAnalogs,   &kIdBarDigitals,   &kIdValueProgram,
                                     &kIdValueData,     &kIdValueAnalogs, &kIdValueDigitals, nullptr};

// A fixed-size text of the identification record, which need not end in a NUL.
std::string identField(const char* field, size_t size) { return std::string(field, strnlen(field, size)); }

// The poll refreshes the icon when the count passes this: about once a second.
constexpr int32_t kPollTicks = 20;

}  // namespace

// The pane starts hidden and with noDevice_ set; setCord supplies the device and show makes it
// visible.
IODEVIdent::IODEVIdent(Form* parent) : Form(IDD_IODEV_IDENT, kIdentDefs, parent, true), MsgBase("DevIdent", -1) {
  Hide();
}

void IODEVIdent::show() {
  // active_ must be set before refresh: loading the form updates the connection icon, and a failed
  // link clears active_ again. Set afterwards, it would restart a poll that had just been stopped.
  active_ = true;
  shown_ = true;
  refresh();
  Show();
}

void IODEVIdent::place(int32_t x, int32_t y, int32_t width, int32_t height) {
  MoveTo(x, y);
  ResizeItem(0, width, height);
  show();
}

// Clearing shown_ makes a later setCord store the new device without filling the form; the next
// show does that.
void IODEVIdent::hide() {
  active_ = false;
  shown_ = false;
  Hide();
}

void IODEVIdent::setCord(DefCord cord) {
  trace(__FILE__, __LINE__, "IODEVIdent setCord level=%d.", static_cast<int>(cord.level));
  // The pane counts as empty until device, line and runtime have all been found. device_ may be
  // set while noDevice_ is still true, so code must test noDevice_ and not the pointer alone.
  noDevice_ = true;
  if (cord.isEmpty() || !theProject) {
    device_ = nullptr;
    comm_ = nullptr;
    if (shown_) refresh();
    return;
  }
  // Kept for applyAddress, which passes it to the clash test together with the line's devices.
  ownAddress_ = controllerOwnAddress(cord);
  device_ = theProject->deviceOfCord(cord);
  comm_ = theProject->commOfCord(cord);
  if (device_ != nullptr && comm_ != nullptr && theProject->runtimeOfCord(cord)) {
    noDevice_ = false;
    // A newly selected device is taken to answer at its project address. With addressMoved_
    // cleared, the first address edit records this starting point.
    prevAddress_ = device_->getAddress();
    addressMoved_ = false;
  }
  if (shown_) refresh();
}

void IODEVIdent::defChanged(DefCord cord) {
  // Apply is disabled only when the changed definition is the one shown here; changes to other
  // devices leave the button alone.
  if (!noDevice_ && deviceCord().equals(cord)) Enable(IDC_ID_APPLY, false);
}

DefCord IODEVIdent::deviceCord() const { return cordOf(device_); }

// Gives an empty reference when there is no project or no device, so callers test the result
// before using it. Operations hold the reference in a local for the length of the call.
RuntimeRef IODEVIdent::runtime() const {
  return theProject && device_ != nullptr ? theProject->runtimeOfCord(deviceCord()) : RuntimeRef();
}

DefCord IODEVIdent::commCord() const {
  DefCord cord;
  if (comm_ != nullptr) comm_->getCord(cord);
  return cord;
}

// Besides drawing the icon, remembers it for the three status items, so that ConnectionIcon,
// OnlineIcon and SyncIcon report what was last set. Other ids are only drawn.
void IODEVIdent::setIcon(int id, int32_t icon) {
  SetNum(id, icon);
  if (id == IDC_ID_CONNECTION) connectionIcon_ = icon;
  if (id == IDC_ID_ONLINE_ICON) onlineIcon_ = icon;
  if (id == IDC_ID_SYNC_ICON) syncIcon_ = icon;
}

void IODEVIdent::showError(const RTStatus& status) { showErrorDialog("Error.", status.text, this); }

void IODEVIdent::refresh() {
  if (noDevice_) {
    clearForm();
  } else {
    loadForm();
  }
}

void IODEVIdent::clearForm() {
  // While filling_ is set, newvalue and newselect return at once, so texts the pane writes itself
  // are not taken for edits by the user.
  filling_ = true;
  for (int id : {IDC_ID_NAME, IDC_ID_ADDRESS, IDC_ID_PASSWORD, IDC_ID_STATUS_TEXT}) SetText(id, "");
  SetText(IDC_ID_APPLY_CHANGE, "Set to ( 1 )");
  SetText(IDC_ID_PREV_ADDRESS, "0");
  for (int id : {IDC_ID_BAR_PROGRAM, IDC_ID_BAR_DATA, IDC_ID_BAR_ANALOGS, IDC_ID_BAR_DIGITALS}) SetReal(id, 0);
  for (int id : {IDC_ID_VALUE_PROGRAM, IDC_ID_VALUE_DATA, IDC_ID_VALUE_ANALOGS, IDC_ID_VALUE_DIGITALS}) SetText(id, "0");
  for (int id : {IDC_ID_ONLINE_ICON, IDC_ID_ONLINE_LABEL, IDC_ID_SYNC_ICON, IDC_ID_SYNC_LABEL}) ShowItem(id, false);
  SetText(IDC_ID_WRITE_NV, "Write Non-Volatiles");
  for (int id : {IDC_ID_WRITE_NV, IDC_ID_FIRMWARE, IDC_ID_SET_CLOCK, IDC_ID_SET_BAUD}) Enable(id, false);
  filling_ = false;
}

// The button names the address the device will move to, the edit the one it answers at now. With
// project address 12 and previous address 5 they read "Set to ( 12 )" and "5". device_ must not be
// null.
void IODEVIdent::setAddressTexts() {
  char text[48];
  std::snprintf(text, sizeof text, "Set to ( %d )", static_cast<int>(device_->getAddress()));
  SetText(IDC_ID_APPLY_CHANGE, text);
  std::snprintf(text, sizeof text, "%d", static_cast<int>(prevAddress_));
  SetText(IDC_ID_PREV_ADDRESS, text);
}

void IODEVIdent::loadForm() {
  // Without this guard, loading the name or address could be applied back to the device and enable
  // Apply, though nothing was edited.
  filling_ = true;
  if (const RuntimeRef rt = runtime(); rt && !rt->IsOffline()) updateConnectionIcon();
  const int32_t type = device_->getDevType();
  SetNum(IDC_ID_PICTURE, devicePictureOfType(type));
  setAddressTexts();
  Delete(IDC_ID_SCAN_MODE, -1);
  // The order matters: AUTO, ON and OFF take the indexes 0, 1 and 2, and newselect passes the
  // index on as the scan mode itself.
  for (const char* mode : {"AUTO", "ON", "OFF"}) SetText(IDC_ID_SCAN_MODE, mode, -2);
  Select(IDC_ID_SCAN_MODE, device_->getScanMode());
  // The same limit of 20 characters as in newvalue. name_ and addressText_ must match the edits
  // here, because applyAll applies these copies and does not read the edits again.
  name_ = std::string(device_->getName()).substr(0, 20);
  SetText(IDC_ID_NAME, name_.c_str());
  char address[16];
  std::snprintf(address, sizeof address, "%d", static_cast<int>(device_->getAddress()));
  addressText_ = address;
  SetText(IDC_ID_ADDRESS, address);
  SetText(IDC_ID_PASSWORD, device_->getPassword());
  filling_ = false;
  // No identity has been read yet, so usage is worked out with format 0. scanStatus repeats it
  // with the format value from the device's record.
  showUsage(0);
  // The on-line and sync results belong to a scan of one device; they stay hidden until scanStatus
  // has run for this one.
  for (int id : {IDC_ID_ONLINE_ICON, IDC_ID_ONLINE_LABEL, IDC_ID_SYNC_ICON, IDC_ID_SYNC_LABEL}) ShowItem(id, false);
  SetText(IDC_ID_STATUS_TEXT, "");
  Enable(IDC_ID_SET_CLOCK, deviceTypeHasClock(type));
  Enable(IDC_ID_SET_BAUD, isPIC18Device(type));
  Enable(IDC_ID_FIRMWARE, true);
  showNVSummary();
}

// The icon shows on line only if the status call succeeds and data is ready; success without data
// still shows off line. A missing runtime is treated as kRtNotFound, which also ends the polling.
void IODEVIdent::updateConnectionIcon() {
  bool dataReady = false;
  const RuntimeRef rt = runtime();
  const RTStatus status = rt ? rt->DevGetStatus(deviceCord(), dataReady) : RTStatus{kRtNotFound, ""};
  setIcon(IDC_ID_CONNECTION, status.IsOk() && dataReady ? IDI_IODEV_ONLINE : IDI_IODEV_OFFLINE);
  // A broken link or a device that is gone: no point asking every second.
  if (status.code == kRtLinkFailed || status.code == kRtNotFound) active_ = false;
}

void IODEVIdent::statusPoll() {
  if (!active_ || noDevice_) return;
  // The counter is raised before the test: calls 1 to 20 return here, call 21 goes on and resets
  // it to 0.
  if (++ticks_ <= kPollTicks) return;
  ticks_ = 0;
  // An offline runtime is not asked, so the icon keeps its last state and the poll stays active.
  if (const RuntimeRef rt = runtime(); rt && !rt->IsOffline()) updateConnectionIcon();
}

// Compiles the device's program to measure it, so each call costs a compile. If that gives no
// image, the bars and values keep what they showed before.
void IODEVIdent::showUsage(int32_t format) {
  char project[256] = {};
  if (mainFormProject() != nullptr) mainFormProject()->getProjectName(project, sizeof project);
  std::unique_ptr<qvHwProg> image(compileDevice(project, device_, format));
  if (!image) return;
  float usage[kUsageCount] = {};
  image->getUsage(usage);
  // Analog points, digital points, program area, data area.
  const int bars[] = {IDC_ID_BAR_ANALOGS, IDC_ID_BAR_DIGITALS, IDC_ID_BAR_PROGRAM, IDC_ID_BAR_DATA};
  // Both arrays follow the order of the usage values, which differs from the order on the form. An
  // entry moved in one must move in the other.
  const int values[] = {IDC_ID_VALUE_ANALOGS, IDC_ID_VALUE_DIGITALS, IDC_ID_VALUE_PROGRAM, IDC_ID_VALUE_DATA};
  for (int i = 0; i < 4; ++i) {
    SetReal(bars[i], usage[i]);
    char text[16];
    // The text rounds up while the bar gets the exact figure: 12.1 is shown as 13, and a usage of
    // 0.2 as 1, so a small share never reads as 0.
    std::snprintf(text, sizeof text, "%d", static_cast<int>(std::ceil(usage[i])));
    SetText(values[i], text);
  }
}

// Writing is offered only if the stored "NVInfo" data yields at least one entry. Absent data is
// passed with size 0, and a reader that could not be created leaves the button disabled.
void IODEVIdent::showNVSummary() {
  int32_t size = 0;
  const uint8_t* data = device_->getAux("NVInfo", size);
  std::unique_ptr<NonVolatileReader> reader(CreateNonVolatileReader(data, data != nullptr ? size : 0));
  const std::string caption = std::string("Write Non-Volatiles\n") + nvListTitle(device_);
  SetText(IDC_ID_WRITE_NV, caption.c_str());
  Enable(IDC_ID_WRITE_NV, reader && reader->GetCount() >= 1);
}

// Two tests must pass: the scanned stamp equals the matching half of the project device's stamp,
// and the runtime does not report the device as not synced. The stamps are compared first, which
// saves the status call when they differ. Without a runtime the answer is false.
bool IODEVIdent::deviceInSync(const DeviceIdentRecord& ident) {
  uint8_t stamp[16] = {};
  device_->getStamp(stamp);
  if (stampHalf(stamp, 1) != ident.stamp) return false;
  bool dataReady = false;
  const RuntimeRef rt = runtime();
  return rt && rt->DevGetStatus(deviceCord(), dataReady).code != kRtDeviceNotSynced;
}

// The record's texts go through identField because %s needs a terminated string. The minor
// firmware version is padded to two digits: major 2 and minor 5 print as 2.05.
void IODEVIdent::showIdent(const DeviceIdentRecord& ident) {
  const std::string model = std::string(oemShortHwCoreName(devTypeOfModel(ident.model))).substr(0, 20);
  char text[256];
  std::snprintf(text, sizeof text,
                "Serial number: %u\r\nHW Model: %s Rev:%d\r\nQV Firmware: %d.%02d\r\nQV Software: %s\r\nProject: "
                "%s\r\nDevice : %s",
                ident.word0, model.c_str(), ident.byte5, ident.versionMajor, ident.versionMinor,
                identField(ident.text3, sizeof ident.text3).c_str(), identField(ident.text1, sizeof ident.text1).c_str(),
                identField(ident.text2, sizeof ident.text2).c_str());
  SetText(IDC_ID_STATUS_TEXT, text);
}

// Asks the device at its project address who it is, then shows either the error or the identity,
// sync state and usage. It also runs after a successful upload or firmware update, to show the new
// state.
void IODEVIdent::scanStatus() {
  const RuntimeRef rt = runtime();
  if (noDevice_ || !rt) return;
  const DefCord cord = commCord();
  DeviceIdentRecord ident;
  const RTStatus status = callWithSync(cord, rt.get(), [&] {
    // The record is reset inside the callback, so each run of it starts blank and keeps nothing
    // from an earlier attempt.
    ident = DeviceIdentRecord{};
    return rt->CommScanIdent(cord, device_->getAddress(), ident);
  });
  if (!status.IsOk()) {
    showError(status);
    setIcon(IDC_ID_ONLINE_ICON, IDI_IODEV_ERROR);
    SetText(IDC_ID_ONLINE_LABEL, "Error:");
    ShowItem(IDC_ID_ONLINE_ICON, true);
    ShowItem(IDC_ID_ONLINE_LABEL, true);
    // Without an identity there is nothing to compare, so an earlier sync result is hidden.
    ShowItem(IDC_ID_SYNC_ICON, false);
    ShowItem(IDC_ID_SYNC_LABEL, false);
    SetText(IDC_ID_STATUS_TEXT, status.text);
    return;
  }
  const bool inSync = deviceInSync(ident);
  setIcon(IDC_ID_ONLINE_ICON, IDI_IODEV_ONLINE);
  SetText(IDC_ID_ONLINE_LABEL, "On-Line:");
  setIcon(IDC_ID_SYNC_ICON, inSync ? IDI_IODEV_ONLINE : IDI_IODEV_OFFLINE);
  for (int id : {IDC_ID_ONLINE_ICON, IDC_ID_ONLINE_LABEL, IDC_ID_SYNC_ICON, IDC_ID_SYNC_LABEL}) ShowItem(id, true);
  showIdent(ident);
  showUsage(ident.extra);
}

// Name, address and password go into the project as they are typed; Apply later sends the
// definition to the runtime. A null text counts as empty.
bool IODEVIdent::newvalue(int id, FormValue& value, int) {
  if (filling_ || noDevice_) return true;
  const char* text = value.Text() != nullptr ? value.Text() : "";
  switch (id) {
    case IDC_ID_NAME:
      name_ = std::string(text).substr(0, 20);
      applyName();
      Enable(IDC_ID_APPLY, true);
      break;
    case IDC_ID_ADDRESS:
      addressText_ = std::string(text).substr(0, 20);
      applyAddress();
      Enable(IDC_ID_APPLY, true);
      break;
    case IDC_ID_PREV_ADDRESS:
      // Only remembered here. Text without a number gives 0 and "12x" gives 12; applyChange checks
      // the value before using it.
      prevAddress_ = static_cast<int32_t>(std::strtol(text, nullptr, 10));
      break;
    case IDC_ID_PASSWORD:
      // A secret: stored, never traced or logged.
      device_->setPassword(text);
      break;
    default:
      break;
  }
  return true;
}

bool IODEVIdent::newselect(int id, int ix, int select) {
  trace(__FILE__, __LINE__, "IODEVIdent newselect id=%d ix=%d select=%d.", id, ix, select);
  // Only the three indexes that loadForm adds are accepted as modes; other selections are ignored.
  if (filling_ || noDevice_ || id != IDC_ID_SCAN_MODE || ix < 0 || ix > 2) return true;
  setScanMode(ix);
  return true;
}

void IODEVIdent::applyName() { renameDevice(device_, name_.c_str()); }

void IODEVIdent::applyAddress() {
  const int32_t address = typedDeviceAddress(device_, addressText_.c_str());
  // A negative result means there is no address to apply; the edit keeps what was typed so the
  // user can go on typing.
  if (address < 0) return;
  char text[64];
  // On a clash the device keeps its address, and both the edit and addressText_ return to it.
  // Otherwise applyAll would try the refused address again.
  if (deviceAddressClashes(this, comm_, address, ownAddress_)) {
    std::snprintf(text, sizeof text, "%d", static_cast<int>(device_->getAddress()));
    addressText_ = text;
    filling_ = true;
    SetText(IDC_ID_ADDRESS, text);
    filling_ = false;
    return;
  }
  // The old address must be read before the move, since it may become prevAddress_ below.
  // Afterwards the address is read back from the device, so the edit shows what was really stored.
  const int32_t old = device_->getAddress();
  moveDeviceAddress(device_, address);
  std::snprintf(text, sizeof text, "%d", static_cast<int>(device_->getAddress()));
  filling_ = true;
  SetText(IDC_ID_ADDRESS, text);
  // The device still answers where it was before the first of these
  // keystrokes: "12" typed for 5 applies 1 on the way, and Apply Change
  // must move the device from 5, not from 1.
  if (!addressMoved_) prevAddress_ = old;
  addressMoved_ = true;
  setAddressTexts();
  filling_ = false;
  if (mainFormTree() != nullptr) mainFormTree()->updateTreeItem(deviceCord());
}
