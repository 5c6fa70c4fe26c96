// The program's maker of controller runtimes: controllers run inside the
// program get the local runtime, network controllers the remote runtime
// (nothing is sent before its first operation); the history recorder is
// made on first use.
// Programs install it once at start-up, before a project is opened.
#pragma once

#include "model/controllerrt.h"

// Installs the factory as the program's (later calls change nothing) and
// returns it.
ControllerRuntimeFactory* installControllerRuntimeFactory();
