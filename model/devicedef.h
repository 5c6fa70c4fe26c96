// DeviceDef: one device on a comm line of a controller - its type, Modbus
// address, change stamp, upload password, scan mode, its program of function
// blocks, its display parameter list and its named data items. It reaches
// its comm through DeviceDefParent and its blocks reach it through
// FncBlkDefParent. Saved as records 3000 and 3001.
#pragma once

#include <cstdint>
#include <vector>

#include "model/defcord.h"
#include "model/dispparms.h"
#include "model/fncblkdef.h"
#include "model/qvdef.h"
#include "model/remotesets.h"
#include "qvtoolslib/countedptr.h"

class DeviceDef;
class MutableNameList;
class pStreamR;
class pStreamW;

constexpr int32_t kDeviceRecordTag = 3001;
constexpr int32_t kDeviceRecordVersion = 108;
constexpr int32_t kDeviceStampSize = 16;
// Where the device stamp's second half starts: the program and configuration
// times, the 8-byte stamp a device reports for the program it runs.
constexpr int32_t kDeviceProgramStampAt = 8;
constexpr int32_t kDevicePasswordSize = 16;
constexpr int32_t kReservedTextSize = 8192;
constexpr int32_t kReservedFieldSize = 40;
constexpr int32_t kAllBlocksMask = 63;

// Change flags that climb the definition tree.
enum ChangeFlag : uint32_t {
  CF_NAME = 0x1,
  CF_PROGRAM = 0x2,
  CF_CONFIG_A = 0x4,
  CF_CONFIG_B = 0x8,
  CF_DEVICE_LIST = 0x10,
  CF_PORT = 0x20,
};

// Scan modes: AUTO scans while something asks for data (and 10 s after),
// ON scans permanently, OFF never addresses the device.
enum ScanMode : int32_t { SCAN_AUTO = 0, SCAN_ON = 1, SCAN_OFF = 2 };

// What a device knows of the comm that owns it.
class DeviceDefParent {
 public:
  virtual ~DeviceDefParent() = default;
  // A change of a device (address -1 for none).
  virtual void changed(uint32_t flags, int32_t address) = 0;
  // The comm's cord extended to the device; returns out.
  virtual DefCord& getDeviceCord(DefCord& out, DeviceDef* device, const uint8_t stamp[16]) = 0;
  virtual void collectRemoteSources(DeviceBlockRefSet& set) = 0;
  virtual void collectModbusSources(MBSourceSet& set) = 0;
  virtual DeviceDef* getDeviceByAddress(int32_t address) = 0;
  virtual MutableNameList* getCommNames() = 0;
  virtual DeviceDef* getInternalDevice() = 0;
};

class DeviceDef : public FncBlkDefParent, public QVDef {
 public:
  explicit DeviceDef(uint8_t kind) : QVDef(kind) {}
  explicit DeviceDef(pStreamR& parent) : QVDef(parent) {}
  ~DeviceDef() override = default;

  // getBlockCord (FncBlkDefParent) comes first.
  virtual DispParmList& getDispParms() = 0;
  virtual uint8_t* getStamp(uint8_t out[16]) = 0;
  // Records 3000 and 3001 into the parent record.
  virtual void save(pStreamW& parent) = 0;
  virtual int32_t getDevType() = 0;
  virtual uint8_t getStateByte() = 0;
  virtual void setStateByte(uint8_t value) = 0;
  virtual void setParent(DeviceDefParent* parent) = 0;
  // "Name(07)", and ".Block" for a block cord; valid until the next call.
  virtual const char* getDisplayName(DefCord cord) = 0;
  virtual int32_t getAddress() = 0;
  virtual void setAddress(int32_t address) = 0;
  virtual int32_t getScanMode() = 0;
  virtual void setScanModeNotify(int32_t mode) = 0;
  virtual void setScanMode(int32_t mode) = 0;
  virtual const char* getPassword() = 0;
  virtual void setPassword(const char* text) = 0;
  // Mask 63: every block; else the blocks whose type flags share a bit.
  virtual int32_t countBlocks(int32_t mask) = 0;
  virtual int32_t addBlock(CountedPtr<FncBlkDef> block) = 0;
  virtual void removeBlock(int32_t index) = 0;
  virtual int32_t indexOfRegister(int32_t reg) = 0;
  // The name is looked up by its first 15 characters, ignoring case.
  virtual int32_t findBlock(const char* name) = 0;
  virtual int32_t indexOfBlockDef(FncBlkDef* block) = 0;
  virtual CountedPtr<FncBlkDef> getBlockByName(const char* name) = 0;
  virtual CountedPtr<FncBlkDef> getBlockAt(int32_t index) = 0;
  virtual void markProgramChanged() = 0;
  virtual int32_t getSettingB() = 0;
  virtual void setSettingB(int32_t value) = 0;
  virtual int32_t getSettingC() = 0;
  virtual void setSettingC(int32_t value) = 0;
  // Appends pointers to the names of the blocks (no copies).
  virtual void collectBlockNames(std::vector<const char*>& out, int32_t include, int32_t exclude) = 0;
  // "base1", "base2", ... the first that no block has; valid until the next
  // call of this or of defaultIoName.
  virtual const char* uniqueBlockName(const char* base) = 0;
  virtual const char* defaultIoName(int32_t devType, int32_t ioType, int32_t index, int32_t mode) = 0;
  virtual CountedPtr<FncBlkDef> findBlockByRegister(int32_t reg) = 0;
  virtual void collectWriteTargets(DeviceBlockRefSet& set) = 0;
  virtual void collectCommRemoteSources(DeviceBlockRefSet& set) = 0;
  virtual void collectRemoteSources(DeviceBlockRefSet& set) = 0;
  virtual void collectCommModbusSources(MBSourceSet& set) = 0;
  virtual void collectModbusSources(MBSourceSet& set) = 0;
  virtual void collectInternalSources(InternalSourceSet& set) = 0;
  // Another device of the comm changed: refreshes configTime when this
  // device reads from or writes to that address.
  virtual void setChangeTime(uint32_t flags, int32_t address) = 0;
  virtual DeviceDef* getSiblingByAddress(int32_t address) = 0;
  virtual DeviceDef* getInternalDevice() = 0;
  virtual MutableNameList* getCommNames() = 0;
  virtual void changed(uint32_t flags) = 0;
  // The item's bytes (owned by the device) and size; null when absent.
  virtual const uint8_t* getAux(const char* name, int32_t& size) = 0;
  virtual void setAux(const char* name, const void* data, int32_t size, uint32_t flags) = 0;
  virtual void renameInBlocks(DefCord from, DefCord to) = 0;

  virtual bool referencesAddress(int32_t address) = 0;
  // Places a block by the block order without notification; its index.
  virtual int32_t insertBlock(CountedPtr<FncBlkDef> block) = 0;
};

// A new device with the fixed blocks of its type.
DeviceDef* newDefaultDevice(int32_t devType, const char* name, int32_t address, uint8_t kind);
// A device read from records 3000 and 3001 at the parent's position.
DeviceDef* newDeviceDefFromStream(pStreamR& parent);
// A deep copy with the same stamp and no parent.
DeviceDef* cloneDeviceDef(DeviceDef* device);
// Local seconds since 2000-01-01 00:00:00, the unit of the stamp's times.
uint32_t secondsSince2000();
