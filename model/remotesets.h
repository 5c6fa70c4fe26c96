// The ordered sets in which a device lists the remote points of its blocks
// (RemoteRef) for the comm, the runtime and the program compiler.
#pragma once

#include <cstdint>
#include <set>

// A block of another device: ordered by address, comm name, block name.
struct DeviceBlockRef {
  static constexpr int kTextSize = 256;
  int32_t address = 0;
  char commName[kTextSize] = {};
  char blockName[kTextSize] = {};

  DeviceBlockRef() = default;
  DeviceBlockRef(int32_t address, const char* commName, const char* blockName);
  bool operator<(const DeviceBlockRef& o) const;
};

// A block of the controller's internal device with the 16-bit fold of its
// identity stamp; the id takes no part in the order.
struct InternalSourceRef : DeviceBlockRef {
  uint16_t blockId = 0;

  InternalSourceRef() = default;
  InternalSourceRef(int32_t address, const char* commName, const char* blockName, uint16_t blockId);
};

// A Modbus point read by a block: ordered by address, function and register
// only, so the first inserted record of a triple stays.
struct MBSourceRec {
  static constexpr int kTextSize = 256;
  int32_t address = 0;
  int32_t function = 0;
  int32_t reg = 0;
  int32_t format = 0;
  char commName[kTextSize] = {};

  MBSourceRec() = default;
  MBSourceRec(int32_t address, int32_t function, int32_t reg, int32_t format, const char* commName);
  bool operator<(const MBSourceRec& o) const;
};

using DeviceBlockRefSet = std::set<DeviceBlockRef>;
using InternalSourceSet = std::set<InternalSourceRef>;
using MBSourceSet = std::set<MBSourceRec>;
