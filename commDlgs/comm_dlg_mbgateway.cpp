/*
 * Edits the host and TCP port of a comm's mbGateway definition. showDef picks the definition and
 * fills the fields through fillServerFields, and newvalue hands each edit to writeServerField.
 */
#include <new>

#include "commDlgs/comm_dlgs_impl.h"
#include "forms_src/formvalue.h"
#include "forms_src/itemdef.h"
#include "model/commdef.h"
#include "model/commportdef.h"

namespace {

// Every keystroke is written at once.
const EditItemDef kGatewayEdit0(IDC_COMM_HOST, EditItemDef::kImmediate, 0);
const EditItemDef kGatewayEdit1(IDC_COMM_TCP_PORT, EditItemDef::kImmediate, 0);
const ItemDef* const kGatewayDefs[] = {&kGatewayEdit0, &kGatewayEdit1, nullptr};

}  // namespace

CommDlgMBGateway::CommDlgMBGateway(Form* parent, COMMPortDefDlgParent* host)
    : CommDlgBase(IDD_COMM_MBGATEWAY, kGatewayDefs, parent, host) {}

void CommDlgMBGateway::showDef(CommDef* comm) {
  COMMPortDef* port = comm != nullptr ? comm->getPortDef() : nullptr;
  def_ = port != nullptr ? port->mbGateway() : nullptr;
  if (def_ == nullptr) return;
  Filling hold(this);
  fillServerFields(*this, def_);
}

bool CommDlgMBGateway::newvalue(int id, FormValue& value, int) {
  // writeServerField comes last because it does the writing: it must not run during a fill or
  // without a definition. When it returns false, the host is not told.
  if (filling() || def_ == nullptr || !writeServerField(def_, id, value)) return true;
  changed();
  return true;
}

COMMPortDefDlg* newCommDlgMBGateway(Form* parent, COMMPortDefDlgParent* host) {
  return new (std::nothrow) CommDlgMBGateway(parent, host);
}
