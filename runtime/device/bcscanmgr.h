// BCScanMgr: delivers values of the controller's own blocks to the field
// devices that read them. For every source some scanned device needs, one
// step of the comm's block-value phase reads the block's value through the
// controller's data interface and broadcasts it on the line to address 0
// as controller command 0x0D (tag big-endian, float little-endian) without
// waiting for a reply.
//
// Step runs on the comm's scanner thread; subscriptions come from device
// runtimes on other threads. The manager's mutex is held only to look at or
// change the items, never during a transaction.
#pragma once

#include <cstdint>

#include "model/remotesets.h"

class qvNet;
class RTdata;

class BCScanMgr {
 public:
  virtual ~BCScanMgr() = default;
  // Broadcasts one source: false at the end of a pass or with none.
  virtual bool Step(qvNet* net) = 0;
  // The owner needs these sources (tag 0), in the set's order.
  virtual void Subscribe(const void* owner, const DeviceBlockRefSet& sources) = 0;
  virtual void Unsubscribe(const void* owner) = 0;
};

// An empty manager reading values through data (not owned; may be null).
BCScanMgr* newBCScanMgr(RTdata* data);
