// The units of one line that did not answer a relay of the server gateway,
// each left alone for a minute from its last time-out, as a comm leaves a
// silent device alone on a line of its own: however many programs ask a
// switched-off unit, it takes the line about once a minute, and the other
// requests for it are answered at once without the line.
#pragma once

#include <array>
#include <cstdint>
#include <mutex>

// As long as a comm's point managers leave a device that timed out.
constexpr int64_t kTolvikUnitHoldOffMs = 60000;

class UnitHoldOffs {
 public:
  UnitHoldOffs();
  // Less than the hold-off has passed on the program's clock since the
  // unit's last time-out.
  bool HeldOff(int32_t address);
  // The unit did not answer just now.
  void TimedOut(int32_t address);
  // Every unit may be asked again (the line's settings changed).
  void Clear();

 private:
  static bool known(int32_t address) { return address >= 0 && address < 256; }

  std::mutex mutex_;
  std::array<int64_t, 256> lastTimeOutMs_{};
  std::array<bool, 256> timedOut_{};
};
