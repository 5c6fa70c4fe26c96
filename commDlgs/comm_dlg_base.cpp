#include <cctype>
#include <cstdio>
#include <string>

#include "commDlgs/comm_dlgs_impl.h"
#include "forms_src/formvalue.h"
#include "model/commportdef.h"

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

void CommDlgBase::fillPortCombo(int id, const char* name) {
  Delete(id, -3);
  char entry[16];
  for (int n = 1; n <= kPortCount; ++n) {
    std::snprintf(entry, sizeof entry, "COM%d", n);
    SetText(id, entry, -2);
  }
  SetText(id, name != nullptr ? name : "", -1);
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
