// CommDef: one communication line of a controller - its port definition and
// the devices on it, each at its own Modbus address. It passes the devices'
// change notifications up to its controller and across to the devices that
// read from or write to the one that changed, keeps its 16-byte stamp, and
// answers the address rules of the line. Saved as records 3000 and 3002.
#pragma once

#include <cstdint>
#include <vector>

#include "model/commportdef.h"
#include "model/devicedef.h"
#include "model/qvdef.h"
#include "qvtoolslib/countedptr.h"

class CommDef;
class MutableNameList;

constexpr int32_t kCommRecordTag = 3002;
constexpr int32_t kCommRecordVersion = 106;
constexpr int32_t kCommStampSize = 16;

// What a comm knows of the controller that owns it.
class CommDefParent {
 public:
  virtual ~CommDefParent() = default;
  virtual void changed(uint32_t flags) = 0;
  // The controller's cord extended to the comm; returns out.
  virtual DefCord& getCommCord(DefCord& out, CommDef* comm, const uint8_t stamp[16]) = 0;
  virtual CommDef* getCommByName(const char* name) = 0;
  // A new list of the controller's comm names; the caller owns it.
  virtual MutableNameList* getCommNames(CommDef* asking) = 0;
  virtual DeviceDef* getInternalDevice() = 0;
  // Refreshes the controller's configuration time without a notification.
  virtual void touch() = 0;
};

class CommDef : public DeviceDefParent, public COMMPortDefParent, public QVDef {
 public:
  explicit CommDef(uint8_t kind) : QVDef(kind) {}
  explicit CommDef(pStreamR& parent) : QVDef(parent) {}
  ~CommDef() override = default;

  // The DeviceDefParent operations come first, then portChanged.
  virtual uint64_t sumOverDevices() = 0;
  // 2 for a simulated line, else 0.
  virtual int32_t simulationMode() = 0;
  virtual void syncFrom(CommDef* other) = 0;
  virtual void mergeDevicesFrom(std::vector<CountedPtr<DeviceDef>>& removed, CommDef* other) = 0;
  virtual uint8_t* getStamp(uint8_t out[16]) = 0;
  // The comm's name, then ".device" for a device cord; valid until the next call.
  virtual const char* getDisplayName(DefCord cord) = 0;
  // Records 3000 and 3002 into the parent record.
  virtual void save(pStreamW& parent) = 0;
  virtual void setParent(CommDefParent* parent) = 0;
  virtual void collectInternalSources(InternalSourceSet& set) = 0;
  virtual int32_t deviceCount() = 0;
  virtual int32_t addDevice(CountedPtr<DeviceDef> device, int32_t index) = 0;
  virtual void replaceDevice(CountedPtr<DeviceDef> device, int32_t index) = 0;
  virtual void removeDeviceAt(int32_t index) = 0;
  virtual DeviceDef* getDeviceAt(int32_t index) = 0;
  virtual int32_t indexOfDevice(DeviceDef* device) = 0;
  virtual int32_t indexOfAddress(int32_t address) = 0;
  virtual int32_t findDevice(const char* name) = 0;
  virtual std::vector<DeviceDef*>& getOtherDevices(std::vector<DeviceDef*>& out, DeviceDef* device,
                                                   uint8_t sameType) = 0;
  virtual void sortByAddress() = 0;
  virtual void sortByName() = 0;
  virtual bool checkAndSetStamp(uint64_t expected, uint64_t value) = 0;
  virtual COMMPortDef* getPortDef() = 0;
  virtual void setPortDef(COMMPortDef* def) = 0;
  virtual bool isAddressFree(int32_t address) = 0;
  // The first free address from start up to 254, then from 1; 0 when full.
  virtual int32_t nextFreeAddress(int32_t start) = 0;
  virtual void renameInDevices(DefCord from, DefCord to) = 0;
};

CommDef* newCommDef(int32_t portKind, uint8_t kind, const char* name);
// A comm read from records 3000 and 3002 at the parent's position.
CommDef* newCommDefFromStream(pStreamR& parent);
// A deep copy with the same stamp and no parent.
CommDef* cloneCommDef(CommDef* comm);

// A 16-byte stamp as two little-endian 64-bit halves (0 first, 1 second).
void putStampHalves(uint8_t out[16], uint64_t first, uint64_t second);
uint64_t stampHalf(const uint8_t stamp[16], int32_t half);
