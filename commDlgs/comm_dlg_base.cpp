#include <cctype>
#include <cstdio>
#include <memory>
#include <string>

#include "commDlgs/comm_dlgs_impl.h"
#include "forms_src/formvalue.h"
#include "model/commportdef.h"
#include "qvtoolslib/commport.h"
#include "qvtoolslib/symtable.h"

namespace {
constexpr int kPortCount = 255;
}  // namespace

CommDlgBase::CommDlgBase(int templateId, const ItemDef* const* defs, Form* parent, COMMPortDefDlgParent* host)
    : Form(templateId, defs, parent, true), host_(host) {
  Hide();  // until the host places it
}

void CommDlgBase::place(int32_t x, int32_t y, int32_t width, int32_t height) {
  MoveTo(x, y);
  ResizeItem(0, width, height);
  shown_ = true;
  Show();
}

void CommDlgBase::hide() {
  shown_ = false;
  Hide();
}

void CommDlgBase::changed() {
  if (host_ != nullptr) host_->portDefChanged();
}

// "COM1" to "COM255", then the serial devices present by path; a port
// name of neither kind (a path typed earlier) gets an entry of its own so
// that it shows. The box is editable: a device path can be typed.
void CommDlgBase::fillPortCombo(int id, const char* name) {
  Delete(id, -3);
  char entry[16];
  for (int n = 1; n <= kPortCount; ++n) {
    std::snprintf(entry, sizeof entry, "COM%d", n);
    SetText(id, entry, -2);
  }
  const std::string current = name != nullptr ? name : "";
  bool listed = current.empty() || current.rfind("COM", 0) == 0;
  std::unique_ptr<SymTable> ports(newComPortList());
  for (int32_t i = 0; ports && i < ports->Count(); ++i) {
    const char* port = ports->Get(i);
    if (port[0] != '/') continue;
    SetText(id, port, -2);
    if (current == port) listed = true;
  }
  if (!listed) SetText(id, current.c_str(), -2);
  SetText(id, current.c_str(), -1);
}

int32_t editInteger(const FormValue& value) { return parseTimeOutText(value.Text()); }

uint16_t parseMacText(const char* text) {
  std::string s(text != nullptr ? text : "");
  if (s.size() > 4) s.erase(0, s.size() - 4);
  uint16_t mac = 0;
  for (char c : s) {
    const int digit = std::isdigit(static_cast<unsigned char>(c)) ? c - '0'
                      : std::isxdigit(static_cast<unsigned char>(c))
                          ? std::tolower(static_cast<unsigned char>(c)) - 'a' + 10
                          : 0;
    mac = static_cast<uint16_t>((mac << 4) | digit);
  }
  return mac;
}
