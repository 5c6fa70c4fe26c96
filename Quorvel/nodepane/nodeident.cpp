// The identification tab: its controls, the refresh from the node, the
// server status scan and the edits applied at every keystroke.
#include "Quorvel/nodepane/nodeident.h"

#include <QScopedValueRollback>
#include <cstdlib>
#include <cstring>
#include <new>

#include "model/defcord.h"
#include "Quorvel/iodev/deviceaddress.h"
#include "Quorvel/nodepane/nodepane_ids.h"
#include "Quorvel/nodepane/nodestatus.h"
#include "common_dlgs/commondlgs.h"
#include "mainform/maintree.h"
#include "forms_src/formvalue.h"
#include "forms_src/itemdef.h"
#include "model/commdef.h"
#include "model/controllerdef.h"
#include "model/devicedef.h"
#include "model/qvdef.h"
#include "qvtoolslib/textutil.h"

namespace {

// The address and the rate report every keystroke. The name and the
// connection fields rebuild the node's runtime (for a remote node, a new
// connection): they report once, when the edit is committed (Enter or the
// focus leaving it), not at each keystroke.
const EditItemDef kNameEdit(IDC_NI_NAME, 0, 0);
const EditItemDef kAddressEdit(IDC_NI_ADDRESS, EditItemDef::kImmediate, 0);
const EditItemDef kHostEdit(IDC_NI_HOST, 0, 0);
const EditItemDef kPortEdit(IDC_NI_PORT, 0, 0);
const EditItemDef kCloudNameEdit(IDC_NI_CLOUD_NAME, 0, 0);
const EditItemDef kPasswordEdit(IDC_NI_PASSWORD, 0, 0);
const EditItemDef kRateEdit(IDC_NI_RATE, EditItemDef::kImmediate, 0);
const ItemDef* const kDefs[] = {&kNameEdit,      &kAddressEdit,  &kHostEdit, &kPortEdit,
                                &kCloudNameEdit, &kPasswordEdit, &kRateEdit, nullptr};

constexpr const char* kNameNotUnique = "Node name must be Unique";
constexpr const char* kAddressNotUnique = "Node address must be Unique";

// The server status controls that only a scan shows.
constexpr int kStatusControls[] = {IDC_NI_NV_LABEL,        IDC_NI_ONLINE_ICON,  IDC_NI_ONLINE_LABEL,
                                   IDC_NI_SAVE_NV,         IDC_NI_NV_ICON,      IDC_NI_CLEAR_NV,
                                   IDC_NI_RECORDING_LABEL, IDC_NI_RECORDING_ICON, IDC_NI_INSYNC_ICON,
                                   IDC_NI_INSYNC_LABEL};
// What a node run inside the workbench does not show.
constexpr int kNetworkOnly[] = {IDC_NI_CLOUD,          IDC_NI_NAME,        IDC_NI_FIND,          IDC_NI_PORT,
                                IDC_NI_HOST,           IDC_NI_CLOUD_NAME,  IDC_NI_CLOUD_LABEL,   IDC_NI_NAME_LABEL,
                                IDC_NI_ADDRESS_LABEL,  IDC_NI_PASSWORD_LABEL, IDC_NI_HOST_LABEL, IDC_NI_CLOUD_NAME_LABEL,
                                IDC_NI_PORT_LABEL,     IDC_NI_PASSWORD,    IDC_NI_ADDRESS,       IDC_NI_CONNECT};

// A whole decimal number of at most nine digits; false for anything else
// (an empty text included).
bool parseWholeNumber(const char* text, int32_t& out) {
  const size_t n = std::strlen(text);
  // Nine digits reach at most 999999999, which fits an int32_t, while ten might not. Signs and
  // blanks are refused as well: "007" gives 7, but "+7" and " 7" give false.
  if (n == 0 || n > 9) return false;
  for (size_t i = 0; i < n; ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
  }
  out = static_cast<int32_t>(std::strtol(text, nullptr, 10));
  return true;
}

}  // namespace

// The tab starts without a node: noNode_ is true until setCord finds one, and until then edits and
// refreshes do nothing.
ControllerDefIdent::ControllerDefIdent(Form* parent) : Form(IDD_NODE_IDENT, kDefs, parent, true), MsgBase("NetIdent", -1) {
  Hide();  // until its host places it
  ShowItem(IDC_NI_SIMULATE, false);
  cord_.clear();
}

ControllerDefIdent::~ControllerDefIdent() = default;

// The one way from the tab to its node. The answer is null before a node is set, after a cord that
// led nowhere, without a project, or when the kept cord no longer resolves, so callers test it at
// each use.
ControllerDef* ControllerDefIdent::controller() const {
  if (noNode_ || cord_.isEmpty() || !theProject) return nullptr;
  return theProject->controllerOfCord(cord_);
}

DeviceDef* ControllerDefIdent::ownDevice() const {
  ControllerDef* node = controller();
  return node != nullptr ? node->getInternalDevice() : nullptr;
}

DefCord ControllerDefIdent::ownDeviceCord() const { return cordOf(ownDevice()); }

RuntimeRef ControllerDefIdent::runtime() const {
  // A node that was found implies a project, which is why theProject is used here without a test
  // of its own.
  return controller() != nullptr ? theProject->runtimeOfCord(cord_) : RuntimeRef();
}

bool ControllerDefIdent::isLocal() const {
  ControllerDef* node = controller();
  return node != nullptr && node->getCtrlType() == CT_LOCAL;
}

void ControllerDefIdent::show() {
  if (controller() != nullptr) refresh();
  Show();
}

// Placing the tab also refreshes it and makes it visible, even if it was hidden before.
void ControllerDefIdent::place(int32_t x, int32_t y, int32_t width, int32_t height) {
  placePane(*this, x, y, width, height);
  show();
}

void ControllerDefIdent::setCord(DefCord cord) {
  trace(__FILE__, __LINE__, "ControllerDefIdent setCord level=%d.", static_cast<int>(cord.level));
  if (cord.isEmpty()) {
    // The old cord_ stays in place, but noNode_ makes controller() answer null, so a later edit
    // cannot reach the previous node.
    noNode_ = true;
    return;
  }
  ControllerDef* node = theProject ? theProject->controllerOfCord(cord) : nullptr;
  if (node == nullptr) {
    noNode_ = true;
    return;
  }
  noNode_ = false;
  // The cord is taken from the node found, not from the argument, so cord_ names the node itself
  // even when the caller passed a cord that points below it.
  node->getCord(cord_);
  copyString(name_, node->getName(), sizeof name_);
  refresh();
}

void ControllerDefIdent::defChanged(DefCord cord) {
  // Only a cord equal to the node's own counts; a change to something below the node leaves the
  // button alone.
  if (controller() != nullptr && cord_.equals(cord)) Enable(IDC_NI_CONNECT, false);
}

void ControllerDefIdent::showNetFields(bool cloud) {
  for (int id : {IDC_NI_FIND, IDC_NI_HOST, IDC_NI_HOST_LABEL, IDC_NI_PORT, IDC_NI_PORT_LABEL}) ShowItem(id, !cloud);
  for (int id : {IDC_NI_CLOUD_NAME_LABEL, IDC_NI_CLOUD_NAME}) ShowItem(id, cloud);
}

void ControllerDefIdent::showStatusControls(bool on) {
  for (int id : kStatusControls) ShowItem(id, on);
}

// Fills the controls from the definition and puts the server status back to its unscanned look.
// The server itself is not asked for its status here; that is scanStatus.
void ControllerDefIdent::refresh() {
  ControllerDef* node = controller();
  if (node == nullptr) return;
  // The hold covers the whole fill, since each control set below may report as if the user had
  // edited it. The earlier value returns on leaving the method, so a hold inside another one does
  // not end the outer one early.
  QScopedValueRollback<bool> hold(filling_, true);
  DeviceDef* own = ownDevice();
  SetText(IDC_NI_NAME, node->getName());
  if (own != nullptr) SetNum(IDC_NI_ADDRESS, own->getAddress());
  SetText(IDC_NI_CLOUD_NAME, node->getCloudName());
  SetNum(IDC_NI_PICTURE, IDB_NODE_NETWORK);
  SetNum(IDC_NI_ONLINE_ICON, IDI_STATE_OFF);
  SetNum(IDC_NI_INSYNC_ICON, IDI_STATE_OFF);
  showStatusControls(false);
  SetText(IDC_NI_STATUS_TEXT, "");
  SetNum(IDC_NI_RATE, node->getSetting());
  const bool recording = node->getFlag() != 0;
  // Exactly one of the two recorder buttons is enabled, by the node's flag.
  Enable(IDC_NI_RECORD_START, !recording);
  Enable(IDC_NI_RECORD_STOP, recording);
  NetSettings net;
  node->getNetSettings(net);
  SetText(IDC_NI_HOST, net.host);
  SetNum(IDC_NI_PORT, net.port);
  // The password edit shows clientName, the same field that editNetField stores its text in.
  SetText(IDC_NI_PASSWORD, net.clientName);
  SetNum(IDC_NI_CLOUD, net.viaCloud != 0 ? 1 : 0);
  // This must come before the local case: it shows one of the two field groups, and a local node
  // then hides both through kNetworkOnly. For a network node the choice made here stands.
  showNetFields(net.viaCloud != 0);
  if (isLocal()) {
    for (int id : kNetworkOnly) ShowItem(id, false);
    ShowItem(IDC_NI_LOCAL_ICON, true);
    // Without the hold, a report from this tick would reach chooseType, which rebuilds the runtime
    // and calls refresh again.
    SetNum(IDC_NI_SIMULATE, 1);
    SetText(IDC_NI_SIMULATE, "Simulate Off");
    SetNum(IDC_NI_PICTURE, IDB_NODE_LOCAL);
  } else {
    // The port's label follows the cloud choice with its field.
    for (int id : {IDC_NI_CLOUD_LABEL, IDC_NI_NAME_LABEL, IDC_NI_ADDRESS_LABEL, IDC_NI_PASSWORD_LABEL, IDC_NI_CLOUD,
                   IDC_NI_CONNECT}) {
      ShowItem(id, true);
    }
    // The fields the labels name come back with them.
    for (int id : {IDC_NI_NAME, IDC_NI_ADDRESS, IDC_NI_PASSWORD}) ShowItem(id, true);
    ShowItem(IDC_NI_LOCAL_ICON, false);
    SetNum(IDC_NI_SIMULATE, 0);
    SetText(IDC_NI_SIMULATE, "Simulate");
    SetNum(IDC_NI_PICTURE, IDB_NODE_NETWORK);
  }
  const RuntimeRef rt = runtime();
  // Connect is offered only when there is a runtime and it is offline; without a runtime the
  // second test is not reached.
  Enable(IDC_NI_CONNECT, rt && rt->IsOffline());
}

// Takes back what a scan has shown in the icons and controls; the status text and the rate stay as
// they are.
void ControllerDefIdent::resetStatusDisplay() {
  SetNum(IDC_NI_PICTURE, IDB_NODE_NETWORK);
  SetNum(IDC_NI_ONLINE_ICON, IDI_STATE_OFF);
  SetNum(IDC_NI_INSYNC_ICON, IDI_STATE_OFF);
  showStatusControls(false);
}

void ControllerDefIdent::scanStatus() {
  ControllerDef* node = controller();
  if (node == nullptr) return;
  // The controls are shown before the server answers, so a failed scan is visible too, with its
  // icons off and its error text.
  showStatusControls(true);
  CtrlStatus status;
  const RuntimeRef rt = runtime();
  // A missing runtime is turned into an ordinary failed status, so both cases share the error
  // display below.
  RTStatus s = rt ? rt->CtrlGetStatus(status) : RTStatus{kRtNotConnected, "No runtime"};
  if (!s.IsOk()) {
    Enable(IDC_NI_CLEAR_NV, false);
    Enable(IDC_NI_SAVE_NV, false);
    for (int id : {IDC_NI_NV_ICON, IDC_NI_ONLINE_ICON, IDC_NI_RECORDING_ICON, IDC_NI_INSYNC_ICON})
      SetNum(id, IDI_STATE_OFF);
    char text[300];
    formatToBuffer(text, sizeof text, "Error: %s", s.text);
    SetText(IDC_NI_STATUS_TEXT, text);
    return;
  }
  // Each mask picks one bit of the flags: 0xA0 is 0x80 plus 0x20, which turns the online and
  // recording icons on and sets the scanning control to 0.
  SetNum(IDC_NI_ONLINE_ICON, (status.flags & 0x20) != 0 ? IDI_STATE_ON : IDI_STATE_OFF);
  SetNum(IDC_NI_RUNTIME_SCANNING, (status.flags & 0x40) != 0 ? 1 : 0);
  SetNum(IDC_NI_RECORDING_ICON, (status.flags & 0x80) != 0 ? IDI_STATE_ON : IDI_STATE_OFF);
  const bool local = isLocal();
  SetNum(IDC_NI_INSYNC_ICON, nodeInSync(node, status, local) ? IDI_STATE_ON : IDI_STATE_OFF);
  SetText(IDC_NI_STATUS_TEXT, serverStatusText(status, local).c_str());
  // The sense is reversed here: a nonzero nvChanged turns the icon off and enables the save
  // button, while zero turns the icon on and leaves nothing to save.
  SetNum(IDC_NI_NV_ICON, status.nvChanged != 0 ? IDI_STATE_OFF : IDI_STATE_ON);
  Enable(IDC_NI_SAVE_NV, status.nvChanged != 0);
  Enable(IDC_NI_CLEAR_NV, true);
  // The rate edit reports immediately, so without the hold the interval just read would go through
  // changeRate and be sent back to the server as an edit.
  QScopedValueRollback<bool> hold(filling_, true);
  SetNum(IDC_NI_RATE, status.recordingInterval);
}

// The node is looked up through cord_, so after a rename cord_ must be brought up to date before
// this is called. The hook runs last, when the project has finished the rebuild.
void ControllerDefIdent::rebuildRuntime() {
  if (controller() == nullptr) return;
  theProject->rebuildRuntime(cord_);
  if (runtimeRebuilt_) runtimeRebuilt_();
}

void ControllerDefIdent::showFailure(const RTStatus& status) {
  askOkCancel("Error", IDI_NODE_ERROR, status.text, this, 0, "OK");
}

bool ControllerDefIdent::newvalue(int id, FormValue& value, int) {
  // The value is not traced: the password edit reports here too.
  trace(__FILE__, __LINE__, "ControllerDefIdent newvalue id=%d.", id);
  // Reports raised by the tab's own filling stop here, as do those without a node; the edit
  // methods below therefore use controller() without testing it.
  if (filling_ || controller() == nullptr) return true;
  const char* text = value.Text() != nullptr ? value.Text() : "";
  switch (id) {
    case IDC_NI_NAME:
      renameNode(text);
      break;
    case IDC_NI_ADDRESS:
      changeOwnAddress(text);
      break;
    case IDC_NI_HOST:
    case IDC_NI_PORT:
    case IDC_NI_CLOUD_NAME:
    case IDC_NI_PASSWORD:
      editNetField(id, text);
      break;
    case IDC_NI_RATE:
      changeRate(text);
      break;
    default:
      break;
  }
  return true;
}

void ControllerDefIdent::renameNode(const char* text) {
  ControllerDef* node = controller();
  Enable(IDC_NI_CONNECT, true);
  // An unchanged name ends here, before the test for a free name, which the node's own name need
  // not pass.
  if (std::strcmp(node->getName(), text) == 0) return;
  if (!theProject->isControllerNameFree(text)) {
    MessageBox(kNameNotUnique, kNameNotUnique);
    // The node's name goes back into the edit under a hold, so that restoring it does not count as
    // another rename.
    QScopedValueRollback<bool> hold(filling_, true);
    SetText(IDC_NI_NAME, node->getName());
    return;
  }
  // The edit keeps a text that cannot be a name; the node keeps its own
  // until the text can be one.
  if (!isUsableNodeName(text)) return;
  // The pages are told first, while the old cord can still be paired with the new one, which
  // differs only in the controller name. Then the node takes the name, cord_ is read back from it,
  // and the rebuild and the tree update both work with the new cord.
  const DefCord oldCord = cord_;
  DefCord newCord = cord_;
  copyString(newCord.controllerName, text, sizeof newCord.controllerName);
  theProject->renameCordInPages(oldCord, newCord);
  copyString(name_, text, sizeof name_);
  node->setName(text);
  node->getCord(cord_);
  rebuildRuntime();
  if (mainFormTree() != nullptr) mainFormTree()->updateTreeItem(cord_);
}

void ControllerDefIdent::changeOwnAddress(const char* text) {
  ControllerDef* node = controller();
  DeviceDef* own = ownDevice();
  // A Modbus unit address other than the present one; other texts stay in
  // the edit unapplied.
  const int32_t address = own != nullptr ? typedDeviceAddress(own, text) : -1;
  if (address < 0) return;
  // The search begins at comm 1, so comm 0 is not looked at. One comm that already has a device
  // with this address is enough to refuse it, and the edit then gets the old address back.
  for (int32_t i = 1; i < node->commCount(); ++i) {
    CommDef* comm = node->getCommAt(i);
    if (comm == nullptr || comm->indexOfAddress(address) < 0) continue;
    char message[128];
    formatToBuffer(message, sizeof message, "A device with address (%d) already exists.", address);
    MessageBox(message, kAddressNotUnique);
    QScopedValueRollback<bool> hold(filling_, true);
    SetNum(IDC_NI_ADDRESS, own->getAddress());
    return;
  }
  own->setAddress(address);
}

void ControllerDefIdent::editNetField(int id, const char* text) {
  ControllerDef* node = controller();
  NetSettings net;
  // The settings are read, changed in one field and written back whole, so the fields not edited
  // keep their values.
  node->getNetSettings(net);
  switch (id) {
    case IDC_NI_HOST:
      copyString(net.host, text, sizeof net.host);
      break;
    case IDC_NI_PORT:
      net.port = static_cast<int32_t>(std::strtol(text, nullptr, 10));
      break;
    case IDC_NI_CLOUD_NAME:
      copyString(net.cloudName, text, sizeof net.cloudName);
      break;
    // newvalue passes four ids here, so this case is the password edit.
    default:
      copyString(net.clientName, text, sizeof net.clientName);
      break;
  }
  node->setNetSettings(net);
  rebuildRuntime();
  if (id != IDC_NI_PASSWORD) Enable(IDC_NI_CONNECT, true);
}

// Runs at every keystroke, so typing 60 applies 6 first and then 60.
void ControllerDefIdent::changeRate(const char* text) {
  ControllerDef* node = controller();
  int32_t rate = 0;
  Enable(IDC_NI_RATE_APPLY, true);
  // A rate of seconds; an empty or zero text stays in the edit unapplied.
  if (!parseWholeNumber(text, rate) || rate < 1) return;
  // The stamp word is read on both sides of the change because the runtime is given the old and
  // the new one with the rate. Moving either read across setSettingNotify would make the pair
  // wrong.
  const uint64_t before = controllerStampWord(node);
  node->setSettingNotify(rate);
  const uint64_t after = controllerStampWord(node);
  const RuntimeRef rt = runtime();
  const RTStatus s = rt ? rt->SetRecordingRate(rate, before, after) : RTStatus{kRtNotConnected, "No runtime"};
  if (s.IsOk()) return;
  {
    // The inner block ends the hold before the error dialog opens.
    QScopedValueRollback<bool> hold(filling_, true);
    SetNum(IDC_NI_RATE, node->getSetting());
  }
  showFailure(s);
}

bool ControllerDefIdent::newselect(int id, int ix, int select) {
  trace(__FILE__, __LINE__, "ControllerDefIdent newselect id=%d ix=%d select=%d.", id, ix, select);
  // Ticks set by refresh stop here, and the two choose methods rely on this test for a node that
  // is not null.
  if (filling_ || controller() == nullptr) return true;
  if (id == IDC_NI_CLOUD) chooseCloud(select != 0);
  if (id == IDC_NI_SIMULATE) chooseType(select != 0);
  return true;
}

void ControllerDefIdent::chooseCloud(bool on) {
  ControllerDef* node = controller();
  showNetFields(on);
  NetSettings net;
  node->getNetSettings(net);
  // Only the choice itself changes. The host, port and cloud name stay stored, so switching back
  // finds them again.
  net.viaCloud = on ? 1 : 0;
  node->setNetSettings(net);
  rebuildRuntime();
  Enable(IDC_NI_CONNECT, true);
}

void ControllerDefIdent::chooseType(bool local) {
  controller()->setCtrlType(local ? CT_LOCAL : CT_NETWORK);
  // The rebuild comes before refresh, because refresh sets the Connect button from the state of
  // the present runtime.
  rebuildRuntime();
  refresh();
}

// As the allocation does not throw, the caller gets null when there is no memory for the tab
// object.
QVDevPagePlus* newControllerDefIdent(Form* parent) { return new (std::nothrow) ControllerDefIdent(parent); }
