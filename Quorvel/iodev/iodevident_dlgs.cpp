// The identification tab's small device dialogs: the password, the clock
// and the baud rate.
#include <cstring>
#include <vector>

#include "Quorvel/devdlgs/devdlgs.h"
#include "Quorvel/iodev/iodev_ids.h"
#include "Quorvel/iodev/iodevident.h"
#include "common_dlgs/commondlgs.h"
#include "model/devicedef.h"
#include "qvtoolslib/textutil.h"

// Set...: the program goes with the old password typed and the new one.
void IODEVIdent::setPassword() {
  char previous[16] = {}, next[16] = {};
  copyString(previous, device_->getPassword(), sizeof previous);
  bool useDefined = false;
  if (runSetPassword(this, previous, next, &useDefined, false)) sendProgram(previous, next);
  filling_ = true;
  SetText(IDC_ID_PASSWORD, device_->getPassword());
  filling_ = false;
  clearSecret(previous, sizeof previous);
  clearSecret(next, sizeof next);
}

void IODEVIdent::setClock() { runDateTimeForm(this, runtime().get(), std::vector<DefCord>{deviceCord()}); }

void IODEVIdent::setBaudRate() { runSetBaudRate(this, runtime().get(), deviceCord()); }
