// Wall-clock time as a FILETIME: 100-ns units since 1601-01-01 UTC.
#pragma once

#include <cstdint>

namespace platform {

constexpr uint64_t kFileTimePerSecond = 10000000ULL;
// Seconds between 1601-01-01 and 1970-01-01.
constexpr uint64_t kFileTimeUnixEpochSeconds = 11644473600ULL;

// The current UTC time.
uint64_t nowFileTime();

}  // namespace platform
