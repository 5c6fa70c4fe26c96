// FakeProject: an open project (theProject) whose controllers run the
// runtimes a test hands in, for tests of what reaches runtimes through the
// project. It installs itself as the program's runtime factory and a new
// project while it lives, and removes both at its end.
#pragma once

#include "model/controllerrt.h"

class FakeProject : public ControllerRuntimeFactory {
 public:
  FakeProject();
  ~FakeProject() override;
  FakeProject(const FakeProject&) = delete;
  FakeProject& operator=(const FakeProject&) = delete;

  // Adds a local controller named name run by runtime (the project owns it
  // from here on; null gives a controller without a runtime).
  void addController(const char* name, ControllerRT* runtime);

  ControllerRT* CreateControllerRTLocal(ControllerDef* controller, int32_t flag) override;
  ControllerRT* newControllerRTRemoteViaCloud(const char*, const char*) override { return nullptr; }
  ControllerRT* newControllerRTRemoteDirect(const char*, int32_t, const char*) override { return nullptr; }
  void startHistoryRecorder(int32_t, int32_t) override {}

 private:
  ControllerRT* next_ = nullptr;
};
