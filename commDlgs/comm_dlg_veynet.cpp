/*
 * Ties the VeyNet settings of a comm to the sub-form's controls. showDef picks the definition and
 * fills the controls from it; after that, newvalue and newselect write each edit or choice into
 * the same definition and report it through changed(). While no VeyNet definition is set, both
 * take the report and write nothing.
 */
#include <new>

#include "commDlgs/comm_dlgs_impl.h"
#include "forms_src/formvalue.h"
#include "forms_src/itemdef.h"
#include "model/commdef.h"
#include "model/commportdef.h"

namespace {

// Every keystroke is written at once.
const EditItemDef kVeynetEdit0(IDC_COMM_HOST, EditItemDef::kImmediate, 0);
const EditItemDef kVeynetEdit1(IDC_COMM_TCP_PORT, EditItemDef::kImmediate, 0);
const EditItemDef kVeynetEdit2(IDC_COMM_USER, EditItemDef::kImmediate, 0);
const EditItemDef kVeynetEdit3(IDC_COMM_PASSWORD, EditItemDef::kImmediate, 0);
const EditItemDef kVeynetEdit4(IDC_COMM_DRIVER_ID, EditItemDef::kImmediate, 0);
const ItemDef* const kVeynetDefs[] = {&kVeynetEdit0, &kVeynetEdit1, &kVeynetEdit2,
                                      &kVeynetEdit3, &kVeynetEdit4, nullptr};

}  // namespace

CommDlgVeynet::CommDlgVeynet(Form* parent, COMMPortDefDlgParent* host)
    : CommDlgBase(IDD_COMM_VEYNET, kVeynetDefs, parent, host) {}

void CommDlgVeynet::showDef(CommDef* comm) {
  COMMPortDef* port = comm != nullptr ? comm->getPortDef() : nullptr;
  // Assigned before the early return, so a comm without VeyNet settings also drops the previous
  // comm's definition and later edits can't land there.
  def_ = port != nullptr ? port->veynet() : nullptr;
  if (def_ == nullptr) return;
  Filling hold(this);
  fillServerFields(*this, def_);
  SetNum(IDC_COMM_DRIVER_ID, def_->getDriverId());
  SetNum(IDC_COMM_USE_TCP, def_->getUseTcp() != 0 ? 1 : 0);
}

bool CommDlgVeynet::newvalue(int id, FormValue& value, int) {
  if (filling() || def_ == nullptr) return true;
  if (id == IDC_COMM_DRIVER_ID) {
    def_->setDriverId(editInteger(value));
  } else if (!writeServerField(def_, id, value)) {
    // Neither the driver id nor a server field: nothing was written, so the host is not told.
    return true;
  }
  changed();
  return true;
}

bool CommDlgVeynet::newselect(int id, int, int select) {
  if (filling() || def_ == nullptr || id != IDC_COMM_USE_TCP) return true;
  def_->setUseTcp(select != 0 ? 1 : 0);
  changed();
  return true;
}

COMMPortDefDlg* newCommDlgVeynet(Form* parent, COMMPortDefDlgParent* host) {
  return new (std::nothrow) CommDlgVeynet(parent, host);
}
