/*
 * Makes the project dialog usable as one of the main window's panes: it starts hidden, is
 * positioned through the shared placePane, and answers its control events with a trace line and
 * nothing else.
 */
#include "Quorvel/mainwnd/projectpane.h"

#include <new>

#include "Quorvel/mainwnd/qvstudio_ids.h"
#include "qvtoolslib/textutil.h"

ProjectDlgImpl::ProjectDlgImpl(Form* owner)
    : Form(IDD_PROJECT_PANE, nullptr, owner, true), MsgBase("ProjectDlgImpl", -1) {
  Hide();  // until the main window places it
}

bool ProjectDlgImpl::Action(int id) {
  trace(__FILE__, __LINE__, "ProjectDlgImpl::Action id=%d", id);
  return true;
}

bool ProjectDlgImpl::newvalue(int id, FormValue&, int) {
  trace(__FILE__, __LINE__, "ProjectDlgImpl newvalue id=%d.", id);
  return true;
}

bool ProjectDlgImpl::newselect(int id, int ix, int select) {
  trace(__FILE__, __LINE__, "ProjectDlgImpl newselect id=%d ix=%d select=%d.", id, ix, select);
  return true;
}

void ProjectDlgImpl::place(int32_t x, int32_t y, int32_t width, int32_t height) {
  placePane(*this, x, y, width, height);
}

// Null when the allocation fails, so the caller tests the result.
QVDevPage* newProjectPane(Form* owner) { return new (std::nothrow) ProjectDlgImpl(owner); }
