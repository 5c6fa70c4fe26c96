// The one implementation of DeviceDef (shared by its source files).
#pragma once

#include "model/defs/auxinfo.h"
#include "model/devicedef.h"

// Holds a device's blocks in sorted order together with its settings and three change times. Edits
// that matter to others go through changed(), which informs the parent and moves the times that
// make up the stamp. Plain setters such as setStateByte() only store.
class DeviceDefImpl : public DeviceDef {
 public:
  DeviceDefImpl(int32_t devType, const char* name, int32_t address, uint8_t kind);
  // Records 3000 and 3001 at the parent's position.
  explicit DeviceDefImpl(pStreamR& parent);
  ~DeviceDefImpl() override;
  // Blocks point back to their device, so a member-wise copy would share blocks that name only one
  // of the two as parent. cloneDeviceDef() copies through a stream instead.
  DeviceDefImpl(const DeviceDefImpl&) = delete;
  DeviceDefImpl& operator=(const DeviceDefImpl&) = delete;

  DefCord& getBlockCord(DefCord& out, FncBlkDef* block) override;
  // Hands out the list itself; edits made through it send no change notice on their own.
  DispParmList& getDispParms() override { return dispParms_; }
  uint8_t* getStamp(uint8_t out[16]) override;
  void save(pStreamW& parent) override;
  int32_t getDevType() override { return devType_; }
  uint8_t getStateByte() override { return stateByte_; }
  void setStateByte(uint8_t value) override { stateByte_ = value; }
  void setParent(DeviceDefParent* parent) override { parent_ = parent; }
  const char* getDisplayName(DefCord cord) override;
  int32_t getAddress() override { return address_; }
  void setAddress(int32_t address) override;
  int32_t getScanMode() override { return scanMode_; }
  void setScanModeNotify(int32_t mode) override;
  // Stores the mode silently and needs no parent, which suits a device that is still being built.
  void setScanMode(int32_t mode) override { scanMode_ = mode; }
  const char* getPassword() override { return password_; }
  void setPassword(const char* text) override;
  int32_t countBlocks(int32_t mask) override;
  int32_t addBlock(CountedPtr<FncBlkDef> block) override;
  void removeBlock(int32_t index) override;
  int32_t indexOfRegister(int32_t reg) override;
  int32_t findBlock(const char* name) override;
  int32_t indexOfBlockDef(FncBlkDef* block) override;
  CountedPtr<FncBlkDef> getBlockByName(const char* name) override;
  CountedPtr<FncBlkDef> getBlockAt(int32_t index) override;
  void markProgramChanged() override { changed(CF_PROGRAM); }
  int32_t getSettingB() override { return settingB_; }
  void setSettingB(int32_t value) override;
  int32_t getSettingC() override { return settingC_; }
  void setSettingC(int32_t value) override;
  void collectBlockNames(std::vector<const char*>& out, int32_t include, int32_t exclude) override;
  const char* uniqueBlockName(const char* base) override;
  const char* defaultIoName(int32_t devType, int32_t ioType, int32_t index, int32_t mode) override;
  CountedPtr<FncBlkDef> findBlockByRegister(int32_t reg) override;
  void collectWriteTargets(DeviceBlockRefSet& set) override;
  void collectCommRemoteSources(DeviceBlockRefSet& set) override;
  void collectRemoteSources(DeviceBlockRefSet& set) override;
  void collectCommModbusSources(MBSourceSet& set) override;
  void collectModbusSources(MBSourceSet& set) override;
  void collectInternalSources(InternalSourceSet& set) override;
  void setChangeTime(uint32_t flags, int32_t address) override;
  DeviceDef* getSiblingByAddress(int32_t address) override;
  DeviceDef* getInternalDevice() override;
  MutableNameList* getCommNames() override;
  void changed(uint32_t flags) override;
  const uint8_t* getAux(const char* name, int32_t& size) override;
  void setAux(const char* name, const void* data, int32_t size, uint32_t flags) override;
  void renameInBlocks(DefCord from, DefCord to) override;
  bool referencesAddress(int32_t address) override;
  int32_t insertBlock(CountedPtr<FncBlkDef> block) override;

  void setName(const char* text) override;
  int32_t cordLevel() override { return kCordDevice; }
  void getCord(DefCord& cord) override;

  int32_t blockCount() const { return static_cast<int32_t>(blocks_.size()); }

 private:
  // The fixed register a block asks for when it is added, or -1.
  static int32_t fixedRegisterOf(FncBlkDef* block);
  // The next free canvas row among the blocks with a type flag.
  int32_t nextCanvasRow(int32_t flag);
  // Reads the fields in the order in which save() writes them; the two must be changed together.
  void loadBody(pStreamR& parent);

  // Null while the device stands alone, so each use checks it first. The device does not delete
  // its parent.
  DeviceDefParent* parent_ = nullptr;
  // Local FILETIME of the last rename, 0 if there was none.
  uint64_t editTime_ = 0;
  // Seconds since 2000, as is configTime_. A program change sets both to the same reading.
  uint32_t programTime_ = 0;
  uint32_t configTime_ = 0;
  // Backs the pointer returned by getDisplayName() until the next call.
  char displayBuffer_[256] = {};
  int32_t devType_ = 0;
  int32_t address_ = 0;
  uint8_t stateByte_ = 0;
  RareText<kReservedTextSize> reservedText_;
  // Carried from load to save byte for byte, as is reservedB_.
  char reservedA_[kReservedFieldSize] = {};
  char reservedB_[kReservedFieldSize] = {};
  int32_t scanMode_ = SCAN_AUTO;
  int32_t settingB_ = 100000;
  int32_t settingC_ = 0;
  // Shared by uniqueBlockName() and defaultIoName(); a caller that needs the name longer must copy
  // it.
  char nameBuffer_[256] = {};
  // Kept terminated, with the whole field written to the record.
  char password_[kDevicePasswordSize] = {};
  // Used without a null check by getAux(), setAux() and save(), so the loader puts in a new one
  // when the stream yields none.
  CountedPtr<AuxInfo> aux_;
  DispParmList dispParms_;
  // Sorted by blockOrderLess and without empty pointers, because insertBlock() is the only way in.
  // An insertion or removal shifts the indexes of later blocks.
  std::vector<CountedPtr<FncBlkDef>> blocks_;
};
