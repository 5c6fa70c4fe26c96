// The program's maker of controller runtimes: the local runtime, the
// remote runtimes of network controllers and the history recorder.
#include "runtime/factory/localrtfactory.h"

#include <mutex>

#include "Hist/histrecorder.h"
#include "RemoteQV/ctrlrtremote.h"
#include "runtime/ctrlrtlocal.h"

namespace {

// Forwards each request for a controller runtime to the free function that builds it, and starts
// the history recorder, creating it first when none is set. One static instance serves the whole
// program and is registered once.
class LocalRuntimeFactory : public ControllerRuntimeFactory {
 public:
  ControllerRT* CreateControllerRTLocal(ControllerDef* controller, int32_t) override {
    return ::CreateControllerRTLocal(controller);
  }
  ControllerRT* newControllerRTRemoteViaCloud(const char* cloudName, const char* clientText) override {
    // The leading :: reaches the free function; without it this method would call itself forever.
    return ::newControllerRTRemoteViaCloud(cloudName, clientText);
  }
  ControllerRT* newControllerRTRemoteDirect(const char* host, int32_t port, const char* clientText) override {
    return ::newControllerRTRemoteDirect(host, port, clientText);
  }
  void startHistoryRecorder(int32_t intervalSeconds, int32_t passive) override {
    CountedPtr<HistRecorderRT> recorder;
    {
      // Testing and creating under one lock keeps two first callers from both making a recorder;
      // Start runs on the counted copy after the lock is released.
      std::lock_guard<std::mutex> hold(made_);
      if (!g_histRecorder.isSet()) createHistRecorder();
      recorder = g_histRecorder;
    }
    if (recorder.isSet()) recorder->Start(intervalSeconds, passive != 0);
  }

 private:
  std::mutex made_;
};

}  // namespace

ControllerRuntimeFactory* installControllerRuntimeFactory() {
  static LocalRuntimeFactory factory;
  static std::once_flag installed;
  std::call_once(installed, [] { setControllerRuntimeFactory(&factory); });
  return &factory;
}
