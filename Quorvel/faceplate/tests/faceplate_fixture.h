// Devices and lookups shared by the faceplate tests.
#pragma once

#include <cstring>
#include <vector>

#include "Quorvel/faceplate/facetables.h"
#include "Quorvel/faceplate/pinstates.h"
#include "model/blk_io.h"
#include "model/devicedef.h"

// The I/O block on a channel, or null.
inline FncBlkDef* fpIoBlockOn(DeviceDef* device, int32_t channel) {
  const int32_t i = findIoBlockOnChannel(device, channel);
  return i >= 0 ? device->getBlockAt(i).get() : nullptr;
}

inline int32_t fpCountOn(DeviceDef* device, int32_t channel) {
  int32_t n = 0;
  for (int32_t i = 0; i < device->countBlocks(kAllBlocksMask); ++i) {
    FncBlkDef* b = device->getBlockAt(i).get();
    if ((blockFlagsOf(b) & 3) != 0 && blockChannelOf(b) == channel) ++n;
  }
  return n;
}

// Records the change notices a device sends its comm.
struct FpRecordingComm : DeviceDefParent {
  std::vector<uint32_t> flags;
  void changed(uint32_t f, int32_t) override { flags.push_back(f); }
  DefCord& getDeviceCord(DefCord& out, DeviceDef*, const uint8_t*) override { return out; }
  void collectRemoteSources(DeviceBlockRefSet&) override {}
  void collectModbusSources(MBSourceSet&) override {}
  DeviceDef* getDeviceByAddress(int32_t) override { return nullptr; }
  MutableNameList* getCommNames() override { return nullptr; }
  DeviceDef* getInternalDevice() override { return nullptr; }
};
