// The program's own runtimes, except that every network controller is played
// by the runtime that the test makes.
#pragma once

#include <functional>
#include <utility>

#include "model/controllerrt.h"

class StandInNodeFactory : public ControllerRuntimeFactory {
 public:
  StandInNodeFactory(ControllerRuntimeFactory* program, std::function<ControllerRT*()> make)
      : program_(program), make_(std::move(make)) {}
  ControllerRT* CreateControllerRTLocal(ControllerDef* c, int32_t flag) override {
    return program_->CreateControllerRTLocal(c, flag);
  }
  ControllerRT* newControllerRTRemoteViaCloud(const char*, const char*) override { return make_(); }
  ControllerRT* newControllerRTRemoteDirect(const char*, int32_t, const char*) override { return make_(); }
  void startHistoryRecorder(int32_t interval, int32_t passive) override {
    program_->startHistoryRecorder(interval, passive);
  }

 private:
  ControllerRuntimeFactory* program_;
  std::function<ControllerRT*()> make_;
};
