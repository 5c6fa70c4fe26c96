/*
 * Passes a test's runtime to the project through the factory callback: addController parks it in
 * next_, and CreateControllerRTLocal returns it.
 */
#include "testing/fakes/model/fakeproject.h"

#include "model/controllerdef.h"
#include "model/project_mgr.h"

FakeProject::FakeProject() {
  setControllerRuntimeFactory(this);
  installProject();
}

FakeProject::~FakeProject() {
  theProject.release();
  setControllerRuntimeFactory(nullptr);
}

void FakeProject::addController(const char* name, ControllerRT* runtime) {
  next_ = runtime;
  // The factory has to be asked within this call, because next_ is null again right after it.
  theProject->addController(CountedPtr<ControllerDef>(newControllerDef(CT_LOCAL, 0, name)));
  next_ = nullptr;
}

ControllerRT* FakeProject::CreateControllerRTLocal(ControllerDef*, int32_t) { return next_; }
