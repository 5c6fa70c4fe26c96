// The workbench's start-up.
#pragma once

#include "qvtoolslib/appmsg.h"
#include "qvtoolslib/countedptr.h"

// The program's LED manager (its operations do nothing).
extern CountedPtr<LEDManager> theLedManager;

// Port of the log viewer on this machine.
constexpr int kWorkbenchLogPort = 9901;

// After the message loop: releases the project with its runtimes, then the
// history recorder and the clipboard, while everything they use still
// exists (the program's statics go in no order of ours).
void shutdownWorkbench();
