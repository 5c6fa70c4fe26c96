// The records that device identification and pre-configuration fill. They
// live in memory only: the controller commands fill them field by field
// from the reply bytes, and the runtime interface passes them through.
#pragma once

#include <cstdint>

// The result of an identification ("Ident Scan").
struct DeviceIdentRecord {
  uint32_t word0 = 0;
  uint8_t model = 0;  // the device model number
  uint8_t byte5 = 0;
  uint8_t versionMajor = 0;
  uint8_t versionMinor = 0;
  // Bytes 8-15 of the version stamp of the device definition whose program
  // the device runs.
  uint64_t stamp = 0;
  char text1[16] = {};
  char text2[16] = {};
  char text3[8] = {};
  uint8_t extra = 0;
  uint8_t dataReady = 0;  // set by the comm runtime, not by the command
};
static_assert(sizeof(DeviceIdentRecord) == 64, "the identification record is 64 bytes");

// The answer to "PreConfig": model, key byte, kind and the device password.
struct PreConfigRecord {
  uint8_t model = 0;
  uint8_t key = 0;
  uint8_t kind = 0;
  char password[9] = {};  // at most 8 characters
};
static_assert(sizeof(PreConfigRecord) == 12, "the pre-configuration record is 12 bytes");
