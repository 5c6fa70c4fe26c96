#include <new>

#include "commDlgs/comm_dlgs_impl.h"

// Only the kind's picture: a simulated line has no settings.
CommDlgSimulate::CommDlgSimulate(Form* parent, COMMPortDefDlgParent* host)
    : CommDlgBase(IDD_COMM_SIMULATE, nullptr, parent, host) {}

COMMPortDefDlg* newCommDlgSimulate(Form* parent, COMMPortDefDlgParent* host) {
  return new (std::nothrow) CommDlgSimulate(parent, host);
}
