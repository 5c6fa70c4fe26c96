/*
 * Keeps a table of silent units, keyed by address and function code and shared between relays
 * under one mutex. TimedOut raises a pair's count and stamps it, Answered zeroes the counts of the
 * whole unit, and HeldOff and MissedSince read them. An address outside 0 to 255 is never recorded
 * or held off.
 */
#include "tolvik/unitholdoffs.h"

#include "qvtoolslib/clock.h"

uint64_t UnitHoldOffs::Mark() {
  std::lock_guard<std::mutex> g(mutex_);
  return misses_;
}

bool UnitHoldOffs::HeldOff(int32_t address, uint8_t function) {
  if (!known(address)) return false;
  const int64_t now = theClock().MonotonicMs();
  std::lock_guard<std::mutex> g(mutex_);
  const auto k = kinds_.find(key(address, function));
  return k != kinds_.end() && k->second.unanswered >= kTolvikUnitSilentRelays &&
         now - k->second.lastTimeOutMs < kTolvikUnitHoldOffMs;
}

bool UnitHoldOffs::MissedSince(int32_t address, uint8_t function, uint64_t mark) {
  if (!known(address)) return false;
  std::lock_guard<std::mutex> g(mutex_);
  const auto k = kinds_.find(key(address, function));
  return k != kinds_.end() && k->second.unanswered > 0 && k->second.lastMiss > mark;
}

void UnitHoldOffs::TimedOut(int32_t address, uint8_t function) {
  if (!known(address)) return;
  const int64_t now = theClock().MonotonicMs();
  std::lock_guard<std::mutex> g(mutex_);
  Kind& k = kinds_[key(address, function)];
  // A unit asked again after its minute that is still silent is held off
  // again at once: the count stays at the mark until the unit answers.
  if (k.unanswered < kTolvikUnitSilentRelays) ++k.unanswered;
  k.lastTimeOutMs = now;
  // Raised before it is stored, so a miss after Mark returned 5 gets 6 and passes the strict
  // comparison in MissedSince.
  k.lastMiss = ++misses_;
}

void UnitHoldOffs::Answered(int32_t address) {
  if (!known(address)) return;
  std::lock_guard<std::mutex> g(mutex_);
  // For unit 3 the walk covers keys 768 to 1023 and stops before unit 4.
  const auto end = kinds_.lower_bound(key(address + 1, 0));
  for (auto k = kinds_.lower_bound(key(address, 0)); k != end; ++k) k->second.unanswered = 0;
}

void UnitHoldOffs::Clear() {
  std::lock_guard<std::mutex> g(mutex_);
  kinds_.clear();
}
