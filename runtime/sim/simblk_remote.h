// Remote-value blocks of a simulated device: RAV and RDV read a block of
// another device or a Modbus point, WAV and WDV write one, all through the
// controller's data interface (RTdata). A read block ages its value and
// falls back to its default when the value is too old; a write block
// writes when its input moved by the threshold, at most once per period.
#pragma once

#include <cstdint>
#include <mutex>

#include "model/controllerrt.h"
#include "model/defcord.h"
#include "qvtoolslib/msgmgr.h"
#include "runtime/mbpointitems.h"
#include "runtime/sim/simblk.h"

class DeviceDef;
struct RemotePoint;

// The other end of a remote-value block as far as the device's comm
// tells it: a block of a sibling device found (with its cord), or not.
// Resolved against the device of the project when the simulated device is
// made, since the simulator's own copy of the definition has no comm.
struct SimRemoteEnd {
  bool found = false;
  DefCord cord;
};

// Resolves the block end of the remote-value block at index; a block that
// is not remote, a Modbus end or an end found by names gives "not found".
SimRemoteEnd resolveSimRemoteEnd(DeviceDef* device, int32_t index);

// A whole number of seconds: a time with its unit code (0 hours,
// 1 minutes, else seconds) clamped to the 32-bit range, so that a large
// input never makes the conversion undefined; not-a-number gives 0.
int32_t unitSecondsClamped(double amount, int32_t unitCode);

class QVRVBlkImpl : public SimBlkImpl, public MsgBase {
 public:
  QVRVBlkImpl(DeviceDef* device, int32_t index, RTdata* data, const SimRemoteEnd& end);
  ~QVRVBlkImpl() override;

  bool Evaluate(SimRtScanBuffer& table) override;
  void SetValue(float value) override;
  float GetValue() override;
  bool SetNV(float value) override;

  bool Ready() const { return ready_; }
  const char* SourceText() const { return sourceText_; }
  int32_t MaxAge() const { return maxAge_; }

 private:
  // Status, value and time of the other end (time 0 on a failure).
  RTStatus fetch(float& value, uint64_t& time);
  void subscribe();
  void updateMaxAge(SimRtScanBuffer& table);
  void notices(bool ok, const RTStatus& status, int32_t age);

  std::recursive_mutex lock_;  // re-entered when a block reads its own device
  RTdata* data_;
  bool ready_ = false;
  bool modbus_ = false;
  bool subscribed_ = false;  // the runtime took the subscription
  DefCord cord_;
  MBPointKey key_;
  float scale_ = 1.0f;
  SimInput timeout_;
  int32_t timeoutUnit_ = 2;
  SimInput default_;
  bool maxAgeKnown_ = false;
  int32_t maxAge_ = 10;
  uint64_t lastTime_ = 0;
  bool pending_ = true;  // a local value counts as pending from creation
  uint64_t pendingTime_ = 0;
  int32_t failures_ = 10;
  bool defaultNotice_ = true;
  char sourceText_[256] = {};
};

class QVWRVblkImpl : public SimBlkImpl, public MsgBase {
 public:
  QVWRVblkImpl(DeviceDef* device, int32_t index, RTdata* data, const SimRemoteEnd& end);
  ~QVWRVblkImpl() override;

  bool Evaluate(SimRtScanBuffer& table) override;
  bool GetNV(const char*&, float&) override { return false; }
  bool SetNV(float) override { return false; }

  bool Ready() const { return ready_; }
  const char* TargetText() const { return targetText_; }

 private:
  // The write manager's word on the last value handed over.
  void confirm(SimRtScanBuffer& table);
  void subscribe();
  RTStatus write(float value);

  RTdata* data_;
  bool ready_ = false;
  bool modbus_ = false;
  bool subscribed_ = false;  // the runtime took the subscription
  DefCord cord_;
  MBPointKey key_;
  float scale_ = 1.0f;
  SimInput input_;
  SimInput scanOn_;
  SimInput threshold_;
  SimInput rate_;
  int32_t rateUnit_ = 2;
  float handedOver_;  // the last value handed to the write manager
  uint64_t lastWrite_;
  bool confirmed_ = false;
  bool firstWrite_ = true;
  char targetText_[256] = {};
};

// The blocks of types 14 and 15 / 36 and 37; null without a data
// interface (there is nothing to read or write through). end: the resolved
// block end (null: not resolved).
RtSimBlk* newQVRVBlk(DeviceDef* device, int32_t index, RTdata* data, const SimRemoteEnd* end);
RtSimBlk* newQVWRVblk(DeviceDef* device, int32_t index, RTdata* data, const SimRemoteEnd* end);
