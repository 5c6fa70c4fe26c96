// The monitor placement record over arbitrary bytes: never more entries
// than the record holds bytes for, and what is read writes and reads back
// the same.
#include <cstddef>
#include <cstdint>

#include "editor/monitorinfo.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 65536) return 0;
  const auto entries = readMonitorInfo(data, static_cast<int32_t>(size));
  if (size < 16 && !entries.empty()) __builtin_trap();
  if (!entries.empty() && entries.size() > (size - 16) / kMonitorEntrySize) __builtin_trap();
  const std::vector<uint8_t> bytes = writeMonitorInfo(entries);
  if (bytes.size() != 16 + kMonitorEntrySize * entries.size()) __builtin_trap();
  const auto again = readMonitorInfo(bytes.data(), static_cast<int32_t>(bytes.size()));
  if (again.size() != entries.size()) __builtin_trap();
  for (size_t i = 0; i < entries.size(); ++i) {
    const MonitorEntry& a = entries[i];
    const MonitorEntry& b = again[i];
    if (a.source.substr(0, 15) != b.source || a.target.substr(0, 15) != b.target || a.kind != b.kind ||
        a.small != b.small)
      __builtin_trap();
    if (!(a.fraction != a.fraction) && a.fraction != b.fraction) __builtin_trap();
  }
  return 0;
}
