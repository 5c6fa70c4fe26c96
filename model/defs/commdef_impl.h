// The one implementation of CommDef (shared by its source files).
#pragma once

#include "model/commdef.h"
#include "qvtoolslib/msgmgr.h"

// Joins the controller above with the devices and the port below. Changes come in through changed
// and go on to the controller; a cord is asked from the controller first and then extended for a
// device. The comm's stamp is not kept as such but put together from the two times.
class CommDefImpl : public CommDef, public MsgBase {
 public:
  CommDefImpl(int32_t portKind, uint8_t kind, const char* name);
  // Records 3000 and 3002 at the parent's position.
  explicit CommDefImpl(pStreamR& parent);
  // Devices and port hold this object as their parent, so a member-wise copy would share children
  // that point to the original; cloneCommDef copies through the stored form.
  CommDefImpl(const CommDefImpl&) = delete;
  CommDefImpl& operator=(const CommDefImpl&) = delete;

  // DeviceDefParent
  void changed(uint32_t flags, int32_t address) override;
  DefCord& getDeviceCord(DefCord& out, DeviceDef* device, const uint8_t stamp[16]) override;
  void collectRemoteSources(DeviceBlockRefSet& set) override;
  void collectModbusSources(MBSourceSet& set) override;
  DeviceDef* getDeviceByAddress(int32_t address) override;
  MutableNameList* getCommNames() override;
  DeviceDef* getInternalDevice() override;
  // COMMPortDefParent
  void portChanged() override { changed(CF_PORT, -1); }
  // CommDef
  uint64_t sumOverDevices() override;
  int32_t simulationMode() override;
  void syncFrom(CommDef* other) override;
  void mergeDevicesFrom(std::vector<CountedPtr<DeviceDef>>& removed, CommDef* other) override;
  uint8_t* getStamp(uint8_t out[16]) override;
  const char* getDisplayName(DefCord cord) override;
  void save(pStreamW& parent) override;
  void setParent(CommDefParent* parent) override { parent_ = parent; }
  void collectInternalSources(InternalSourceSet& set) override;
  int32_t deviceCount() override { return static_cast<int32_t>(devices_.size()); }
  int32_t addDevice(CountedPtr<DeviceDef> device, int32_t index) override;
  void replaceDevice(CountedPtr<DeviceDef> device, int32_t index) override;
  void removeDeviceAt(int32_t index) override;
  DeviceDef* getDeviceAt(int32_t index) override;
  int32_t indexOfDevice(DeviceDef* device) override;
  int32_t indexOfAddress(int32_t address) override;
  int32_t findDevice(const char* name) override;
  std::vector<DeviceDef*>& getOtherDevices(std::vector<DeviceDef*>& out, DeviceDef* device,
                                           uint8_t sameType) override;
  void sortByAddress() override;
  void sortByName() override;
  bool checkAndSetStamp(uint64_t expected, uint64_t value) override;
  COMMPortDef* getPortDef() override { return portDef_.get(); }
  void setPortDef(COMMPortDef* def) override;
  bool isAddressFree(int32_t address) override;
  int32_t nextFreeAddress(int32_t start) override;
  void renameInDevices(DefCord from, DefCord to) override;
  // QVDef
  int32_t cordLevel() override { return kCordComm; }
  void getCord(DefCord& cord) override;

 private:
  bool inRange(int32_t index) const { return index >= 0 && index < static_cast<int32_t>(devices_.size()); }
  // Sets both times without telling the controller or the devices.
  void setStamp(const uint8_t stamp[16]);
  void loadBody(pStreamR& parent);

  // Not owned; null until setParent, so each use tests it.
  CommDefParent* parent_ = nullptr;
  // Set by CF_PORT changes; first half of the stamp.
  uint64_t portTime_ = 0;
  // Set by CF_DEVICE_LIST changes; second half of the stamp.
  uint64_t deviceListTime_ = 0;
  // Backs the pointer getDisplayName returns, so the next call overwrites that text.
  char displayBuffer_[256] = {};
  std::vector<CountedPtr<DeviceDef>> devices_;
  // Declared last, so the members above are ready when the port is given this.
  CountedPtr<COMMPortDef> portDef_;
};
