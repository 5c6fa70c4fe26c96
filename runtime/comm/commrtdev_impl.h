// The device comm's state and its private steps; see commrtdev.h.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "qvtoolslib/countedptr.h"
#include "qvtoolslib/locks.h"
#include "qvtoolslib/msgmgr.h"
#include "qvtoolslib/threads.h"
#include "runtime/device/bcscanmgr.h"
#include "runtime/comm/commrtbase.h"
#include "runtime/commrtdev.h"
#include "runtime/jobs/deviceflash.h"
#include "runtime/jobs/deviceupload.h"
#include "runtime/devrt.h"
#include "runtime/device/mbscanmgr.h"
#include "runtime/device/mbwritemgr.h"
#include "runtime/transports/qvcommnet.h"

// The phases of the scanner cycle, in order; each step runs one step of the
// present phase, and the step at kEnd closes the cycle.
enum class ScanPhase : int32_t {
  kDevices = 1,  // every device once, in list order
  kModbusReads,
  kModbusWrites,
  kBroadcasts,  // the block values other devices read
  kUpload,
  kFlash,
  kClock,  // hourly, off the line
  kEnd,
};

class CommRTDevImpl : public CThread, public CommRTBase, public DevRTParent, public MsgBase, public CommRTDevCycle {
 public:
  CommRTDevImpl(CommDef* def, RTdata* data, double recordingInterval, const CommRTDevSetup& setup);
  ~CommRTDevImpl() override;

  // The thread's step: one whole cycle.
  bool Step() override;

  // CommRT (the device operations are the base's)
  int32_t GetKind() override { return kCommKindDevice; }
  const char* GetName() override;
  const uint8_t* GetDefId() override;
  uint64_t GetConfigStamp() override { return configStamp_.load(); }
  bool UpdateConfigStamp(uint64_t oldStamp, uint64_t newStamp) override;
  void UnsyncAllDevices() override;
  void SyncComm(CommDef* def) override;
  void SyncDev(DeviceDef* def) override;
  void CollectPoints(std::vector<DefCord>& list) override;
  int32_t GetCycleTime() override { return lastCycleMs_.load(); }
  RTStatus IdentScan(int32_t address, DeviceIdentRecord& record) override;
  RTStatus StartProgramUpload(int32_t address, AsyncProgressMonitor* monitor, HwProgBuf* image) override;
  RTStatus StartDeviceFlash(int32_t address, AsyncProgressMonitor* monitor, const uint8_t* blob,
                            int32_t length) override;
  RTStatus CancelFlash() override;
  // The device keeps its non-volatile values; clearing them is a command.
  RTStatus SaveNV(DefCord) override { return rtStatusNotImplemented; }
  RTStatus ClearNV(DefCord cord) override;
  RTStatus IsNVChanged(DefCord, bool&) override { return rtStatusNotImplemented; }
  bool StopScanning() override;

  // CommRTDevice: the raw line and the Modbus points
  MBResult* DoTransaction(int32_t address, const uint8_t* pdu, int32_t length, bool wait) override;
  void SubscribeMBWrite(int32_t owner, const MBPointKey& key) override;
  void UnsubscribeMBWrite(int32_t owner) override;
  void SubscribeMBScan(int32_t owner, const MBPointKey& key) override;
  void UnsubscribeMBScan(int32_t owner) override;
  RTStatus GetMBValue(const MBPointKey& key, int32_t& value, uint64_t& time) override;
  RTStatus SetMBValue(const MBPointKey& key, int32_t value) override;
  RTStatus GetMBWriteState(const MBPointKey& key, bool& written, uint64_t& time) override;

  // DevRTParent: none of these takes the configuration lock (a device
  // runtime being dropped under an exclusive hold waits for them).
  void AddScanRequests(const void* owner, const DeviceAddressSet& addresses) override;
  void RemoveScanRequests(const void* owner, const DeviceAddressSet& addresses) override;
  void SubscribeMBScanSet(const void* owner, const MBSourceSet& points) override;
  void UnsubscribeMBScanAll(const void* owner) override;
  void SubscribeBCScan(const void* owner, const DeviceBlockRefSet& sources) override;
  void UnsubscribeBCScan(const void* owner) override;
  void SuspendAllScans() override;

  // CommRTDevCycle
  int32_t BeginCycle() override;
  void StartWork() override;
  bool CycleStep() override;
  int32_t Phase() override { return static_cast<int32_t>(phase_.load()); }
  void SetStopWaitMs(int32_t ms) override { stopWaitMs_.store(ms); }

  bool HasTransport() const { return hasNet_.load(); }
  bool StartScanner();

 private:
  using DevList = std::vector<CountedPtr<DevRT>>;

  // Construction and reconfiguration (commrtdev.cpp).
  void createNet(CommDef* def);
  void setNet(qvNet* inner);
  CountedPtr<DevRT> makeDevice(DeviceDef* def);
  void computeConfigStamp();
  bool stopRequested();

  // The steppers of the phases (commrtdev.cpp); each answers true to
  // stay in its phase.
  struct PhaseStepper {
    ScanPhase phase;
    bool onLine;  // run under the line lock
    bool (CommRTDevImpl::*step)();
  };
  static const PhaseStepper kSteppers[];
  bool runPhaseStep(ScanPhase phase);
  bool scanDevicesPhase();
  bool modbusReadsPhase() { return mbScanMgr_->Step(net_.get()); }
  bool modbusWritesPhase() { return mbWriteMgr_->Step(net_.get()); }
  bool broadcastsPhase() { return bcScanMgr_ != nullptr && bcScanMgr_->Step(net_.get()); }
  bool clockPhase();
  CountedPtr<DevRT> nextDevice();

  // The job phases (commrtdev_jobs.cpp), under the line lock; true to stay.
  bool uploadPhase();
  bool flashPhase();
  bool jobRunning() const { return uploadJob_.Running() || flashJob_->Running(); }

  // Lookups (commrtdev_ops.cpp): per call, the failure in status.
  DevList devices();
  CountedPtr<DevRT> findDevice(int32_t address);
  CountedPtr<DevRT> findDeviceByCord(DefCord& cord, RTStatus& status);
  // kRead takes a reader slot, kWrite also the line; kFind neither.
  RTStatus withDevice(DefCord& cord, DeviceAccess access, DeviceCall call) override;
  RTStatus withDeviceAt(int32_t address, DeviceAccess access, DeviceCall call) override;
  RTStatus withLine(LineCall call) override;
  template <class Find>
  RTStatus onDevice(DeviceAccess access, Find find, DeviceCall call);
  // The transport, or none with 101004 "No transport for port kind %d".
  CountedPtr<qvCommNet> lineNet(RTStatus& status);

  double recordingInterval_;
  CountedPtr<HistRecorderRT> recorder_;
  std::atomic<int32_t> portKind_{0};

  // name_ and defId_ change only under the exclusive lock and stateMutex_.
  mutable std::mutex stateMutex_;
  std::string name_;
  uint8_t defId_[16] = {};

  CountedPtr<qvCommNet> net_;  // changes under netLock_
  std::atomic<bool> hasNet_{false};
  std::unique_ptr<MultiReaderLock> configLock_;
  std::unique_ptr<SmpLock> netLock_;
  std::unique_ptr<SyncMonitor> stopMonitor_;
  std::unique_ptr<MBScanMgr> mbScanMgr_;
  std::unique_ptr<MBWriteMgr> mbWriteMgr_;
  std::unique_ptr<BCScanMgr> bcScanMgr_;

  // The device list changes under the exclusive lock and listMutex_; the
  // lookups and the parent services copy it under listMutex_ alone.
  std::mutex listMutex_;
  DevList devices_;

  std::atomic<int32_t> lastCycleMs_{0};
  std::atomic<int32_t> lastClockHour_{-1};
  std::atomic<int64_t> workStartMs_{0};
  std::atomic<ScanPhase> phase_{ScanPhase::kDevices};
  std::atomic<int32_t> lastScanned_{-1};  // -1: none this cycle
  // One job (upload or flash) at a time: a start checks and starts under
  // jobMutex_; the scanner steps the running one under the line lock.
  std::mutex jobMutex_;
  DeviceUploadMgr uploadJob_;
  std::unique_ptr<DeviceFlashMgr> flashJob_;
  std::atomic<bool> running_{false};
  std::atomic<bool> threadStarted_{false};
  bool autoStart_ = true;  // false: the caller drives the cycle
  std::atomic<bool> stopped_{false};
  std::atomic<int32_t> stopWaitMs_{5000};
  std::atomic<uint64_t> configStamp_{0};
};
