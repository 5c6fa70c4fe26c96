// MBScanMgr: reads single Modbus points (a coil, discrete input, holding or
// input register of a device) for whoever subscribed them, one point per
// step in the comm's scan phase, and keeps each point's last value with its
// time. A device that times out is left alone for a minute.
//
// Step runs on the comm's scanner thread; subscriptions and GetValue come
// from other threads. The manager's one mutex is held only to look at or
// change the items, never during a transaction.
#pragma once

#include <cstdint>

#include "model/remotesets.h"
#include "runtime/mbpointitems.h"

class qvNet;

class MBScanMgr {
 public:
  virtual ~MBScanMgr() = default;
  // Reads one item: true while the pass has more to do, false at its end
  // (or with nothing to read, or after a device timed out).
  virtual bool Step(qvNet* net) = 0;
  virtual void Subscribe(int32_t owner, const MBPointKey& key) = 0;
  // Subscribe for every source of a device, in the set's order.
  virtual void SubscribeSet(int32_t owner, const MBSourceSet& sources) = 0;
  virtual void Unsubscribe(int32_t owner) = 0;
  // False for a point nobody subscribed; a point never read gives 0 and the
  // time its item was made.
  virtual bool GetValue(const MBPointKey& key, int32_t& value, uint64_t& time) = 0;
};

MBScanMgr* newMBScanMgr();
