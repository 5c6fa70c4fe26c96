// RemoteRef: where a remote-read block reads from, or a remote-write block
// writes to, as the device lists it for the runtime and the compilers.
#pragma once

#include <cstdint>

#include "qvtoolslib/textutil.h"

class RemoteRef {
 public:
  enum Kind : int32_t { kDeviceBlock = 0, kModbusPoint = 1, kInternalBlock = 2 };
  static constexpr int kNameSize = 256;

  // A block of the controller's internal device.
  RemoteRef(const char* commName, const char* blockName) : kind_(kInternalBlock) {
    copyString(commName_, commName, kNameSize);
    copyString(blockName_, blockName, kNameSize);
  }
  // A block of a device on a comm.
  RemoteRef(const char* commName, int32_t address, const char* blockName)
      : address_(address), kind_(kDeviceBlock) {
    copyString(commName_, commName, kNameSize);
    copyString(blockName_, blockName, kNameSize);
  }
  // A Modbus point.
  RemoteRef(const char* commName, int32_t address, int32_t reg, int32_t format, int32_t function)
      : address_(address), kind_(kModbusPoint), reg_(reg), format_(format), function_(function) {
    copyString(commName_, commName, kNameSize);
  }

  int32_t address() const { return address_; }
  int32_t kind() const { return kind_; }
  int32_t reg() const { return reg_; }
  const char* commName() const { return commName_; }
  int32_t format() const { return format_; }
  int32_t function() const { return function_; }
  const char* blockName() const { return blockName_; }

 private:
  int32_t address_ = 0;
  int32_t kind_ = 0;
  int32_t reg_ = 0;
  char commName_[kNameSize] = {};
  int32_t format_ = 0;
  int32_t function_ = 0;
  char blockName_[kNameSize] = {};
};
