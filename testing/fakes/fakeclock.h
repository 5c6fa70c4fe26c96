// FakeClock: the program's clock for a test. It is installed while it
// lives and moves only when the test moves it: UTC, local time (UTC plus a
// fixed offset) and the monotonic count advance together.
#pragma once

#include <atomic>
#include <cstdint>

#include "qvtoolslib/clock.h"

class FakeClock : public Clock {
 public:
  // 2020-01-01 00:00:00 UTC unless told otherwise.
  static constexpr uint64_t kDefaultUtc = 132223104000000000ULL;
  explicit FakeClock(uint64_t utc = kDefaultUtc, int64_t localOffsetSeconds = 0);
  ~FakeClock() override;
  FakeClock(const FakeClock&) = delete;
  FakeClock& operator=(const FakeClock&) = delete;

  uint64_t UtcNow() override { return utc_.load(); }
  uint64_t LocalNow() override;
  int64_t MonotonicMs() override { return monotonicMs_.load(); }

  void AdvanceMs(int64_t ms);
  void SetUtc(uint64_t utc) { utc_.store(utc); }

 private:
  std::atomic<uint64_t> utc_;
  std::atomic<int64_t> monotonicMs_{1000};
  const int64_t localOffsetSeconds_;
};
