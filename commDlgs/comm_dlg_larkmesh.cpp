/*
 * Edits the port and MAC address of a comm's larkmesh definition and runs jobs on the coordinator
 * through a connection built from the runtime lookup. showDef sets the comm, the definition and
 * the connection that the later handlers share. Edits pass through newvalue into the definition,
 * then changed() tells the host. The buttons and the timer each build a short-lived LarkMeshRadio
 * on the shared connection.
 */
#include <cstdio>
#include <new>
#include <utility>
#include <vector>

#include "commDlgs/comm_dlgs_impl.h"
#include "commDlgs/larkmeshradio.h"
#include "common_dlgs/commondlgs.h"
#include "forms_src/formvalue.h"
#include "forms_src/itemdef.h"
#include "model/commdef.h"
#include "model/commportdef.h"
#include "model/devicedef.h"
#include "qvtoolslib/textutil.h"

namespace {

// Every keystroke is written at once.
const EditItemDef kMeshEdit0(IDC_COMM_MAC, EditItemDef::kImmediate, 0);
const ItemDef* const kMeshDefs[] = {&kMeshEdit0, nullptr};

}  // namespace

CommDlgLarkmesh::CommDlgLarkmesh(Form* parent, COMMPortDefDlgParent* host, RuntimeLookup runtime)
    : CommDlgBase(IDD_COMM_LARKMESH, kMeshDefs, parent, host), runtime_(std::move(runtime)) {}

CommDlgLarkmesh::~CommDlgLarkmesh() { monitor_.stop(); }

// A new connection to the coordinator for each comm shown; the monitor
// starts switched off.
void CommDlgLarkmesh::showDef(CommDef* comm) {
  COMMPortDef* port = comm != nullptr ? comm->getPortDef() : nullptr;
  comm_ = comm;
  def_ = port != nullptr ? port->larkmesh() : nullptr;
  // The connection depends on the comm alone, so it can exist while def_ is null; Action and timer
  // therefore test both.
  net_.reset(comm != nullptr ? newRTqvNetWrapper(runtime_, comm) : nullptr);
  // Must come before the controls are set: newvalue and newselect return at once while filling()
  // is true, so the fill is not taken for the user's edits.
  Filling hold(this);
  setMonitor(false);
  SetNum(IDC_COMM_MONITOR, 0);
  if (def_ == nullptr) return;
  fillPortCombo(IDC_COMM_PORT, def_->getCommPort());
  char text[16];
  // Shows the low 16 bits as four digits: 0x1F gives "001F", 0x12AB3F gives "AB3F".
  std::snprintf(text, sizeof text, "%04X", static_cast<unsigned>(def_->getMacAddress() & 0xFFFF));
  SetText(IDC_COMM_MAC, text);
}

uint16_t CommDlgLarkmesh::mac() const { return static_cast<uint16_t>(def_->getMacAddress() & 0xFFFF); }

bool CommDlgLarkmesh::Action(int id) {
  trace(__FILE__, __LINE__, "CommDlgLarkmesh::Action id=%d", id);
  // A non-null def_ also means that comm_ is set, since showDef derives one from the other;
  // sendMapping and mac() rely on this check.
  if (def_ == nullptr || net_ == nullptr) return true;
  if (id == IDC_COMM_SEND_MAPPING) sendMapping();
  if (id == IDC_COMM_CLEAR_MAPPING) clearMapping();
  return true;
}

void CommDlgLarkmesh::sendMapping() {
  std::vector<int32_t> addresses;
  for (int32_t i = 0; i < comm_->deviceCount(); ++i) addresses.push_back(comm_->getDeviceAt(i)->getAddress());
  LarkMeshRadio radio(net_.get(), mac());
  if (!radio.sendMapping(addresses)) showErrorDialog("Mapping Error", radio.errorText(), this);
}

void CommDlgLarkmesh::clearMapping() {
  if (askYesNoCancel(IDI_COMM_CLEAR_QUESTION, "Clear Coordinator",
                     "Clear All Coordinator Device Mappings, \n\nAre you sure?", this, 140) != kAnswerFirst) {
    return;
  }
  // Built with 0 where sendMapping and timer pass mac().
  LarkMeshRadio radio(net_.get(), 0);
  if (!radio.clearMappings()) showErrorDialog("Clear Mapping Error", radio.errorText(), this);
}

bool CommDlgLarkmesh::newvalue(int id, FormValue& value, int) {
  if (filling() || def_ == nullptr) return true;
  if (id == IDC_COMM_PORT) {
    def_->setCommPort(value.Text());
  } else if (id == IDC_COMM_MAC) {
    // Runs on each keystroke, so a half-typed address is stored too: "AB3F" passes through 0xA,
    // 0xAB and 0xAB3.
    def_->setMacAddress(parseMacText(value.Text()));
  } else {
    return true;
  }
  changed();
  return true;
}

bool CommDlgLarkmesh::newselect(int id, int, int select) {
  if (filling() || id != IDC_COMM_MONITOR) return true;
  setMonitor(select != 0);
  return true;
}

void CommDlgLarkmesh::setMonitor(bool on) {
  if (on) {
    stateIcon_ = radioStateIcon(0);
    SetNum(IDC_COMM_RADIO_STATE, stateIcon_);
    ShowItem(IDC_COMM_RADIO_STATE, true);
    monitor_.start();
  } else {
    monitor_.stop();
    ShowItem(IDC_COMM_RADIO_STATE, false);
  }
}

// Also while hidden: the monitor runs until it is switched off.
void CommDlgLarkmesh::timer() {
  // tick() comes first in the test, so it is called on every timer call, even with no definition
  // shown.
  if (!monitor_.tick() || def_ == nullptr || net_ == nullptr) return;
  LarkMeshRadio radio(net_.get(), mac());
  stateIcon_ = radioStateIcon(radio.radioStatus());
  SetNum(IDC_COMM_RADIO_STATE, stateIcon_);
}

COMMPortDefDlg* newCommDlgLarkmesh(Form* parent, COMMPortDefDlgParent* host, RuntimeLookup runtime) {
  return new (std::nothrow) CommDlgLarkmesh(parent, host, std::move(runtime));
}
