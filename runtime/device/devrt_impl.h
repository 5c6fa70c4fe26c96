// The device runtime's implementation: its identification and error state,
// its scan buffer under the value lock, its scan-request store and its
// registration with the history recorder.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "qvtoolslib/msgmgr.h"
#include "runtime/devrt.h"
#include "runtime/device/scanbuffer.h"

class DevRTImpl;

// What the recorder holds of a device runtime: a link that the runtime cuts
// when it goes, so that the recorder's reference never keeps the runtime
// alive and no call reaches a runtime being destroyed.
class DevRTHistLink : public HistScanRequests {
 public:
  explicit DevRTHistLink(DevRTImpl* runtime) : runtime_(runtime) {}
  void AddScanRequest(const void* owner, int32_t flag) override;
  void RemoveScanRequest(const void* owner) override;
  // Waits for a call in progress; later calls do nothing.
  void Detach();

 private:
  std::mutex mutex_;
  DevRTImpl* runtime_;
};

constexpr int32_t kMaxScanErrors = 3;
constexpr int32_t kSuspendSeconds = 60;

class DevRTImpl : public DevRT, public ScanReqDBParent, public MsgBase {
 public:
  DevRTImpl(DeviceDef* device, DevRTParent* parent, double recordingInterval,
            CountedPtr<HistRecorderRT> recorder);
  ~DevRTImpl() override;
  // Registers the scan-request store (a device in mode ON goes on at once)
  // and the device with the recorder.
  void Start();

  const uint8_t* GetIdent() override { return identity_; }
  int32_t GetAddress() override { return address_; }
  void MarkSynced() override;
  void Scan(qvNet* net) override;
  void SetScanMode(int32_t mode) override { scanRequests_.SetMode(mode); }
  void AddScanRequest(const void* owner, int32_t flag) override;
  void CopyScanRequests(const ScanReqStatus& from) override { scanRequests_.CopyRequests(from); }
  ScanReqStatus GetScanStatus() override;
  void RemoveScanRequest(const void* owner) override { scanRequests_.Remove(owner); }
  const DeviceAddressSet& GetSourceDevices() override { return sourceDevices_; }
  const MBSourceSet& GetModbusSources() override { return sourcePoints_; }
  void SuspendScans() override;
  void MarkUnsynced() override;
  void CollectPoints(std::vector<DefCord>& list) override;
  RTStatus IsDataReady(bool& ready) override;
  RTStatus RequestTempScan() override;
  RTStatus CancelTempScan() override;
  RTStatus WriteManOverride(qvNet* net, DefCord cord, int32_t state) override;
  RTStatus GetAutoManStates(DefCord cord, int32_t& count, std::vector<uint8_t>& states) override;
  RTStatus GetBlkValue(DefCord cord, float& value, uint64_t& time) override;
  RTStatus SetBlkValue(qvNet* net, DefCord cord, float value) override;
  RTStatus ReadRegValue(int32_t reg, int16_t& value) override;
  RTStatus WriteRegValue(qvNet* net, int32_t reg, int16_t value) override;
  int32_t FindBlock(const char* name) override;
  RTStatus SaveNV() override { return rtStatusNotImplemented; }
  RTStatus ClearNV() override { return rtStatusNotImplemented; }
  RTStatus IsNVChanged(bool&) override { return rtStatusNotImplemented; }
  int32_t GetScanMode() override { return GetScanStatus().mode; }

  void OnScanOn() override;
  void OnScanOff() override;

  // The recorder's requests, through the link: they stay with this runtime
  // (a replacement registers and is asked anew), so GetScanStatus, which a
  // replacement copies, leaves them out.
  void AddRecorderRequest(const void* owner);
  void RemoveRecorderRequest(const void* owner);

 private:
  // The identification and error state, under the value lock.
  struct IdentState {
    bool checked = false;
    bool synced = false;
    int32_t errorCount = 0;
    int64_t lastErrorMs = 0;  // the clock's monotonic count
  };

  IdentState identState();
  // Ends a 60 s suspension whose time is up; returns the state after it.
  IdentState endSuspension();
  void identify(qvNet* net);
  // A failed scan or identification; a broken reply rests the whole line.
  void countError(const RTStatus& status);
  void scanValues(qvNet* net);
  // A cycle that did not scan the device closes its history once.
  void notScanned();
  // The block index of a cord for the writes, or a status saying why not.
  RTStatus validateBlockCord(DefCord cord, int32_t& index);
  // A command to the cord's block and, once the device accepted it, the
  // change of the table under the value lock.
  using BlockCommand = std::function<void(RTStatus&, int32_t index)>;
  using BlockStore = std::function<void(RtDeviceScanBuffer&, int32_t index)>;
  RTStatus writeBlock(DefCord cord, const BlockCommand& command, const BlockStore& store);
  // The index of a cord for reads: its own, or by name.
  int32_t readIndex(const DefCord& cord);
  DefCord blockCord(int32_t index);
  void recorderCall(void (HistRecorderRT::*call)(const HistDeviceKey&));

  DevRTParent* parent_;
  uint8_t identity_[16] = {};
  char name_[80] = {};
  int32_t address_ = 0;
  int32_t blockCount_ = 0;
  DeviceAddressSet sourceDevices_;
  MBSourceSet sourcePoints_;
  DeviceBlockRefSet sourceBlocks_;
  ScanReqDB scanRequests_;
  DefCord deviceCord_;
  CountedPtr<DeviceDef> definition_;

  std::mutex valueLock_;
  IdentState ident_;
  std::unique_ptr<RtDeviceScanBuffer> scanBuffer_;  // none for a program too large
  bool fresh_ = true;
  RTStatus bufferStatus_;  // why there is no buffer

  HistDeviceKey historyKey_;
  MutableNameListImpl historyNames_;
  CountedPtr<HistRecorderRT> recorder_;
  CountedPtr<DevRTHistLink> link_;
  std::mutex recorderOwnersLock_;
  std::vector<const void*> recorderOwners_;
  bool registered_ = false;
};

// The recorder's registrations by key: the last runtime to register a key
// owns it, and only the owner's removal reaches the recorder (a runtime that
// replaces another registers before the old one goes).
void registerHistDevice(const CountedPtr<HistRecorderRT>& recorder, const CountedPtr<DevRTHistLink>& link,
                        const HistDeviceKey& key, const NameList& names);
void unregisterHistDevice(const CountedPtr<HistRecorderRT>& recorder, const DevRTHistLink* link,
                          const HistDeviceKey& key);

// The register value of a block value in a display format: rounded half
// away from zero, held to -32768..32767; a NaN gives 0.
int16_t blockValueToRegister(float value, int32_t format);
// A signed register value back to a block value.
float registerToBlockValue(int16_t value, int32_t format);
