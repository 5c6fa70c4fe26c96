/*
 * Gives the program one replaceable source of time, the system's unless setClock put another in
 * its place.
 */
#include "qvtoolslib/clock.h"

#include <atomic>
#include <chrono>

#include "platform/filetime.h"
#include "platform/systime.h"

namespace {

class SystemClock : public Clock {
 public:
  uint64_t UtcNow() override { return platform::nowFileTime(); }
  uint64_t LocalNow() override {
    const uint64_t utc = UtcNow();
    uint64_t local = utc;
    // When the conversion fails, UTC stands in for local time.
    return platform::utcToLocalFileTime(utc, local) ? local : utc;
  }
  int64_t MonotonicMs() override {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
  }
};

SystemClock realClock;
// Read by every thread that asks the time; a test swaps it between runs.
std::atomic<Clock*> current{&realClock};

}  // namespace

Clock& theClock() { return *current.load(std::memory_order_acquire); }

// Null brings the real clock back. The store releases what theClock acquires, so a thread that
// sees the new clock also sees it fully built.
void setClock(Clock* clock) { current.store(clock != nullptr ? clock : &realClock, std::memory_order_release); }
