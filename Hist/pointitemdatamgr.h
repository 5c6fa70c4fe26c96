// The value table of a live page: the page registers each of its points once
// and gets a table index; a worker thread reads all registered points, one
// runtime call per device, whenever the page asks for a refresh; the page's
// items read the table without waiting, and a value the user sets goes to
// the runtime and into the table at once.
#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

#include "model/controllerrt.h"
#include "model/defcord.h"

// How one device of the page answered its last read.
struct DeviceRead {
  DefCord cord;          // the cord the device's points are read through
  RTStatus status;       // code 0: not read yet
  bool offline = false;  // the read failed with the runtime cut off from its controller
};

class PointItemDataMgr {
 public:
  // The table holds this many values; later points never get one.
  static constexpr int32_t kTableSize = 512;

  // Lets the thread go without waiting for it: a read in flight ends on the
  // thread, which reads no further device, touches neither the project nor
  // the caller's done flag again, and then deletes what it used.
  virtual ~PointItemDataMgr() = default;
  // Starts the refresh thread the first time; later calls do nothing.
  virtual void Start() = 0;
  // The point's table index: 0, 1, 2 ... in registration order. Never waits
  // for a read in flight.
  virtual int32_t AddPoint(DefCord cord) = 0;
  // The table's value, or the missing mark for an index below 0, not
  // registered, or past the table.
  virtual float GetValue(int32_t index) = 0;
  // Sends the value to the point's runtime and puts it in the table at once;
  // an index below 0 or not registered does nothing.
  virtual void SetValue(int32_t index, float value) = 0;
  // Asks for a refresh; the thread sets *done to 1 when it is over. A
  // trigger during a refresh makes one more. The thread sets the flag of
  // the last trigger once more when it stops, so it must outlive the
  // manager (or be replaced by a later trigger's).
  virtual void Trigger(std::atomic<uint8_t>* done) = 0;
  // The number of device reads so far: one more after each.
  virtual uint32_t ReadCount() = 0;
  // The last answer of every device, in order of first registration.
  virtual std::vector<DeviceRead> LastReads() = 0;
};

// A new manager; its thread is not started. The caller deletes it.
PointItemDataMgr* createPointItemDataMgr();
