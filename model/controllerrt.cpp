/*
 * Holds one process-wide factory pointer in an atomic, so threads may store and load it
 * concurrently.
 */
#include "model/controllerrt.h"

#include <atomic>

namespace {
std::atomic<ControllerRuntimeFactory*> theFactory{nullptr};
}

void setControllerRuntimeFactory(ControllerRuntimeFactory* factory) { theFactory.store(factory); }

ControllerRuntimeFactory* controllerRuntimeFactory() { return theFactory.load(); }
