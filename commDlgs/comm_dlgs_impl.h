// The sub-forms' classes, for their own sources and tests: a common base
// (placing, the shown flag, write-through with the host told) and one class
// per port kind.
#pragma once

#include <cstdint>
#include <memory>

#include "commDlgs/commportdlg.h"
#include "commDlgs/larkmeshmonitor.h"
#include "forms_src/form.h"
#include "forms_src/formvalue.h"

class LarkmeshDef;
class MBGatewayDef;
class SerialPortDef;
class ServerGatewayDef;
class VeynetDef;

class CommDlgBase : public Form, public COMMPortDefDlg {
 public:
  // defs: the edits, each reporting every keystroke.
  CommDlgBase(int templateId, const ItemDef* const* defs, Form* parent, COMMPortDefDlgParent* host);

  void place(int32_t x, int32_t y, int32_t width, int32_t height) override;
  void hide() override;
  // A sub-form has no command of its own: Escape must not close it under
  // its host.
  bool Action(int) override { return true; }

  bool isShown() const { return shown_; }

 protected:
  // Setting the controls raises their change reports; while filling they
  // are no edits and write nothing.
  class Filling {
   public:
    explicit Filling(CommDlgBase* dlg) : dlg_(dlg), was_(dlg->filling_) { dlg_->filling_ = true; }
    ~Filling() { dlg_->filling_ = was_; }
    Filling(const Filling&) = delete;
    Filling& operator=(const Filling&) = delete;

   private:
    CommDlgBase* dlg_;
    bool was_;
  };
  bool filling() const { return filling_; }
  // Tells the host that a field was written.
  void changed();
  // The port list "COM1" to "COM255" with name selected (none when it is
  // not in the list).
  void fillPortCombo(int id, const char* name);

 private:
  COMMPortDefDlgParent* host_;
  bool shown_ = false;
  bool filling_ = false;
};

// An integer edit's text as a number: leading blanks and a sign, then
// digits; no number gives 0.
int32_t editInteger(const FormValue& value);

// The server fields that the gateway, VeyNet and server-gateway sub-forms
// share: host and TCP port, and user name and password where the
// definition has them.
template <class Def>
void fillServerFields(Form& form, Def* def) {
  form.SetText(IDC_COMM_HOST, def->getHost());
  form.SetNum(IDC_COMM_TCP_PORT, def->getTcpPort());
  if constexpr (requires { def->getPassword(); }) {
    form.SetText(IDC_COMM_USER, def->getUserName());
    form.SetText(IDC_COMM_PASSWORD, def->getPassword());  // a password-style edit
  }
}
// Writes the control's field; false when the control is none of them.
template <class Def>
bool writeServerField(Def* def, int id, const FormValue& value) {
  if (id == IDC_COMM_HOST) {
    def->setHost(value.Text());
  } else if (id == IDC_COMM_TCP_PORT) {
    def->setTcpPort(editInteger(value));
  } else if constexpr (requires { def->setPassword(""); }) {
    if (id == IDC_COMM_USER) {
      def->setUserName(value.Text());
    } else if (id == IDC_COMM_PASSWORD) {
      def->setPassword(value.Text());
    } else {
      return false;
    }
  } else {
    return false;
  }
  return true;
}
// The MAC address of the last four hexadecimal digits of a text (all of a
// shorter text); a character that is no hexadecimal digit counts as 0.
uint16_t parseMacText(const char* text);

class CommDlgSerialPort : public CommDlgBase {
 public:
  CommDlgSerialPort(Form* parent, COMMPortDefDlgParent* host);
  void showDef(CommDef* comm) override;
  bool newvalue(int id, FormValue& value, int ix) override;

 private:
  SerialPortDef* def_ = nullptr;
};

class CommDlgMBGateway : public CommDlgBase {
 public:
  CommDlgMBGateway(Form* parent, COMMPortDefDlgParent* host);
  void showDef(CommDef* comm) override;
  bool newvalue(int id, FormValue& value, int ix) override;

 private:
  MBGatewayDef* def_ = nullptr;
};

class CommDlgVeynet : public CommDlgBase {
 public:
  CommDlgVeynet(Form* parent, COMMPortDefDlgParent* host);
  void showDef(CommDef* comm) override;
  bool newvalue(int id, FormValue& value, int ix) override;
  bool newselect(int id, int ix, int select) override;

 private:
  VeynetDef* def_ = nullptr;
};

class CommDlgServerGateway : public CommDlgBase {
 public:
  CommDlgServerGateway(Form* parent, COMMPortDefDlgParent* host);
  void showDef(CommDef* comm) override;
  bool newvalue(int id, FormValue& value, int ix) override;

 private:
  ServerGatewayDef* def_ = nullptr;
};

class CommDlgSimulate : public CommDlgBase {
 public:
  CommDlgSimulate(Form* parent, COMMPortDefDlgParent* host);
  void showDef(CommDef*) override {}
};

class CommDlgLarkmesh : public CommDlgBase {
 public:
  CommDlgLarkmesh(Form* parent, COMMPortDefDlgParent* host, RuntimeLookup runtime);
  ~CommDlgLarkmesh() override;
  void showDef(CommDef* comm) override;
  bool Action(int id) override;
  bool newvalue(int id, FormValue& value, int ix) override;
  bool newselect(int id, int ix, int select) override;
  void timer() override;

  bool monitoring() const { return monitor_.isOn(); }
  // The picture of icon 1033 (0 before the first).
  int32_t stateIcon() const { return stateIcon_; }

 private:
  void sendMapping();
  void clearMapping();
  void setMonitor(bool on);
  uint16_t mac() const;

  RuntimeLookup runtime_;
  CommDef* comm_ = nullptr;
  LarkmeshDef* def_ = nullptr;
  std::unique_ptr<RTqvNetWrapper> net_;
  LarkMeshMonitor monitor_;
  int32_t stateIcon_ = 0;
};
