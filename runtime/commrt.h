// CommRT: what the controller runtime asks of one comm of a controller run
// inside the program - the device comm of a real line, the internal comm
// and the simulated comm. CommRTDevice adds the raw line, the Modbus point
// services and the device commands. GetKind tells them apart (CommKind);
// the device comm and the simulated comm are CommRTDevices.
//
// Operations answer an RTStatus (101001 success) and never throw; cords are
// passed by value; objects handed in stay the caller's.
#pragma once

#include <cstdint>
#include <vector>

#include "model/controllerrt.h"
#include "model/defcord.h"
#include "model/devrecords.h"
#include "qvtoolslib/timeutil.h"
#include "runtime/mbpointitems.h"

class AsyncProgressMonitor;
class CommDef;
class DeviceDef;
class HwProgBuf;
class MBResult;

// What GetKind answers.
enum CommKind : int32_t {
  kCommKindDevice = 0,     // a real line (port kinds 0-4)
  kCommKindInternal = 1,   // the controller's own device
  kCommKindSimulated = 2,  // port kind 5
};

class CommRT {
 public:
  // Stops scanning and releases the comm.
  virtual ~CommRT() = default;
  virtual int32_t GetKind() = 0;
  virtual const char* GetName() = 0;
  virtual const uint8_t* GetDefId() = 0;
  virtual uint64_t GetConfigStamp() = 0;
  // Adopts newStamp as the comm part of the stamp only when oldStamp is the
  // present one.
  virtual bool UpdateConfigStamp(uint64_t oldStamp, uint64_t newStamp) = 0;
  virtual void UnsyncAllDevices() = 0;
  virtual void SyncComm(CommDef* def) = 0;
  virtual void SyncDev(DeviceDef* def) = 0;
  virtual void CollectPoints(std::vector<DefCord>& list) = 0;
  // The working time of the last cycle in ms.
  virtual int32_t GetCycleTime() = 0;
  virtual RTStatus IdentScan(int32_t address, DeviceIdentRecord& record) = 0;
  // Default: 101007 "Not Implemented Yet".
  virtual RTStatus PreConfig(int32_t address, PreConfigRecord& record);
  virtual RTStatus StartProgramUpload(int32_t address, AsyncProgressMonitor* monitor, HwProgBuf* image) = 0;
  virtual RTStatus StartDeviceFlash(int32_t address, AsyncProgressMonitor* monitor, const uint8_t* blob,
                                    int32_t length) = 0;
  virtual RTStatus CancelFlash() = 0;
  virtual RTStatus IsDevDataReady(DefCord cord, bool& ready) = 0;
  virtual RTStatus RequestTempScan(DefCord cord) = 0;
  virtual RTStatus CancelTempScan(DefCord cord) = 0;
  virtual RTStatus GetBlkValue(DefCord cord, float& value, uint64_t& time) = 0;
  virtual RTStatus SetBlkValue(DefCord cord, float value) = 0;
  virtual RTStatus WriteManOverride(DefCord cord, int32_t state) = 0;
  virtual RTStatus GetAutoManStates(DefCord cord, int32_t& count, std::vector<uint8_t>& states) = 0;
  virtual RTStatus ReadRegValue(int32_t address, int32_t reg, int16_t& value) = 0;
  virtual RTStatus WriteRegValue(int32_t address, int32_t reg, int16_t value) = 0;
  virtual bool HasDevice(int32_t address) = 0;
  virtual RTStatus SaveNV(DefCord cord) = 0;
  virtual RTStatus ClearNV(DefCord cord) = 0;
  virtual RTStatus IsNVChanged(DefCord cord, bool& changed) = 0;
  // False when the scanner did not stop in time.
  virtual bool StopScanning() = 0;
};

class CommRTDevice : public CommRT {
 public:
  // Default: MBResultError "Not Implemented", state 0. The caller deletes
  // the result.
  virtual MBResult* DoTransaction(int32_t address, const uint8_t* pdu, int32_t length, bool wait);
  // 101006 "Device(%d) not found" when no device has the address.
  virtual RTStatus GetDevScanMode(int32_t address, int32_t& mode) = 0;
  virtual RTStatus ChangeAddress(int32_t newAddress, int32_t address) = 0;
  virtual RTStatus ReadDevClock(DefCord cord, SYSTEMTIME& time) = 0;
  virtual RTStatus WriteDevClock(DefCord cord, SYSTEMTIME time) = 0;
  virtual RTStatus ResetDevice(int32_t address) = 0;
  virtual RTStatus SetDevScanMode(DefCord cord, int32_t mode) = 0;
  // -1 when the device or the block is absent.
  virtual int32_t FindBlock(int32_t address, const char* name) = 0;
  // Defaults: nothing.
  virtual void SubscribeMBWrite(int32_t owner, const MBPointKey& key);
  virtual void UnsubscribeMBWrite(int32_t owner);
  virtual void SubscribeMBScan(int32_t owner, const MBPointKey& key);
  virtual void UnsubscribeMBScan(int32_t owner);
  // 0 "Success" or 100 "Unknown Request" for a point nobody subscribed.
  // Defaults: 101007 "Not Implemented Yet".
  virtual RTStatus GetMBValue(const MBPointKey& key, int32_t& value, uint64_t& time);
  virtual RTStatus SetMBValue(const MBPointKey& key, int32_t value);
  virtual RTStatus GetMBWriteState(const MBPointKey& key, bool& written, uint64_t& time);
};

// The comm as a device comm; null for the internal comm (and for none).
CommRTDevice* asCommRTDevice(CommRT* comm);
