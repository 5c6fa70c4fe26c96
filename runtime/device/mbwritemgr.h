// MBWriteMgr: writes single Modbus points (function 5, write single coil,
// or 6, write single register) for the blocks that subscribed them, one
// pending value per step in the comm's write phase, confirms each write by
// the device's echo and reports whether and when the value was written. A
// device that times out is left alone for a minute.
//
// Step runs on the comm's scanner thread; subscriptions, values and state
// queries come from other threads. The manager's one mutex is held only to
// look at or change the items, never during a transaction.
#pragma once

#include <cstdint>

#include "runtime/mbpointitems.h"

class qvNet;

// The value of an item that was never given one.
constexpr int32_t kMBWriteNoValue = static_cast<int32_t>(0x80000002u);

class MBWriteMgr {
 public:
  virtual ~MBWriteMgr() = default;
  // Writes at most one pending item: true while the pass has more to do.
  virtual bool Step(qvNet* net) = 0;
  virtual void Subscribe(int32_t owner, const MBPointKey& key) = 0;
  virtual void Unsubscribe(int32_t owner) = 0;
  // The value (taken as a signed 16-bit number) replaces any value not yet
  // written; false for a point nobody subscribed.
  virtual bool SetValue(int32_t value, const MBPointKey& key) = 0;
  virtual bool GetState(bool& written, uint64_t& writeTime, const MBPointKey& key) = 0;
};

MBWriteMgr* newMBWriteMgr();
