// The identification tab's small device dialogs: the password, the clock
// and the baud rate.
#include "Quorvel/iodev/iodevident.h"

void IODEVIdent::setPassword() {}
void IODEVIdent::setClock() {}
void IODEVIdent::setBaudRate() {}
