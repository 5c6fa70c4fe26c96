// The program's maker of controller runtimes.
#include "runtime/localrtfactory.h"

#include <mutex>

#include "Hist/histrecorder.h"
#include "runtime/ctrlrtlocal.h"

namespace {

class LocalRuntimeFactory : public ControllerRuntimeFactory {
 public:
  // The :: reaches the free function; unqualified, the name would find this member.
  ControllerRT* CreateControllerRTLocal(ControllerDef* controller, int32_t) override {
    return ::CreateControllerRTLocal(controller);
  }
  ControllerRT* newControllerRTRemoteViaCloud(const char*, const char*) override { return nullptr; }
  ControllerRT* newControllerRTRemoteDirect(const char*, int32_t, const char*) override { return nullptr; }
  void startHistoryRecorder(int32_t intervalSeconds, int32_t passive) override {
    CountedPtr<HistRecorderRT> recorder;
    {
      // Two first callers could otherwise both find no recorder and each create one. The counted
      // copy keeps it alive for Start, which runs after the lock is released.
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
  // Built once even under concurrent first calls and kept until the program exits, so the pointer
  // handed over stays valid while the program runs.
  static LocalRuntimeFactory factory;
  static std::once_flag installed;
  std::call_once(installed, [] { setControllerRuntimeFactory(&factory); });
  return &factory;
}
