// The workbench's main window as the rooms below it see it, in parts by
// what their callers use: synchronisation (mainsync.h), device services
// (maindevices.h), tree updates (maintree.h), editing (mainedit.h) and the
// project (mainproject.h). A caller includes the part it calls. The main
// window implements them all and installs itself here at start-up; until
// then (printing, tests without one, the field utilities) every part is
// null and the calls go nowhere. Each operation but four has a neutral
// answer, so a stand-in overrides only what it needs.
#pragma once

#include "mainform/maindevices.h"
#include "mainform/mainedit.h"
#include "mainform/mainproject.h"
#include "mainform/mainsync.h"
#include "mainform/maintree.h"

class QVMainForm : public MainFormSync,
                   public MainFormDevices,
                   public MainFormTree,
                   public MainFormEdit,
                   public MainFormProject {};

// The main window, not owned; null while none is installed.
extern QVMainForm* theMainForm;
void setMainForm(QVMainForm* form);
