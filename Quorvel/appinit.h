// The workbench's start-up.
#pragma once

#include "qvtoolslib/appmsg.h"
#include "qvtoolslib/countedptr.h"

// The program's LED manager (its operations do nothing).
extern CountedPtr<LEDManager> theLedManager;

// Port of the log viewer on this machine.
constexpr int kWorkbenchLogPort = 9901;
