// The comm-port sub-forms: one small child form per port kind (serial line,
// Modbus/TCP gateway, VeyNet service, Lark Mesh radio, TCP server gateway,
// simulated) that a host places inside its own window. A sub-form fills its
// controls from the port definition of a comm, writes every change straight
// into that definition and then tells its host. The templates are in
// commdlgs.rc, which the host program compiles with its own resources.
#pragma once

#include <cstdint>

#include "runtime/rtqvnetwrapper.h"

class CommDef;
class Form;

// The host of sub-forms: told after a sub-form has written a field.
class COMMPortDefDlgParent {
 public:
  virtual ~COMMPortDefDlgParent() = default;
  virtual void portDefChanged() = 0;
};

class COMMPortDefDlg {
 public:
  virtual ~COMMPortDefDlg() = default;
  // Moves the sub-form to (x, y) in its host, sizes it to width x height
  // and shows it.
  virtual void place(int32_t x, int32_t y, int32_t width, int32_t height) = 0;
  virtual void hide() = 0;
  // Takes the comm's port definition (valid until the next showDef; the
  // comm is not owned) and fills the controls from it.
  virtual void showDef(CommDef* comm) = 0;
};

// Each sub-form is a child of parent's window, hidden until placed; the
// caller owns it. host may be null (then nobody is told).
COMMPortDefDlg* newCommDlgSerialPort(Form* parent, COMMPortDefDlgParent* host);
COMMPortDefDlg* newCommDlgMBGateway(Form* parent, COMMPortDefDlgParent* host);
COMMPortDefDlg* newCommDlgVeynet(Form* parent, COMMPortDefDlgParent* host);
COMMPortDefDlg* newCommDlgServerGateway(Form* parent, COMMPortDefDlgParent* host);
COMMPortDefDlg* newCommDlgSimulate(Form* parent, COMMPortDefDlgParent* host);
// The Lark Mesh sub-form reaches the coordinator through the controller's
// runtime, looked up for every request (projectRuntimeLookup in the
// workbench). Its status monitor ends with it.
COMMPortDefDlg* newCommDlgLarkmesh(Form* parent, COMMPortDefDlgParent* host, RuntimeLookup runtime);
