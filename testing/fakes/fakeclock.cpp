/*
 * Keeps UTC in ticks of 100 ns, 10000 to the millisecond, and stays installed through setClock
 * from construction to destruction.
 */
#include "testing/fakes/fakeclock.h"

FakeClock::FakeClock(uint64_t utc, int64_t localOffsetSeconds) : utc_(utc), localOffsetSeconds_(localOffsetSeconds) {
  setClock(this);
}

FakeClock::~FakeClock() { setClock(nullptr); }

uint64_t FakeClock::LocalNow() {
  return utc_.load() + static_cast<uint64_t>(localOffsetSeconds_ * 10000000LL);
}

void FakeClock::AdvanceMs(int64_t ms) {
  utc_.fetch_add(static_cast<uint64_t>(ms * 10000));
  monotonicMs_.fetch_add(ms);
}
