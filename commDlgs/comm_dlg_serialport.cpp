/*
 * Edits the port name, baud rate and time-out of a comm's serial port definition. showDef fills
 * the controls from the definition, and newvalue writes one changed field back and then tells the
 * host. Both directions of the baud rate go through the kBauds table.
 */
#include <new>

#include "commDlgs/comm_dlgs_impl.h"
#include "forms_src/formvalue.h"
#include "forms_src/itemdef.h"
#include "model/commdef.h"
#include "model/commportdef.h"

namespace {

// Every keystroke is written at once.
const EditItemDef kSerialEdit0(IDC_COMM_TIMEOUT, EditItemDef::kImmediate, 0);
const ItemDef* const kSerialDefs[] = {&kSerialEdit0, nullptr};

struct BaudEntry {
  const char* text;
  int32_t rate;
};
// The last text reads 115000 and stands for 115 200 baud.
constexpr BaudEntry kBauds[] = {
    {"9600", 9600}, {"19200", 19200}, {"38400", 38400}, {"57600", 57600}, {"115000", 115200}};
constexpr int kBaudCount = static_cast<int>(sizeof kBauds / sizeof kBauds[0]);

const char* baudText(int32_t rate) {
  for (const BaudEntry& b : kBauds)
    if (b.rate == rate) return b.text;
  return "";  // selects nothing
}

}  // namespace

CommDlgSerialPort::CommDlgSerialPort(Form* parent, COMMPortDefDlgParent* host)
    : CommDlgBase(IDD_COMM_SERIAL, kSerialDefs, parent, host) {}

void CommDlgSerialPort::showDef(CommDef* comm) {
  COMMPortDef* port = comm != nullptr ? comm->getPortDef() : nullptr;
  def_ = port != nullptr ? port->serialPort() : nullptr;
  if (def_ == nullptr) return;
  Filling hold(this);
  fillPortCombo(IDC_COMM_PORT, def_->getPortName());
  Delete(IDC_COMM_BAUD, -3);
  for (const BaudEntry& b : kBauds) SetText(IDC_COMM_BAUD, b.text, -2);
  // A rate outside the table, such as 4800, shows as empty text; the definition keeps it until an
  // entry is picked.
  SetText(IDC_COMM_BAUD, baudText(def_->getBaudRate()), -1);
  // The field programs' template has no time-out: nothing is set there.
  SetNum(IDC_COMM_TIMEOUT, def_->getTimeOut());
}

bool CommDlgSerialPort::newvalue(int id, FormValue& value, int ix) {
  if (filling() || def_ == nullptr) return true;
  switch (id) {
    case IDC_COMM_PORT:
      def_->setPortName(value.Text());
      break;
    case IDC_COMM_BAUD:
      // ix indexes kBauds directly because showDef adds the entries in table order, so the two
      // must stay in step: position 4 shows "115000" and stores 115200. An index outside the table
      // changes nothing.
      if (ix < 0 || ix >= kBaudCount) return true;
      def_->setBaudRate(kBauds[ix].rate);
      break;
    case IDC_COMM_TIMEOUT:
      def_->setTimeOut(editInteger(value));
      break;
    default:
      return true;
  }
  changed();
  return true;
}

COMMPortDefDlg* newCommDlgSerialPort(Form* parent, COMMPortDefDlgParent* host) {
  return new (std::nothrow) CommDlgSerialPort(parent, host);
}
