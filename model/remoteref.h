// Remote points: where a remote-read block reads from and a remote-write
// block writes to, and the ordered sets in which a device lists them for
// the comm, the runtime and the program compiler.
#pragma once

#include <cstdint>
#include <set>

// The point a remote-value block names: a block of a device on a comm
// (kind 0), a Modbus point (kind 1) or a block of the controller's internal
// device (kind 2, on comm "InternalComm").
class RemoteRef {
 public:
  static constexpr int kTextSize = 256;
  enum Kind : int32_t { kDeviceBlock = 0, kModbusPoint = 1, kInternalBlock = 2 };

  RemoteRef(const char* commName, const char* blockName);
  RemoteRef(const char* commName, int32_t address, const char* blockName);
  RemoteRef(const char* commName, int32_t address, int32_t reg, int32_t format, int32_t function);

  int32_t getAddress() const { return address_; }
  int32_t getKind() const { return kind_; }
  int32_t getReg() const { return reg_; }
  const char* getCommName() const { return commName_; }
  int32_t getFormat() const { return format_; }
  int32_t getFunction() const { return function_; }
  const char* getBlockName() const { return blockName_; }

 private:
  int32_t address_ = 0;
  int32_t kind_ = 0;
  int32_t reg_ = 0;
  char commName_[kTextSize] = {};
  int32_t format_ = 0;
  int32_t function_ = 0;
  char blockName_[kTextSize] = {};
};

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
