// The remote points that a device's blocks read and write.
#include "model/blk_value.h"
#include "model/defs/devicedef_impl.h"

namespace {

// Null for a block that is not a remote read. The flag is tested before the cast, so a block of
// the class without the flag does not count.
RVFncBlkDef* remoteRead(FncBlkDef* b) {
  if ((blockFlagsOf(b) & BF_REMOTE_READ) == 0) return nullptr;
  return dynamic_cast<RVFncBlkDef*>(b);
}

// Only the two write types pass; callers skip the null given for the rest.
WRVFncBlkDef* remoteWrite(FncBlkDef* b) {
  const int32_t t = b->blockType();
  if (t != BT_WAV && t != BT_WDV) return nullptr;
  return dynamic_cast<WRVFncBlkDef*>(b);
}

// The low 16 bits of the sum of the two halves of a block's stamp.
uint16_t foldStamp(uint32_t stamp) { return static_cast<uint16_t>((stamp & 0xFFFFu) + (stamp >> 16)); }

// Works for any of the sets here, since their entries all have an address field.
template <class Set>
bool anyAtAddress(const Set& set, int32_t address) {
  for (const auto& e : set) {
    if (e.address == address) return true;
  }
  return false;
}

}  // namespace

void DeviceDefImpl::collectWriteTargets(DeviceBlockRefSet& set) {
  for (auto& b : blocks_) {
    WRVFncBlkDef* w = remoteWrite(b.get());
    if (w == nullptr) continue;
    const RemoteRef t = w->targetRef();
    // Targets of another kind, such as a Modbus point, are left out.
    if (t.kind() == RemoteRef::kDeviceBlock) set.insert(DeviceBlockRef(t.address(), t.commName(), t.blockName()));
  }
}

void DeviceDefImpl::collectRemoteSources(DeviceBlockRefSet& set) {
  for (auto& b : blocks_) {
    RVFncBlkDef* rv = remoteRead(b.get());
    if (rv == nullptr) continue;
    const RemoteRef s = rv->sourceRef();
    if (s.kind() == RemoteRef::kDeviceBlock) set.insert(DeviceBlockRef(s.address(), s.commName(), s.blockName()));
  }
}

void DeviceDefImpl::collectModbusSources(MBSourceSet& set) {
  for (auto& b : blocks_) {
    RVFncBlkDef* rv = remoteRead(b.get());
    if (rv == nullptr) continue;
    const RemoteRef s = rv->sourceRef();
    if (s.kind() == RemoteRef::kModbusPoint) {
      set.insert(MBSourceRec(s.address(), s.function(), s.reg(), s.format(), s.commName()));
    }
  }
}

// Collects the sources in the internal device, each with a 16-bit id folded from the stamp of the
// block it names.
void DeviceDefImpl::collectInternalSources(InternalSourceSet& set) {
  DeviceDef* internal = getInternalDevice();
  for (auto& b : blocks_) {
    RVFncBlkDef* rv = remoteRead(b.get());
    if (rv == nullptr) continue;
    const RemoteRef s = rv->sourceRef();
    if (s.kind() != RemoteRef::kInternalBlock) continue;
    uint16_t blockId = 0;
    // Without an internal device in reach the source is kept with id 0. With one, a name that it
    // does not hold drops the source.
    if (internal != nullptr) {
      CountedPtr<FncBlkDef> source = internal->getBlockAt(internal->findBlock(s.blockName()));
      if (source.isEmpty()) continue;
      // The sum is cut to 16 bits: stamp 0x00020003 gives 5, and 0x0001FFFF gives 0.
      blockId = foldStamp(source->stamp);
    }
    set.insert(InternalSourceRef(s.address(), s.commName(), s.blockName(), blockId));
  }
}

// Asks the parent rather than this device's own blocks; without a parent the set stays as it was.
void DeviceDefImpl::collectCommRemoteSources(DeviceBlockRefSet& set) {
  if (parent_ != nullptr) parent_->collectRemoteSources(set);
}

void DeviceDefImpl::collectCommModbusSources(MBSourceSet& set) {
  if (parent_ != nullptr) parent_->collectModbusSources(set);
}

// Tells whether any block here depends on the address. setChangeTime() uses it to decide if a
// change elsewhere touches this device.
bool DeviceDefImpl::referencesAddress(int32_t address) {
  // Address 0 is looked for only among Modbus and internal sources, not among device-block
  // references.
  if (address != 0) {
    DeviceBlockRefSet targets;
    collectWriteTargets(targets);
    if (anyAtAddress(targets, address)) return true;
    DeviceBlockRefSet sources;
    collectRemoteSources(sources);
    if (anyAtAddress(sources, address)) return true;
  }
  MBSourceSet modbus;
  collectModbusSources(modbus);
  if (anyAtAddress(modbus, address)) return true;
  InternalSourceSet internal;
  collectInternalSources(internal);
  return anyAtAddress(internal, address);
}
