/*
 * Lets the user choose the remote point of a network block: a block of another device, picked from
 * line, device and block lists, or a Modbus register given by address and number. attach fills the
 * fixed texts, setBlock finds the controller and line of the bound device, and load redraws
 * everything from the point. The lists depend on one another in the order line, device, block, so
 * a choice in one refills those behind it. Choices are written straight into the point, and the
 * fill methods read it from there, so a field must be stored before the lists that depend on it
 * are filled.
 */
#include "editor/fncblk_editor/netparmhelper.h"

#include <strings.h>

#include <algorithm>
#include <cstring>

#include "editor/fncblk_editor/fncblkeditor.h"
#include "forms_src/formvalue.h"
#include "model/commdef.h"
#include "model/controllerdef.h"
#include "model/devicedef.h"
#include "model/oemconfig.h"
#include "model/project_mgr.h"
#include "qvtoolslib/textutil.h"

// Entry i stands for function code i + 1: entry 2 is code 0x03. load and newselect convert between
// the two.
const char* const modbusFunctionNames[kModbusFunctionCount] = {
    "(0x01) Read Coils", "(0x02) Read Discrete Inputs", "(0x03) Read Holding Registers",
    "(0x04) Read Input Registers"};

namespace {

constexpr int kListClear = -3;
constexpr int kListAppend = -2;
constexpr int kListByText = -1;
constexpr int kDropWidth = -14;
constexpr int32_t kFunctionDropWidth = 200;
constexpr const char* kDefaultController = "DefaultController";
constexpr int32_t kStay = -1;

// Where the group's controls go, in pixels from the dialog's left edge
// (kStay: where the template puts them).
struct NetLayout {
  int32_t comm;           // comm list and its label
  int32_t addressEdit;
  int32_t deviceList;     // device list and the address label
  int32_t registerEdit;
  int32_t blockLabel;
  int32_t blockList;
  int32_t function;       // function list and its label
};

// Network PC: a controller block, a Modbus read, a Modbus write; other
// devices: the same three.
constexpr NetLayout kNetLayouts[6] = {
    {68, 139, 139, 256, 256, 256, kStay},    {110, 182, 182, 256, 256, 256, kStay},
    {90, 162, 162, 236, 236, 236, kStay},    {kStay, 110, 115, 184, 235, 235, kStay},
    {kStay, 170, 170, 244, 244, 244, 90},    {kStay, 110, 110, 184, 185, 235, kStay},
};

const NetLayout& layoutOf(bool networkPC, int32_t kind, bool write) {
  // A controller block has one layout for reading and writing, so write matters for Modbus only. A
  // Modbus write on a device that is not a network PC gives 3 + 2, the last row.
  int32_t row = kind == 0 ? 0 : (write ? 2 : 1);
  return kNetLayouts[(networkPC ? 0 : 3) + row];
}

}  // namespace

// The dialogs share these ids and differ in the kind of block and in the two edits, which the
// caller supplies. An id of 0 is skipped by show and place.
NetParmIds standardNetParmIds(int32_t kindMask, int32_t registerEdit, int32_t addressEdit) {
  NetParmIds ids;
  ids.functionLabel = 1412;
  ids.functionList = 1155;
  ids.commList = 1154;
  ids.deviceList = 1152;
  ids.blockList = 1153;
  ids.timeoutEdit = 1352;
  ids.defaultEdit = 1351;
  ids.kindMask = kindMask;
  ids.modbusRadio = 1344;
  ids.controllerRadio = 1343;
  ids.registerEdit = registerEdit;
  ids.addressEdit = addressEdit;
  ids.commLabel = 1062;
  ids.addressLabel = 1060;
  ids.blockLabel = 1381;
  return ids;
}

// A code of 0 means that none was chosen. With a mask of 4 (digital) it becomes 2, discrete
// inputs; with 8 (analog) it becomes 3, holding registers. The caller gets the substitute, while
// the stored code stays 0.
int32_t effectiveModbusFunction(int32_t code, int32_t kindMask) {
  if (code != 0) return code;
  return (kindMask & kKindDigital) != 0 ? 2 : 3;
}

NetParmEditorHlp::NetParmEditorHlp(const NetParmIds& ids, FieldOf<RemotePoint> field)
    : ids_(ids), field_(std::move(field)) {}

// The function names are the same for every block, so they are filled here and not on each load.
void NetParmEditorHlp::attach(FncBlkEditor* editor) {
  editor_ = editor;
  editor_->Delete(ids_.functionList, kListClear);
  for (const char* name : modbusFunctionNames) editor_->SetText(ids_.functionList, name, kListAppend);
  editor_->SetText(ids_.controllerRadio, oemApplicationBaseName());
}

void NetParmEditorHlp::setBlock(FncBlkDef* block) {
  block_ = block;
  // Blocks of these two types write to the point. load hides the function list for them, and the
  // layout has a row of its own.
  write_ = block->blockType() == BT_WAV || block->blockType() == BT_WDV;
  point_ = field_(block);
  DefCord cord;
  device_->getCord(cord);
  // Without a project both pointers are null; the fill methods then leave their lists empty.
  controller_ = theProject.isSet() ? theProject->controllerOfCord(cord) : nullptr;
  ownComm_ = theProject.isSet() ? theProject->commOfCord(cord) : nullptr;
  DeviceDef* internal = controller_ != nullptr ? controller_->getInternalDevice() : nullptr;
  // -1 marks a controller without an internal device.
  internalAddress_ = internal != nullptr ? internal->getAddress() : -1;
  load();
}

bool NetParmEditorHlp::isNetworkPC() const { return device_->getDevType() == kNetworkPCType; }

// A controller of this name is not offered as a source: its first line and its own entry are left
// out of the lists.
bool NetParmEditorHlp::isDefaultController() const {
  return controller_ != nullptr && std::strcmp(controller_->getName(), kDefaultController) == 0;
}

void NetParmEditorHlp::show(std::initializer_list<int32_t> ids, bool on) {
  for (int32_t id : ids) {
    if (id != 0) editor_->ShowItem(id, on);
  }
}

void NetParmEditorHlp::place(std::initializer_list<int32_t> ids, int32_t x) {
  if (x == kStay) return;
  for (int32_t id : ids) {
    // Moves sideways only: the control keeps its present top edge.
    if (id != 0) editor_->MoveItem(id, x, editor_->ItemTop(id));
  }
}

// A network PC reads from the controller's lines (the first one, the
// controller's own, left out); another device from its own line and, under a
// network controller, from that controller's first line.
void NetParmEditorHlp::fillComms() {
  editor_->Delete(ids_.commList, kListClear);
  if (controller_ == nullptr) return;
  if (isNetworkPC()) {
    for (int32_t i = 1; i < controller_->commCount(); ++i)
      editor_->SetText(ids_.commList, controller_->getCommAt(i)->getName(), kListAppend);
    return;
  }
  CommDef* first = controller_->getCommAt(0);
  if (!isDefaultController() && first != nullptr) editor_->SetText(ids_.commList, first->getName(), kListAppend);
  if (ownComm_ != nullptr) editor_->SetText(ids_.commList, ownComm_->getName(), kListAppend);
}

// The device itself is left out of its own line only: a device of another
// line may have the same address.
void NetParmEditorHlp::fillDevices() {
  editor_->Delete(ids_.deviceList, kListClear);
  // addresses_ runs parallel to the device list, so it is cleared with it and gets one address for
  // every entry added.
  addresses_.clear();
  controllerEntry_ = false;
  if (controller_ == nullptr) return;
  if (!isDefaultController() && !isNetworkPC()) {
    editor_->SetText(ids_.deviceList, controller_->getName(), kListAppend);
    addresses_.push_back(internalAddress_);
    // Entry 0 is now the controller and the devices of the line start at entry 1. newvalue needs
    // to know this to store the right line name.
    controllerEntry_ = true;
  }
  const char* name = isNetworkPC() ? point_->comm : (ownComm_ != nullptr ? ownComm_->getName() : "");
  int32_t index = controller_->findComm(name);
  // A line name the controller does not know leaves the list with the controller's entry at most.
  if (index < 0) return;
  CommDef* comm = controller_->getCommAt(index);
  for (int32_t i = 0; i < comm->deviceCount(); ++i) {
    DeviceDef* other = comm->getDeviceAt(i);
    bool self = comm == ownComm_ && other->getAddress() == device_->getAddress();
    // A network PC is skipped on any line, the device itself on its own line.
    if (self || other->getDevType() == kNetworkPCType) continue;
    editor_->SetText(ids_.deviceList, other->getDisplayName(DefCord()), kListAppend);
    addresses_.push_back(other->getAddress());
  }
}

// Looks up the line by name and then the device by address, both taken from the point. If either
// is not found the list stays empty, and the stored block name is kept.
void NetParmEditorHlp::fillBlocks() {
  editor_->Delete(ids_.blockList, kListClear);
  if (controller_ == nullptr) return;
  int32_t commIndex = controller_->findComm(point_->comm);
  CommDef* comm = commIndex >= 0 ? controller_->getCommAt(commIndex) : nullptr;
  int32_t deviceIndex = comm != nullptr ? comm->indexOfAddress(point_->deviceAddress) : -1;
  if (deviceIndex < 0) return;
  std::vector<const char*> names;
  comm->getDeviceAt(deviceIndex)->collectBlockNames(names, ids_.kindMask, BF_PHYSICAL_OUTPUT);
  std::stable_sort(names.begin(), names.end(), [](const char* a, const char* b) { return strcasecmp(a, b) < 0; });
  for (const char* n : names) editor_->SetText(ids_.blockList, n, kListAppend);
}

void NetParmEditorHlp::load() {
  if (point_ == nullptr) return;
  bool on = !editor_->isReadOnly();
  for (int32_t id : {ids_.functionList, ids_.deviceList, ids_.commList, ids_.blockList, ids_.timeoutEdit,
                     ids_.defaultEdit, ids_.modbusRadio, ids_.controllerRadio, ids_.registerEdit, ids_.addressEdit}) {
    if (id != 0) editor_->Enable(id, on);
  }
  show({ids_.commList, ids_.commLabel}, isNetworkPC());
  // Loading can change the point: a blank line name becomes the device's own line. This has to
  // happen before fillBlocks, which would find no line under a blank name.
  if (!isNetworkPC() && isBlankText(point_->comm) && ownComm_ != nullptr) point_->setComm(ownComm_->getName());
  fillComms();
  fillDevices();
  fillBlocks();
  // The entry is one less than the code: a digital point without a stored code shows entry 1,
  // "(0x02) Read Discrete Inputs".
  editor_->SetNum(ids_.functionList, effectiveModbusFunction(point_->function, ids_.kindMask) - 1);
  editor_->SetNum(ids_.functionList, kFunctionDropWidth, kDropWidth);
  // Address 5 is shown as "05", address 12 as "12".
  formatToBuffer(addressText_, sizeof addressText_, "%02d", point_->deviceAddress);
  formatToBuffer(registerText_, sizeof registerText_, "%d", point_->reg);
  editor_->SetText(ids_.addressEdit, addressText_);
  editor_->SetText(ids_.registerEdit, registerText_);
  showKind();
  // The editor serves every block of its type in turn: the choice hidden for
  // one device is shown again for the next one that has it.
  bool choice = oemModbusRAVDevices() || isNetworkPC();
  // Hiding the two buttons does not change the kind: the point keeps the one it has, and showKind
  // has already shown the controls for it.
  if (!choice) {
    for (int32_t id : {ids_.modbusRadio, ids_.controllerRadio}) editor_->Enable(id, false);
  }
  show({ids_.modbusRadio, ids_.controllerRadio}, choice);
  // Selecting by text works only after the lists are filled, so the choices are set down here.
  editor_->SetText(ids_.blockList, point_->block, kListByText);
  auto at = std::find(addresses_.begin(), addresses_.end(), point_->deviceAddress);
  // An address that is not in the list selects no entry and remains stored until the user picks a
  // device.
  if (at != addresses_.end()) {
    editor_->SetNum(ids_.deviceList, static_cast<int>(at - addresses_.begin()));
  } else {
    editor_->SetText(ids_.deviceList, "", kListByText);  // no entry: none selected
  }
  editor_->SetText(ids_.commList, point_->comm, kListByText);
  // Must follow showKind, which shows the function list for every Modbus point.
  if (write_) show({ids_.functionList, ids_.functionLabel}, false);
  placeControls();
}

// A controller block is chosen from the lists, a Modbus register typed in.
void NetParmEditorHlp::showKind() {
  // Any kind other than 0 is treated as Modbus.
  bool modbus = point_->kind != 0;
  show({ids_.functionList, ids_.functionLabel, ids_.registerEdit, ids_.addressEdit}, modbus);
  show({ids_.deviceList, ids_.blockList}, !modbus);
  editor_->SetNum(modbus ? ids_.modbusRadio : ids_.controllerRadio, 1);
  editor_->SetNum(modbus ? ids_.controllerRadio : ids_.modbusRadio, 0);
  editor_->SetText(ids_.blockLabel, modbus ? "Reg No." : "Block name");
}

// The row depends on device type, kind and direction, so the controls are placed again on every
// load. A Modbus read on a device that is not a network PC puts the function list at 90, the
// address at 170 and the register at 244, and leaves the line list alone.
void NetParmEditorHlp::placeControls() {
  const NetLayout& at = layoutOf(isNetworkPC(), point_->kind, write_);
  place({ids_.commList, ids_.commLabel}, at.comm);
  place({ids_.addressEdit}, at.addressEdit);
  place({ids_.deviceList, ids_.addressLabel}, at.deviceList);
  place({ids_.registerEdit}, at.registerEdit);
  place({ids_.blockLabel}, at.blockLabel);
  place({ids_.blockList}, at.blockList);
  place({ids_.functionList, ids_.functionLabel}, at.function);
}

bool NetParmEditorHlp::newselect(int32_t id, int32_t ix, int32_t) {
  if (id == ids_.modbusRadio || id == ids_.controllerRadio) {
    point_->kind = id == ids_.modbusRadio ? 1 : 0;
    // The kind affects visibility, labels and positions, so the whole group is redrawn.
    load();
    return true;
  }
  if (id != ids_.functionList) return false;
  // Entry 0 stores code 1. An index outside the table leaves the stored code as it was.
  if (ix >= 0 && ix < kModbusFunctionCount) point_->function = ix + 1;
  return true;
}

bool NetParmEditorHlp::newvalue(int32_t id, FormValue& value, int32_t ix) {
  if (id == ids_.blockList) {
    copyText16(point_->block, value.Text());
  } else if (id == ids_.deviceList) {
    // Without a valid entry there is no address to take; the event is handled but the point stays
    // unchanged.
    if (ix < 0 || ix >= static_cast<int32_t>(addresses_.size())) return true;
    point_->deviceAddress = addresses_[static_cast<size_t>(ix)];
    // The controller's own entry, not a device of a line that happens to
    // have the internal device's address.
    if (controllerEntry_ && ix == 0) {
      point_->setComm(kInternalCommName);
    } else if (!isNetworkPC()) {
      // A device that is not a network PC reaches the others through its own line, so that line's
      // name goes with the address. On a network PC the line comes from its own list and is kept.
      DefCord cord;
      device_->getCord(cord);
      point_->setComm(cord.commName);
    }
    // Needs the address and the line name stored above, since it finds the device through them.
    fillBlocks();
  } else if (id == ids_.commList) {
    point_->setComm(value.Text());
    // The stored address is kept when the line changes. If the new line has a device with that
    // address, fillBlocks lists its blocks straight away; otherwise the block list is empty until
    // a device is chosen.
    fillDevices();
    fillBlocks();
  } else if (id == ids_.registerEdit) {
    point_->reg = value.Int();
  } else if (id == ids_.addressEdit) {
    point_->deviceAddress = value.Int();
  } else {
    return false;
  }
  return true;
}
