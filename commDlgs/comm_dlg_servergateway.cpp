/*
 * Edits the server fields and the network id of a comm's serverGateway definition. The server
 * fields go through the shared helpers fillServerFields and writeServerField, while the network id
 * is filled and written here. The host is told only after a field has been written.
 */
#include <new>

#include "commDlgs/comm_dlgs_impl.h"
#include "forms_src/formvalue.h"
#include "forms_src/itemdef.h"
#include "model/commdef.h"
#include "model/commportdef.h"

namespace {

// Every keystroke is written at once.
const EditItemDef kServerEdit0(IDC_COMM_HOST, EditItemDef::kImmediate, 0);
const EditItemDef kServerEdit1(IDC_COMM_TCP_PORT, EditItemDef::kImmediate, 0);
const EditItemDef kServerEdit2(IDC_COMM_USER, EditItemDef::kImmediate, 0);
const EditItemDef kServerEdit3(IDC_COMM_PASSWORD, EditItemDef::kImmediate, 0);
const EditItemDef kServerEdit4(IDC_COMM_NETWORK_ID, EditItemDef::kImmediate, 0);
// The null pointer ends the list, so a new edit field goes before it.
const ItemDef* const kServerDefs[] = {&kServerEdit0, &kServerEdit1, &kServerEdit2,
                                      &kServerEdit3, &kServerEdit4, nullptr};

}  // namespace

CommDlgServerGateway::CommDlgServerGateway(Form* parent, COMMPortDefDlgParent* host)
    : CommDlgBase(IDD_COMM_SERVERGATEWAY, kServerDefs, parent, host) {}

void CommDlgServerGateway::showDef(CommDef* comm) {
  COMMPortDef* port = comm != nullptr ? comm->getPortDef() : nullptr;
  def_ = port != nullptr ? port->serverGateway() : nullptr;
  if (def_ == nullptr) return;
  Filling hold(this);
  fillServerFields(*this, def_);
  SetNum(IDC_COMM_NETWORK_ID, def_->getNetworkId());
}

bool CommDlgServerGateway::newvalue(int id, FormValue& value, int) {
  if (filling() || def_ == nullptr) return true;
  // The network id is taken first, so the helper gets the other ids; one that it turns down ends
  // here without a call to changed().
  if (id == IDC_COMM_NETWORK_ID) {
    def_->setNetworkId(editInteger(value));
  } else if (!writeServerField(def_, id, value)) {
    return true;
  }
  changed();
  return true;
}

COMMPortDefDlg* newCommDlgServerGateway(Form* parent, COMMPortDefDlgParent* host) {
  // Gives null when memory runs out instead of throwing, so the caller has to check the result.
  return new (std::nothrow) CommDlgServerGateway(parent, host);
}
