// The one clock that time-dependent code of the runtime, the history and the
// simulator reads: UTC now, local now (both FILETIME) and a monotonic count
// of milliseconds. The real clock serves by default; a test installs its
// own and removes it again (null restores the real one).
#pragma once

#include <cstdint>

class Clock {
 public:
  virtual ~Clock() = default;
  // 100-ns units since 1601-01-01 UTC.
  virtual uint64_t UtcNow() = 0;
  // The same count in local time.
  virtual uint64_t LocalNow() = 0;
  // Milliseconds from an arbitrary start; never goes back.
  virtual int64_t MonotonicMs() = 0;
};

// The clock in force (never null).
Clock& theClock();
// Installs a clock that the caller keeps alive; null restores the real one.
void setClock(Clock* clock);
