// The simulated comm and the internal comm (see commrtsim.h).
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "qvtoolslib/appmsg.h"
#include "qvtoolslib/countedptr.h"
#include "qvtoolslib/locks.h"
#include "qvtoolslib/msgmgr.h"
#include "qvtoolslib/threads.h"
#include "runtime/comm/commrtbase.h"
#include "runtime/commrtsim.h"
#include "runtime/sim/devsim.h"

// Both comms step every 500 ms.
constexpr int32_t kSimStepWaitMs = 500;

// Bytes 8-15 of a cord's device identity all 0xFF: the caller does not know
// the device's program, and the device is taken as it is.
bool simProgramUnknown(const DefCord& cord);
// What both comms answer to an upload or a flash: nothing goes out and the
// job is complete at once.
RTStatus simCompleteAtOnce(AsyncProgressMonitor* monitor);

// The stamp both comms report: bytes 8-15 of every simulated device's
// identity plus both halves of the comm's identity, wrapping.
uint64_t simConfigStamp(const std::vector<CountedPtr<DevSimRT>>& devices, const uint8_t defId[16]);
// Waits until the thread has left its last step: the comm's members go
// after this, and a step still running would use them.
void awaitThreadEnd(CThread& thread);

// What both comms share: the thread that steps them every 500 ms and its
// stop, and the answers of a comm with no line (uploads and flashing are
// complete at once, the device is always current and counts as scanned,
// address changes and resets change nothing, the clock is not implemented).
class SimCommBase : public CThread, public CommRTBase, public MsgBase, public SimCommSteps {
 public:
  // A log line for a stop that timed out.
  struct TimeOutLine {
    AppLogLevel level;
    const char* where;
    const char* text;
  };
  struct Traits {
    const char* className;
    uint8_t preConfigModel;  // what PreConfig answers as the model
    int32_t destroyWaitMs;   // when the setup leaves it 0
    TimeOutLine stopTimedOut;
    TimeOutLine destroyTimedOut;
  };
  SimCommBase(const Traits& traits, const SimCommSetup& setup);

  // The thread's step: the 500 ms wait, then StepAll.
  bool Step() override;
  bool StopScanning() override;

  // A simulated device has no password and answers as kind 127.
  RTStatus PreConfig(int32_t address, PreConfigRecord& record) override;
  RTStatus StartProgramUpload(int32_t, AsyncProgressMonitor* monitor, HwProgBuf*) override {
    return simCompleteAtOnce(monitor);
  }
  RTStatus StartDeviceFlash(int32_t, AsyncProgressMonitor* monitor, const uint8_t*, int32_t) override {
    return simCompleteAtOnce(monitor);
  }
  RTStatus CancelFlash() override { return rtStatusOk; }
  RTStatus RequestTempScan(DefCord) override { return rtStatusOk; }
  RTStatus CancelTempScan(DefCord) override { return rtStatusOk; }
  RTStatus GetDevScanMode(int32_t, int32_t& mode) override;
  RTStatus ChangeAddress(int32_t, int32_t) override { return rtStatusOk; }
  RTStatus ResetDevice(int32_t) override { return rtStatusOk; }

 protected:
  // Ends the thread: the derived comm's members go after this, and a step
  // still running would use them.
  void endThread();
  bool threadStarted() const { return threadStarted_; }
  bool running() const { return running_.load(); }
  void startThread(const char* name);

 private:
  Traits traits_;
  int32_t stopWaitMs_;
  int32_t destroyWaitMs_;
  bool threadStarted_ = false;
  bool autoStart_;
  std::unique_ptr<SyncMonitor> stopMonitor_;
  std::atomic<bool> running_{true};
};

class CommRTSim : public SimCommBase {
 public:
  CommRTSim(CommDef* def, RTdata* data, double recordingInterval, const SimCommSetup& setup);
  ~CommRTSim() override;

  void StepAll() override;

  // CommRT (the device operations are the base's)
  int32_t GetKind() override { return kCommKindSimulated; }
  const char* GetName() override { return name_.c_str(); }
  const uint8_t* GetDefId() override;
  uint64_t GetConfigStamp() override { return configStamp_.load(); }
  bool UpdateConfigStamp(uint64_t oldStamp, uint64_t newStamp) override;
  void UnsyncAllDevices() override {}
  void SyncComm(CommDef* def) override;
  void SyncDev(DeviceDef* def) override;
  void CollectPoints(std::vector<DefCord>&) override {}
  int32_t GetCycleTime() override { return 500; }
  RTStatus IdentScan(int32_t address, DeviceIdentRecord& record) override;

 protected:
  // Under stepLock_, whatever the access.
  RTStatus withDevice(DefCord& cord, DeviceAccess access, DeviceCall call) override;
  RTStatus withDeviceAt(int32_t address, DeviceAccess access, DeviceCall call) override;

 private:
  using DevList = std::vector<CountedPtr<DevSimRT>>;

  CountedPtr<DevSimRT> makeDevice(DeviceDef* def);
  // Under stepLock_: the device at an address, or none.
  CountedPtr<DevSimRT> deviceAt(int32_t address);
  // Under stepLock_: the device a cord names, or none with the failure in
  // status (per call: two callers never share one failure).
  CountedPtr<DevSimRT> lookup(DefCord& cord, RTStatus& status);
  void computeConfigStamp();

  const std::string name_;
  RTdata* dataIntf_;
  double recordingInterval_;

  // Everything below changes under stepLock_, held for one device step at
  // a time and for every operation on the list or a device.
  std::unique_ptr<SmpLock> stepLock_;
  uint8_t defId_[16] = {};
  DevList devices_;
  size_t cursor_ = 0;

  std::atomic<uint64_t> configStamp_{0};
};

class CommRTNCInt : public SimCommBase {
 public:
  CommRTNCInt(DeviceDefParent* owner, DeviceDef* device, RTdata* data, double recordingInterval,
              const SimCommSetup& setup);
  ~CommRTNCInt() override;

  void StepAll() override;

  int32_t GetKind() override { return kCommKindInternal; }
  const char* GetName() override { return "InternalComm"; }
  const uint8_t* GetDefId() override;
  uint64_t GetConfigStamp() override;
  bool UpdateConfigStamp(uint64_t oldStamp, uint64_t newStamp) override;
  void UnsyncAllDevices() override {}
  void SyncComm(CommDef*) override {}
  void SyncDev(DeviceDef* def) override;
  void CollectPoints(std::vector<DefCord>& list) override;
  int32_t GetCycleTime() override { return lastStepMs_.load(); }
  RTStatus IdentScan(int32_t address, DeviceIdentRecord& record) override;
  // Ready while the thread runs, for a cord of the device's program.
  RTStatus IsDevDataReady(DefCord cord, bool& ready) override;
  bool HasDevice(int32_t) override { return false; }
  // The device stops being simulated first.
  bool StopScanning() override;

 protected:
  // The one device answers whatever the cord or the address: reads under a
  // reader slot of configLock_, writes under all of them, and one call at a
  // time (deviceLock_).
  RTStatus withDevice(DefCord& cord, DeviceAccess access, DeviceCall call) override;
  RTStatus withDeviceAt(int32_t address, DeviceAccess access, DeviceCall call) override;

 private:
  // Takes the device from def and keeps what the identity answers need.
  void adopt(DeviceDef* def);

  DeviceDefParent* owner_;
  RTdata* dataIntf_;
  double recordingInterval_;

  std::mutex defIdMutex_;
  uint8_t defId_[16] = {};

  // Shared by every internal comm of the process: steps and reads take one
  // reader slot, writes and re-synchronisation all of them.
  std::unique_ptr<MultiReaderLock> configLock_;
  // Reader slots run side by side; the device's values are not guarded of
  // their own, so its calls (the step too) go one at a time.
  std::unique_ptr<SmpLock> deviceLock_;
  StopWatch stopwatch_;

  // Change only under the exclusive hold of configLock_.
  CountedPtr<DevSimRT> device_;  // never empty
  uint8_t defStamp_[16] = {};
  char defName_[16] = {};

  std::atomic<int32_t> lastStepMs_{0};
};
