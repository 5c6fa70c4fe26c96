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
#include "runtime/commdevpart.h"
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

// The recorder's AddScanRequest and RemoveScanRequest are the device's; the
// comm's part (CommDevPart) writes over the line it is handed. A real device
// keeps its non-volatile values itself: those three answer 101007.
class DevRT : public HistScanRequests, public CommDevPart {
 public:
  ~DevRT() override = default;
  // The device definition's 16-byte version stamp.
  virtual const uint8_t* GetIdent() = 0;
  // After an upload of this definition's program: identified and in sync.
  virtual void MarkSynced() = 0;
  // One scan, called by the comm's scanner under the line lock.
  virtual void Scan(qvNet* net) = 0;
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
};

// A runtime of the device (a copy of the definition is kept); none when
// memory runs out. The recorder defaults to the program's one; an empty
// holder records nothing.
DevRT* newDevRT(DeviceDef* device, DevRTParent* parent, double recordingInterval,
                CountedPtr<HistRecorderRT> recorder = g_histRecorder);

