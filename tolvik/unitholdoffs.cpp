#include "tolvik/unitholdoffs.h"

#include "qvtoolslib/clock.h"

UnitHoldOffs::UnitHoldOffs() { Clear(); }

bool UnitHoldOffs::HeldOff(int32_t address) {
  if (!known(address)) return false;
  const int64_t now = theClock().MonotonicMs();
  std::lock_guard<std::mutex> g(mutex_);
  const auto a = static_cast<size_t>(address);
  return timedOut_[a] && now - lastTimeOutMs_[a] < kTolvikUnitHoldOffMs;
}

void UnitHoldOffs::TimedOut(int32_t address) {
  if (!known(address)) return;
  const int64_t now = theClock().MonotonicMs();
  std::lock_guard<std::mutex> g(mutex_);
  const auto a = static_cast<size_t>(address);
  timedOut_[a] = true;
  lastTimeOutMs_[a] = now;
}

void UnitHoldOffs::Clear() {
  std::lock_guard<std::mutex> g(mutex_);
  timedOut_.fill(false);
  lastTimeOutMs_.fill(0);
}
