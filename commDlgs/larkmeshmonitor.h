// The rhythm of the Lark Mesh radio-status monitor on the form's 50 ms
// timer: switched on at a count of 20, so the first reading comes one tick
// later and the next ones every 21 ticks (about a second).
#pragma once

#include <cstdint>

#include "commDlgs/commdlgs_ids.h"

class LarkMeshMonitor {
 public:
  void start() {
    on_ = true;
    ticks_ = kReadAfter;
  }
  void stop() { on_ = false; }
  bool isOn() const { return on_; }
  // One tick; true when the radio's status is to be read now.
  bool tick() {
    if (!on_ || ++ticks_ <= kReadAfter) return false;
    ticks_ = 0;
    return true;
  }

 private:
  static constexpr int32_t kReadAfter = 20;
  bool on_ = false;
  int32_t ticks_ = 0;
};

// The state picture of a radio status: joined (4) or anything else.
inline int32_t radioStateIcon(int32_t status) { return status == 4 ? IDI_RADIO_JOINED : IDI_RADIO_NOT_JOINED; }
