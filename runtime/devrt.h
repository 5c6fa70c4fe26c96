// The runtime of one device on a real comm (DevRT) and the services its comm
// gives it (DevRTParent). The device runtime decides whether the device is
// scanned (scan mode, other parts' requests, the 10-second window every
// value read opens), identifies the device before scanning it, scans its
// value table once per cycle of the comm's scanner, suspends scanning after
// repeated failures, answers value reads from its table and writes values
// with the controller commands, and hands every good scan to the history
// recorder.
//
// Lock order: the comm's reader slot, the comm's line lock, then the
// device's value lock. The value lock is a leaf: nothing is called while it
// is held - the recorder, the parent and other devices are called after it
// is released.
#pragma once

#include <cstdint>
#include <set>
#include <vector>

#include "Hist/histrecorder.h"
#include "Hist/histscanrequests.h"
#include "model/controllerrt.h"
#include "model/defcord.h"
#include "model/remotesets.h"
#include "runtime/scanreqdb.h"

class DeviceDef;
class qvNet;

using DeviceAddressSet = std::set<int32_t>;

// What a device runtime asks of its comm when its scanning goes on or off,
// and when a broken line must rest. The owner is the asking device runtime.
class DevRTParent {
 public:
  virtual ~DevRTParent() = default;
  // Keeps the devices of the comm at these addresses scanned for the owner.
  virtual void AddScanRequests(const void* owner, const DeviceAddressSet& addresses) = 0;
  virtual void RemoveScanRequests(const void* owner, const DeviceAddressSet& addresses) = 0;
  virtual void SubscribeMBScanSet(const void* owner, const MBSourceSet& points) = 0;
  virtual void UnsubscribeMBScanAll(const void* owner) = 0;
  virtual void SubscribeBCScan(const void* owner, const DeviceBlockRefSet& sources) = 0;
  virtual void UnsubscribeBCScan(const void* owner) = 0;
  // Every device of the comm rests for 60 s.
  virtual void SuspendAllScans() = 0;
};

// The recorder's AddScanRequest and RemoveScanRequest are the device's.
class DevRT : public HistScanRequests {
 public:
  ~DevRT() override = default;
  // The device definition's 16-byte version stamp.
  virtual const uint8_t* GetIdent() = 0;
  virtual int32_t GetAddress() = 0;
  // After an upload of this definition's program: identified and in sync.
  virtual void MarkSynced() = 0;
  // One scan, called by the comm's scanner under the line lock.
  virtual void Scan(qvNet* net) = 0;
  virtual void SetScanMode(int32_t mode) = 0;
  void AddScanRequest(const void* owner, int32_t flag) override = 0;
  // Takes over the requests of the runtime this one replaces.
  virtual void CopyScanRequests(const ScanReqStatus& from) = 0;
  virtual ScanReqStatus GetScanStatus() = 0;
  void RemoveScanRequest(const void* owner) override = 0;
  virtual const DeviceAddressSet& GetSourceDevices() = 0;
  virtual const MBSourceSet& GetModbusSources() = 0;
  // Rest for 60 s (errors elsewhere on the line).
  virtual void SuspendScans() = 0;
  // Identify again before the next scan.
  virtual void MarkUnsynced() = 0;
  // Appends the cord of every block, in block order.
  virtual void CollectPoints(std::vector<DefCord>& list) = 0;
  virtual RTStatus IsDataReady(bool& ready) = 0;
  virtual RTStatus RequestTempScan() = 0;
  virtual RTStatus CancelTempScan() = 0;
  virtual RTStatus WriteManOverride(qvNet* net, DefCord cord, int32_t state) = 0;
  // states gets one byte (0 or 1) per block with manual override.
  virtual RTStatus GetAutoManStates(DefCord cord, int32_t& count, std::vector<uint8_t>& states) = 0;
  virtual RTStatus GetBlkValue(DefCord cord, float& value, uint64_t& time) = 0;
  virtual RTStatus SetBlkValue(qvNet* net, DefCord cord, float value) = 0;
  // A block value as a 16-bit register value scaled by its display format.
  virtual RTStatus ReadRegValue(int32_t reg, int16_t& value) = 0;
  virtual RTStatus WriteRegValue(qvNet* net, int32_t reg, int16_t value) = 0;
  // The block's index by name, -1 when absent.
  virtual int32_t FindBlock(const char* name) = 0;
};

// A runtime of the device (a copy of the definition is kept); none when
// memory runs out. The recorder defaults to the program's one; an empty
// holder records nothing.
DevRT* newDevRT(DeviceDef* device, DevRTParent* parent, double recordingInterval,
                CountedPtr<HistRecorderRT> recorder = g_histRecorder);

