/*
 * Reads the real-time clock, moves its seconds to the 1601 epoch and scales everything to 100-ns
 * units.
 */
#include "platform/filetime.h"

#include <ctime>

namespace platform {

uint64_t nowFileTime() {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  return (static_cast<uint64_t>(ts.tv_sec) + kFileTimeUnixEpochSeconds) * kFileTimePerSecond +
         static_cast<uint64_t>(ts.tv_nsec) / 100;
}

}  // namespace platform
