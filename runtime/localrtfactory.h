// The program's maker of controller runtimes: controllers run inside the
// program get the local runtime; the history recorder is made on first use.
// Programs install it once at start-up, before a project is opened.
#pragma once

#include "model/controllerrt.h"

// Installs the factory as the program's (later calls change nothing) and
// returns it. Network controllers get no runtime from it yet.
ControllerRuntimeFactory* installControllerRuntimeFactory();
