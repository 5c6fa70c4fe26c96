// The stored placements of a program's value monitors: one tagged record
// (tag 2001, version 101) kept in the device's named data "MONITOR_INFO".
// Body: u32 count, then per monitor char[16] source name, char[16] target
// name (the source name again on a stub), u32 placement kind, 8-byte
// double fraction, u8 small: 45 bytes each.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

constexpr const char* kMonitorInfoName = "MONITOR_INFO";
constexpr int32_t kMonitorInfoTag = 2001;
constexpr int32_t kMonitorInfoVersion = 101;
constexpr int32_t kMonitorNameSize = 16;
constexpr int32_t kMonitorEntrySize = 45;

// One stored monitor, its connection named by its two blocks.
struct MonitorEntry {
  std::string source;
  std::string target;
  uint32_t kind = 0;
  double fraction = 0.0;
  uint8_t small = 0;
};

// The entries of a stored record; the tag and version are not checked.
// Reading stops at an entry the record has no longer bytes for, whatever
// the count says; names end at a NUL or after 16 bytes.
std::vector<MonitorEntry> readMonitorInfo(const uint8_t* bytes, int32_t size);

// The whole record, header included; names are cut to 15 bytes and padded
// with NULs.
std::vector<uint8_t> writeMonitorInfo(const std::vector<MonitorEntry>& entries);
