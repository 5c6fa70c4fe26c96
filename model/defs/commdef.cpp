// The comm's place in the tree: notifications, cords, devices and addresses.
#include <strings.h>

#include <algorithm>
#include <cstring>
#include <new>

#include "model/blk_value.h"
#include "model/defs/commdef_impl.h"
#include "model/textfield.h"
#include "qvtoolslib/namelist.h"
#include "qvtoolslib/textutil.h"
#include "qvtoolslib/timeutil.h"

namespace {

constexpr int32_t kHighestAddress = 254;
// Names given to a search are taken up to this length.
constexpr size_t kSearchNameLength = 264;

// Case counts. strnlen looks at no more than 264 bytes of the given name, so a longer one is
// compared by its first 264 characters.
bool sameCommName(const char* stored, const char* given) {
  if (given == nullptr) return false;
  return std::strlen(stored) == strnlen(given, kSearchNameLength) &&
         std::strncmp(stored, given, kSearchNameLength) == 0;
}

}  // namespace

// Low byte first whatever the machine's own order: first = 0x0102 puts 02 in out[0] and 01 in
// out[1]; second fills out[8] to out[15].
void putStampHalves(uint8_t out[16], uint64_t first, uint64_t second) {
  for (int i = 0; i < 8; ++i) {
    out[i] = static_cast<uint8_t>(first >> (8 * i));
    out[8 + i] = static_cast<uint8_t>(second >> (8 * i));
  }
}

uint64_t stampHalf(const uint8_t stamp[16], int32_t half) {
  uint64_t v = 0;
  // Starts at the high byte, undoing putStampHalves: bytes 02 01 and six zeros give 0x0102.
  for (int i = 7; i >= 0; --i) v = (v << 8) | stamp[8 * half + i];
  return v;
}

CommDefImpl::CommDefImpl(int32_t portKind, uint8_t kind, const char* name)
    : CommDef(kind), MsgBase("CommDefImpl", -1), portDef_(newCOMMPort(portKind, this)) {
  QVDef::setName(name);
}

// Tells the controller first, then the devices other than the one at address, and sets the comm's
// own times last. A negative address, as portChanged passes, skips the devices.
void CommDefImpl::changed(uint32_t flags, int32_t address) {
  if (parent_ != nullptr) {
    // A program or configuration change of the controller's own device is a
    // change of the controller's configuration.
    if (strcasecmp(getName(), kInternalCommName) == 0 && (flags & (CF_PROGRAM | CF_CONFIG_A | CF_CONFIG_B)) != 0)
      parent_->touch();
    parent_->changed(flags);
  }
  if (address >= 0) {
    // The copied counted pointers also keep a device alive if the list drops it during the loop.
    std::vector<CountedPtr<DeviceDef>> devices(devices_);  // a device may change the list
    for (auto& d : devices) {
      if (d->getAddress() != address) d->setChangeTime(flags, address);
    }
  }
  // Flags other than these two leave the comm's stamp as it was.
  if ((flags & CF_PORT) != 0) portTime_ = getUtcFileTime();
  if ((flags & CF_DEVICE_LIST) != 0) deviceListTime_ = getUtcFileTime();
}

void CommDefImpl::getCord(DefCord& cord) {
  uint8_t stamp[16];
  getStamp(stamp);
  if (parent_ != nullptr) {
    parent_->getCommCord(cord, this, stamp);
    return;
  }
  // Without a controller the cord starts at the comm, its controller name empty and its controller
  // stamp zero.
  cord.clear();
  cord.level = kCordComm;
  copyString(cord.commName, getName(), DefCord::kNameSize);
  std::memcpy(cord.commStamp, stamp, sizeof cord.commStamp);
}

DefCord& CommDefImpl::getDeviceCord(DefCord& out, DeviceDef* device, const uint8_t stamp[16]) {
  getCord(out);
  // getCord has filled the levels above; a null stamp leaves deviceStamp as it came from there.
  out.level = kCordDevice;
  out.deviceAddress = device != nullptr ? device->getAddress() : -1;
  if (stamp != nullptr) std::memcpy(out.deviceStamp, stamp, sizeof out.deviceStamp);
  return out;
}

void CommDefImpl::collectRemoteSources(DeviceBlockRefSet& set) {
  for (auto& d : devices_) d->collectRemoteSources(set);
}

void CommDefImpl::collectModbusSources(MBSourceSet& set) {
  for (auto& d : devices_) d->collectModbusSources(set);
}

void CommDefImpl::collectInternalSources(InternalSourceSet& set) {
  for (auto& d : devices_) d->collectInternalSources(set);
}

DeviceDef* CommDefImpl::getDeviceByAddress(int32_t address) { return getDeviceAt(indexOfAddress(address)); }

MutableNameList* CommDefImpl::getCommNames() { return parent_ != nullptr ? parent_->getCommNames(this) : nullptr; }

DeviceDef* CommDefImpl::getInternalDevice() { return parent_ != nullptr ? parent_->getInternalDevice() : nullptr; }

uint64_t CommDefImpl::sumOverDevices() {
  uint64_t sum = 0;
  for (auto& d : devices_) {
    uint8_t stamp[16];
    d->getStamp(stamp);
    sum += stampHalf(stamp, 1);  // wraps at 2^64
  }
  return sum;
}

int32_t CommDefImpl::simulationMode() {
  return portDef_.isSet() && portDef_->getPortKind() == PK_SIMULATED ? 2 : 0;
}

uint8_t* CommDefImpl::getStamp(uint8_t out[16]) {
  putStampHalves(out, portTime_, deviceListTime_);
  return out;
}

void CommDefImpl::setStamp(const uint8_t stamp[16]) {
  portTime_ = stampHalf(stamp, 0);
  deviceListTime_ = stampHalf(stamp, 1);
}

// UINT64_MAX as expected skips the comparison. The device list time alone is tested and set; the
// port time stays.
bool CommDefImpl::checkAndSetStamp(uint64_t expected, uint64_t value) {
  if (expected != UINT64_MAX && expected != deviceListTime_) return false;
  deviceListTime_ = value;
  return true;
}

void CommDefImpl::syncFrom(CommDef* other) {
  if (other == nullptr) return;
  uint8_t mine[16], theirs[16];
  getStamp(mine);
  other->getStamp(theirs);
  if (std::memcmp(mine, theirs, 16) == 0) return;
  setPortDef(other->getPortDef());
  // Must follow setPortDef, which sets portTime_ to now through portChanged; the other way round
  // the two stamps would differ again at the next call. The devices are left to mergeDevicesFrom,
  // which does not look at the comm's stamp before merging.
  setStamp(theirs);
}

// Makes the device list match that of other. With devices 1, 2, 3 here and 2, 3, 4 there, and a
// different stamp on 3, device 1 goes to removed, 2 stays the same object, 3 is replaced by a copy
// and 4 is added as a copy.
void CommDefImpl::mergeDevicesFrom(std::vector<CountedPtr<DeviceDef>>& removed, CommDef* other) {
  if (other == nullptr) return;
  // Devices are matched by address alone.
  std::vector<CountedPtr<DeviceDef>> kept;
  for (auto& d : devices_) {
    if (other->indexOfAddress(d->getAddress()) < 0)
      removed.push_back(d);
    else
      kept.push_back(d);
  }
  devices_.swap(kept);

  for (int32_t i = 0; i < other->deviceCount(); ++i) {
    DeviceDef* theirs = other->getDeviceAt(i);
    int32_t at = indexOfAddress(theirs->getAddress());
    if (at < 0) {
      addDevice(CountedPtr<DeviceDef>(cloneDeviceDef(theirs)), -1);
      continue;
    }
    uint8_t a[16], b[16];
    devices_[at]->getStamp(a);
    theirs->getStamp(b);
    if (std::memcmp(a, b, 16) != 0) replaceDevice(CountedPtr<DeviceDef>(cloneDeviceDef(theirs)), at);
  }
  uint8_t stamp[16];
  // addDevice has set deviceListTime_ to now, so the other comm's stamp is taken over at the end.
  setStamp(other->getStamp(stamp));
}

const char* CommDefImpl::getDisplayName(DefCord cord) {
  copyString(displayBuffer_, getName(), sizeof displayBuffer_);
  DeviceDef* device = cord.level >= kCordDevice ? getDeviceByAddress(cord.deviceAddress) : nullptr;
  if (device != nullptr) {
    const char* below = device->getDisplayName(cord);
    size_t n = std::strlen(displayBuffer_);
    // A comm name of 5 characters leaves 251 of the 256 bytes for the dot, the device part and the
    // NUL.
    formatToBuffer(displayBuffer_ + n, static_cast<int>(sizeof displayBuffer_ - n), ".%s", below);
  }
  return displayBuffer_;
}

int32_t CommDefImpl::addDevice(CountedPtr<DeviceDef> device, int32_t index) {
  if (device.isEmpty()) return -1;
  device->setParent(this);
  // Sent before the insertion, while the list still lacks the new device.
  changed(CF_DEVICE_LIST, device->getAddress());
  // Counted after changed, which may alter the list; an index outside 0..count then appends.
  const int32_t count = deviceCount();
  if (index < 0 || index > count) index = count;
  devices_.insert(devices_.begin() + index, device);
  return index;
}

// Sends no change and leaves the times alone, unlike addDevice; mergeDevicesFrom sets the stamp
// itself.
void CommDefImpl::replaceDevice(CountedPtr<DeviceDef> device, int32_t index) {
  if (!inRange(index) || device.isEmpty()) return;
  device->setParent(this);
  devices_[static_cast<size_t>(index)] = device;
}

void CommDefImpl::removeDeviceAt(int32_t index) {
  if (!inRange(index)) return;
  // Holds the device while changed runs, after which its place is searched again because the list
  // may have shifted.
  CountedPtr<DeviceDef> leaving = devices_[static_cast<size_t>(index)];
  changed(CF_DEVICE_LIST, leaving->getAddress());
  auto at = std::find(devices_.begin(), devices_.end(), leaving);
  if (at != devices_.end()) devices_.erase(at);
}

DeviceDef* CommDefImpl::getDeviceAt(int32_t index) {
  return inRange(index) ? devices_[static_cast<size_t>(index)].get() : nullptr;
}

int32_t CommDefImpl::indexOfDevice(DeviceDef* device) {
  for (size_t i = 0; i < devices_.size(); ++i) {
    if (devices_[i].get() == device) return static_cast<int32_t>(i);
  }
  return -1;
}

int32_t CommDefImpl::indexOfAddress(int32_t address) {
  for (size_t i = 0; i < devices_.size(); ++i) {
    if (devices_[i]->getAddress() == address) return static_cast<int32_t>(i);
  }
  return -1;
}

int32_t CommDefImpl::findDevice(const char* name) {
  for (size_t i = 0; i < devices_.size(); ++i) {
    if (sameCommName(devices_[i]->getName(), name)) return static_cast<int32_t>(i);
  }
  return -1;
}

std::vector<DeviceDef*>& CommDefImpl::getOtherDevices(std::vector<DeviceDef*>& out, DeviceDef* device,
                                                      uint8_t sameType) {
  if (device == nullptr) return out;
  for (auto& d : devices_) {
    // Compared by address, so another object at the same address is left out too. out is appended
    // to, not cleared.
    if (d->getAddress() == device->getAddress()) continue;
    if (sameType != 0 && d->getDevType() != device->getDevType()) continue;
    out.push_back(d.get());
  }
  return out;
}

// Sends no change, so deviceListTime_ stays; std::sort may leave devices of equal address in
// either order.
void CommDefImpl::sortByAddress() {
  std::sort(devices_.begin(), devices_.end(),
            [](const CountedPtr<DeviceDef>& a, const CountedPtr<DeviceDef>& b) {
              return a->getAddress() < b->getAddress();
            });
}

void CommDefImpl::sortByName() {
  std::sort(devices_.begin(), devices_.end(),
            [](const CountedPtr<DeviceDef>& a, const CountedPtr<DeviceDef>& b) {
              return strcasecmp(a->getName(), b->getName()) < 0;
            });
}

void CommDefImpl::setPortDef(COMMPortDef* def) {
  if (def == nullptr) return;
  // Copied before the old port is let go, so a failed copy keeps it. The copy gets this comm as
  // its parent.
  CountedPtr<COMMPortDef> copy(newCOMMPortCopy(def, this));
  if (copy.isEmpty()) return;
  portDef_ = copy;
  portChanged();
}

bool CommDefImpl::isAddressFree(int32_t address) {
  if (indexOfAddress(address) >= 0) return false;
  // The controller's own device takes its address on every comm.
  DeviceDef* internal = getInternalDevice();
  return internal == nullptr || internal->getAddress() != address;
}

// Searches from start to 254, then from 1 up to start: with start 250 and 250 to 254 taken it goes
// on at 1. 0 means that no address is free.
int32_t CommDefImpl::nextFreeAddress(int32_t start) {
  if (start < 1 || start > kHighestAddress) start = 1;
  for (int32_t a = start; a <= kHighestAddress; ++a) {
    if (isAddressFree(a)) return a;
  }
  for (int32_t a = 1; a < start; ++a) {
    if (isAddressFree(a)) return a;
  }
  return 0;
}

void CommDefImpl::renameInDevices(DefCord from, DefCord to) {
  if (to.level < kCordComm) return;
  for (auto& d : devices_) d->renameInBlocks(from, to);
}

CommDef* newCommDef(int32_t portKind, uint8_t kind, const char* name) {
  auto* comm = new (std::nothrow) CommDefImpl(portKind, kind, name);
  // A comm without a port is not handed out, as save uses portDef_ untested.
  if (comm != nullptr && comm->getPortDef() == nullptr) {
    delete comm;
    return nullptr;
  }
  return comm;
}
