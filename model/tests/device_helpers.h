// Test helpers for devices: a fake comm that records what its devices tell
// it, and makers of remote-value blocks.
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include "model/blk_value.h"
#include "model/devicedef.h"

// Stands between a test and its devices. The test fills devices with plain pointers, which must
// stay valid while the comm is used; address lookup and both source collections go through that
// one list.
struct FakeComm : DeviceDefParent {
  struct Call {
    uint32_t flags;
    int32_t address;
    // Stays empty when no device is watched.
    std::vector<uint8_t> stampSeen;
  };
  std::vector<Call> calls;
  DeviceDef* watched = nullptr;  // whose stamp each call records
  DeviceDef* internal = nullptr;
  std::vector<DeviceDef*> devices;
  int32_t remoteRuns = 0, modbusRuns = 0;

  // Reads the watched stamp during the call itself, so a test can see whether the device had
  // already renewed its stamp when it reported the change.
  void changed(uint32_t flags, int32_t address) override {
    Call c{flags, address, {}};
    if (watched != nullptr) {
      uint8_t s[16];
      watched->getStamp(s);
      c.stampSeen.assign(s, s + 16);
    }
    calls.push_back(c);
  }
  // Controller and comm names are fixed; only the address and the device stamp come from the
  // device.
  DefCord& getDeviceCord(DefCord& out, DeviceDef* device, const uint8_t stamp[16]) override {
    out = DefCord::forController("Ctrl");
    out.level = 3;
    std::strcpy(out.commName, "comm1");
    out.deviceAddress = device->getAddress();
    std::memcpy(out.deviceStamp, stamp, 16);
    return out;
  }
  // Counts the request before passing it on, so a test can tell how often a collection was
  // started, even with no devices listed.
  void collectRemoteSources(DeviceBlockRefSet& set) override {
    ++remoteRuns;
    for (DeviceDef* d : devices) d->collectRemoteSources(set);
  }
  void collectModbusSources(MBSourceSet& set) override {
    ++modbusRuns;
    for (DeviceDef* d : devices) d->collectModbusSources(set);
  }
  // With duplicate addresses the first device in the list wins.
  DeviceDef* getDeviceByAddress(int32_t address) override {
    for (DeviceDef* d : devices) {
      if (d->getAddress() == address) return d;
    }
    return nullptr;
  }
  MutableNameList* getCommNames() override { return nullptr; }
  DeviceDef* getInternalDevice() override { return internal; }
};

// The makers below use the block at once without a null check, so type must be one that
// newBlockDef can make.
inline CountedPtr<FncBlkDef> countedBlock(int32_t type, const char* name) {
  return CountedPtr<FncBlkDef>(newBlockDef(type, name, 0));
}

// A remote read (RAV, or RDV when digital) of a block of a device.
inline CountedPtr<FncBlkDef> remoteRead(const char* name, const char* comm, int32_t address, const char* block,
                                        bool digital = false) {
  CountedPtr<FncBlkDef> b = countedBlock(digital ? BT_RDV : BT_RAV, name);
  // The cast is unchecked and relies on both block types chosen above being RVFncBlkDef.
  auto* rv = static_cast<RVFncBlkDef*>(b.get());
  rv->source.setComm(comm);
  rv->source.deviceAddress = address;
  rv->source.setBlock(block);
  return b;
}

// A remote read of a Modbus register.
inline CountedPtr<FncBlkDef> modbusRead(const char* name, int32_t address, int32_t reg, int32_t format,
                                        int32_t function = 0) {
  CountedPtr<FncBlkDef> b = countedBlock(BT_RAV, name);
  auto* rv = static_cast<RVFncBlkDef*>(b.get());
  rv->source.setComm("comm1");
  // Kind 1 marks the source as a Modbus register, addressed by reg and function instead of a block
  // name.
  rv->source.kind = 1;
  rv->source.deviceAddress = address;
  rv->source.reg = reg;
  rv->source.function = function;
  rv->units.format = format;
  return b;
}

// A remote write (WAV, or WDV when digital); kind 1 writes a Modbus point.
inline CountedPtr<FncBlkDef> remoteWrite(const char* name, const char* comm, int32_t address, const char* block,
                                         bool digital = false, int32_t kind = 0) {
  CountedPtr<FncBlkDef> b = countedBlock(digital ? BT_WDV : BT_WAV, name);
  auto* w = static_cast<WRVFncBlkDef*>(b.get());
  w->target.setComm(comm);
  w->target.deviceAddress = address;
  w->target.setBlock(block);
  w->target.kind = kind;
  return b;
}

// Names are copied in index order, so the list stays valid when the device changes later.
inline std::vector<std::string> blockNames(DeviceDef& d) {
  std::vector<std::string> out;
  for (int32_t i = 0; i < d.countBlocks(kAllBlocksMask); ++i) out.emplace_back(d.getBlockAt(i)->getName());
  return out;
}

// Returned as a vector so that stamps compare by value, also with stampSeen.
inline std::vector<uint8_t> stampOf(DeviceDef& d) {
  uint8_t s[16];
  d.getStamp(s);
  return std::vector<uint8_t>(s, s + 16);
}
