// The one implementation of ControllerDef (shared by its source files).
#pragma once

#include "model/controllerdef.h"

// Holds its comms through counted pointers and acts as their parent: their changes arrive in
// changed() and go on to the listener. Texts such as the display name are returned from buffers
// inside the object, so callers should copy what they keep.
class ControllerDefImpl : public ControllerDef {
 public:
  ControllerDefImpl(int32_t ctrlType, uint8_t kind, const char* name);
  // Records 3000 and 3003 at the parent's position.
  explicit ControllerDefImpl(pStreamR& parent);
  ControllerDefImpl(const ControllerDefImpl&) = delete;
  ControllerDefImpl& operator=(const ControllerDefImpl&) = delete;

  // CommDefParent
  void changed(uint32_t flags) override;
  DefCord& getCommCord(DefCord& out, CommDef* comm, const uint8_t stamp[16]) override;
  // For an unknown name findComm() returns -1, which getCommAt() turns into null.
  CommDef* getCommByName(const char* name) override { return getCommAt(findComm(name)); }
  MutableNameList* getCommNames(CommDef* asking) override;
  DeviceDef* getInternalDevice() override;
  void touch() override;
  // ControllerDef
  uint8_t* getStamp(uint8_t out[16]) override;
  const char* getDisplayName(DefCord cord) override;
  void save(pStreamW& parent) override;
  // A plain pointer, not owned: the listener has to be detached with null before it goes away.
  void setListener(ControllerDefParent* listener) override { listener_ = listener; }
  int32_t getCtrlType() override { return ctrlType_; }
  void setCtrlType(int32_t type) override { ctrlType_ = type; }
  void setNetSettings(NetSettings settings) override;
  NetSettings& getNetSettings(NetSettings& out) override;
  int32_t commCount() override { return static_cast<int32_t>(comms_.size()); }
  int32_t findComm(const char* name) override;
  int32_t indexOfComm(CommDef* comm) override;
  CommDef* getCommAt(int32_t index) override;
  int32_t addComm(CountedPtr<CommDef> comm, int32_t index) override;
  void removeComm(int32_t index) override;
  void replaceComm(CountedPtr<CommDef> comm, int32_t index) override;
  void pruneCommsFrom(std::vector<CountedPtr<CommDef>>& removed, ControllerDef* other) override;
  CommDef* getFirstComm() override { return getCommAt(0); }
  void sortComms() override;
  void setSettingNotify(int32_t rate) override;
  // Sets the rate without changed(), so neither the listener nor the configuration time is
  // affected; setSettingNotify() reaches both.
  void setSetting(int32_t rate) override { recordingRate_ = rate; }
  bool checkAndSetStamp(uint64_t expected, uint64_t value) override;
  int32_t getSetting() override { return recordingRate_; }
  uint8_t getFlag() override { return recordingOn_; }
  void setFlagNotify(uint8_t on) override;
  void setFlag(uint8_t on) override { recordingOn_ = on; }
  bool isCommNameFree(const char* name) override { return findComm(name) < 0; }
  const char* uniqueCommNameOfKind(int32_t portKind) override;
  const char* uniqueCommName(const char* base) override;
  const char* getCloudName() override { return netSettings_.cloudName; }
  void renameInComms(DefCord from, DefCord to) override;
  // QVDef
  void setName(const char* text) override;
  int32_t cordLevel() override { return kCordController; }
  void getCord(DefCord& cord) override;

  // The comm "InternalComm" with its device "IO", appended.
  void addInternalComm();

 private:
  bool inRange(int32_t index) const { return index >= 0 && index < static_cast<int32_t>(comms_.size()); }
  void loadBody(pStreamR& parent);

  // First half of the 16-byte stamp, with structureTime_ as the second; the record stores them the
  // other way round. It starts at 0 in a new controller, while the structure time starts at the
  // current time.
  uint64_t configTime_ = 0;
  uint64_t structureTime_ = 0;
  char displayBuffer_[256] = {};
  // Indices in the interface are positions in this list, and getInternalDevice() and
  // getFirstComm() both rely on position 0.
  std::vector<CountedPtr<CommDef>> comms_;
  int32_t ctrlType_ = CT_NETWORK;
  NetSettings netSettings_;
  ControllerDefParent* listener_ = nullptr;
  // The reserved fields are not interpreted, just carried from loading to saving so that a record
  // keeps their content.
  char reservedText_[kControllerReservedTextSize] = {};
  char reservedA_[kControllerReservedFieldSize] = {};
  char reservedB_[kControllerReservedFieldSize] = {};
  int32_t reservedValue_ = 0;
  char commNameBuffer_[256] = {};
  // Stays 5 when a record older than version 5004 is loaded, as those hold no rate.
  int32_t recordingRate_ = 5;
  uint8_t recordingOn_ = 0;
};
