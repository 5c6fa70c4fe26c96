// The simulated comm and the internal comm (see commrtsim.h).
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "qvtoolslib/countedptr.h"
#include "qvtoolslib/locks.h"
#include "qvtoolslib/msgmgr.h"
#include "qvtoolslib/threads.h"
#include "runtime/commrtsim.h"
#include "runtime/devsim.h"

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

class CommRTSim : public CThread, public CommRTDevice, public MsgBase, public SimCommSteps {
 public:
  CommRTSim(CommDef* def, RTdata* data, double recordingInterval, const SimCommSetup& setup);
  ~CommRTSim() override;

  // The thread's step: the 500 ms wait, then every device once.
  bool Step() override;
  void StepAll() override;

  // CommRT
  int32_t GetKind() override { return 2; }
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
  RTStatus PreConfig(int32_t address, PreConfigRecord& record) override;
  RTStatus StartProgramUpload(int32_t address, AsyncProgressMonitor* monitor, HwProgBuf* image) override;
  RTStatus StartDeviceFlash(int32_t address, AsyncProgressMonitor* monitor, const uint8_t* blob,
                            int32_t length) override;
  RTStatus CancelFlash() override { return rtStatusOk; }
  RTStatus IsDevDataReady(DefCord cord, bool& ready) override;
  RTStatus RequestTempScan(DefCord) override { return rtStatusOk; }
  RTStatus CancelTempScan(DefCord) override { return rtStatusOk; }
  RTStatus GetBlkValue(DefCord cord, float& value, uint64_t& time) override;
  RTStatus SetBlkValue(DefCord cord, float value) override;
  RTStatus WriteManOverride(DefCord cord, int32_t state) override;
  RTStatus GetAutoManStates(DefCord cord, int32_t& count, std::vector<uint8_t>& states) override;
  RTStatus ReadRegValue(int32_t address, int32_t reg, int16_t& value) override;
  RTStatus WriteRegValue(int32_t address, int32_t reg, int16_t value) override;
  bool HasDevice(int32_t address) override;
  RTStatus SaveNV(DefCord cord) override;
  RTStatus ClearNV(DefCord cord) override;
  RTStatus IsNVChanged(DefCord cord, bool& changed) override;
  bool StopScanning() override;

  // CommRTDevice (DoTransaction, the Modbus points: the defaults)
  RTStatus GetDevScanMode(int32_t address, int32_t& mode) override;
  RTStatus ChangeAddress(int32_t, int32_t) override { return rtStatusOk; }
  RTStatus ReadDevClock(DefCord, SYSTEMTIME&) override { return rtStatusNotImplemented; }
  RTStatus WriteDevClock(DefCord, SYSTEMTIME) override { return rtStatusNotImplemented; }
  RTStatus ResetDevice(int32_t) override { return rtStatusOk; }
  RTStatus SetDevScanMode(DefCord cord, int32_t mode) override;
  int32_t FindBlock(int32_t address, const char* name) override;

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
  int32_t stopWaitMs_;
  int32_t destroyWaitMs_;
  bool threadStarted_ = false;

  // Everything below changes under stepLock_, held for one device step at
  // a time and for every operation on the list or a device.
  std::unique_ptr<SmpLock> stepLock_;
  std::unique_ptr<SyncMonitor> stopMonitor_;
  uint8_t defId_[16] = {};
  DevList devices_;
  size_t cursor_ = 0;

  std::atomic<bool> running_{true};
  std::atomic<uint64_t> configStamp_{0};
};

class CommRTNCInt : public CThread, public CommRT, public MsgBase, public SimCommSteps {
 public:
  CommRTNCInt(DeviceDefParent* owner, DeviceDef* device, RTdata* data, double recordingInterval,
              const SimCommSetup& setup);
  ~CommRTNCInt() override;

  bool Step() override;
  void StepAll() override;

  int32_t GetKind() override { return 1; }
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
  RTStatus PreConfig(int32_t address, PreConfigRecord& record) override;
  RTStatus StartProgramUpload(int32_t address, AsyncProgressMonitor* monitor, HwProgBuf* image) override;
  RTStatus StartDeviceFlash(int32_t address, AsyncProgressMonitor* monitor, const uint8_t* blob,
                            int32_t length) override;
  RTStatus CancelFlash() override { return rtStatusOk; }
  RTStatus IsDevDataReady(DefCord cord, bool& ready) override;
  RTStatus RequestTempScan(DefCord) override { return rtStatusOk; }
  RTStatus CancelTempScan(DefCord) override { return rtStatusOk; }
  RTStatus GetBlkValue(DefCord cord, float& value, uint64_t& time) override;
  RTStatus SetBlkValue(DefCord cord, float value) override;
  RTStatus WriteManOverride(DefCord cord, int32_t state) override;
  RTStatus GetAutoManStates(DefCord cord, int32_t& count, std::vector<uint8_t>& states) override;
  RTStatus ReadRegValue(int32_t address, int32_t reg, int16_t& value) override;
  RTStatus WriteRegValue(int32_t address, int32_t reg, int16_t value) override;
  bool HasDevice(int32_t) override { return false; }
  RTStatus SaveNV(DefCord cord) override;
  RTStatus ClearNV(DefCord cord) override;
  RTStatus IsNVChanged(DefCord cord, bool& changed) override;
  bool StopScanning() override;

 private:
  // Takes the device from def and keeps what the identity answers need.
  void adopt(DeviceDef* def);
  // Runs call on the device under a Guard of configLock_ and deviceLock_.
  template <class Guard, class Call>
  RTStatus withDevice(Call call);

  DeviceDefParent* owner_;
  RTdata* dataIntf_;
  double recordingInterval_;
  int32_t stopWaitMs_;
  int32_t destroyWaitMs_;
  bool threadStarted_ = false;

  std::mutex defIdMutex_;
  uint8_t defId_[16] = {};

  // Shared by every internal comm of the process: steps and reads take one
  // reader slot, writes and re-synchronisation all of them.
  std::unique_ptr<MultiReaderLock> configLock_;
  // Reader slots run side by side; the device's values are not guarded of
  // their own, so its calls (the step too) go one at a time.
  std::unique_ptr<SmpLock> deviceLock_;
  std::unique_ptr<SyncMonitor> stopMonitor_;
  StopWatch stopwatch_;

  // Change only under the exclusive hold of configLock_.
  CountedPtr<DevSimRT> device_;  // never empty
  uint8_t defStamp_[16] = {};
  char defName_[16] = {};

  std::atomic<int32_t> lastStepMs_{0};
  std::atomic<bool> running_{true};
};
