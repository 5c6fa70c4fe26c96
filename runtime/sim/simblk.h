// Simulated function blocks: the interface every block type implements,
// the default block that holds a value, the block inputs, edge detection,
// the elapsed-time watch and the factory that picks a block's class.
#pragma once

#include <cstdint>

#include "model/blkparm.h"
#include "runtime/sim/simscanbuffer.h"

class DeviceDef;
class FncBlkDef;
class RTdata;
struct SimRemoteEnd;

// The value of a digital output.
inline float digital(bool on) { return on ? 1.0f : 0.0f; }

class RtSimBlk {
 public:
  virtual ~RtSimBlk() = default;
  // One step: computes the block, writes its value into the table at its
  // own index; true when a non-volatile value changed.
  virtual bool Evaluate(SimRtScanBuffer& table) = 0;
  virtual void SetValue(float value) = 0;
  virtual float GetValue() = 0;
  virtual const char* GetName() = 0;
  // False for a block without non-volatile value; else its name and value.
  virtual bool GetNV(const char*& name, float& value) = 0;
  // False for a block without non-volatile value; else stores the value.
  virtual bool SetNV(float value) = 0;
};

// The default block: holds its value and writes it each step. Also the
// holder that stands in for a block under manual override.
class SimBlkImpl : public RtSimBlk {
 public:
  static constexpr int kNameSize = 64;

  SimBlkImpl(int32_t index, const char* name, bool nonVolatile, float value = 0.0f);
  // Index, name and non-volatile flag from the block definition.
  SimBlkImpl(int32_t index, FncBlkDef* def, float value = 0.0f);

  bool Evaluate(SimRtScanBuffer& table) override;
  void SetValue(float value) override { value_ = value; }
  float GetValue() override { return value_; }
  const char* GetName() override { return name_; }
  bool GetNV(const char*& name, float& value) override;
  bool SetNV(float value) override;

 protected:
  // Writes the value into the table (every Evaluate ends with it).
  void publish(SimRtScanBuffer& table) { table.SetValue(table.Data(), index_, value_); }
  // The value the table holds for this block (the previous step's).
  float self(SimRtScanBuffer& table) { return table.GetValue(table.Data(), index_); }

  int32_t index_;
  float value_;
  bool nonVolatile_;
  char name_[kNameSize] = {};
};

// An input of a block: a constant, the value of another block of the
// device, not set, or linked to a block that is not there.
class SimInput {
 public:
  enum class Kind { kUnset, kConstant, kLinked, kMissing };

  SimInput() = default;
  SimInput(DeviceDef* device, const BlkParm& parm);

  Kind kind() const { return kind_; }
  bool HasValue() const { return kind_ == Kind::kConstant || kind_ == Kind::kLinked; }
  // The constant or the source's table value (-1e37 included); call only
  // when HasValue.
  float Value(SimRtScanBuffer& table) const {
    return kind_ == Kind::kConstant ? constant_ : table.GetValue(table.Data(), source_);
  }
  // The value, or fallback when the input has none.
  float ValueOr(SimRtScanBuffer& table, float fallback) const { return HasValue() ? Value(table) : fallback; }

 private:
  Kind kind_ = Kind::kUnset;
  float constant_ = 0.0f;
  int32_t source_ = -1;
};

// Fires on a change of state of a source value: mode 0 on the rise, any
// other mode on the fall. The first state is the one that does not fire.
class SimEdge {
 public:
  explicit SimEdge(int32_t mode = 0) : rising_(mode == 0), last_(mode == 0) {}
  bool Update(float value) {
    const bool on = value != 0.0f;
    const bool fired = rising_ ? (on && !last_) : (!on && last_);
    last_ = on;
    return fired;
  }

 private:
  bool rising_;
  bool last_;
};

// Elapsed seconds on the program's clock, so a test that moves the clock
// moves every block's time.
class SimWatch {
 public:
  SimWatch() { Restart(); }
  void Restart();
  double ElapsedSec(bool restart = false);

 private:
  int64_t startMs_ = 0;
};

// Seconds of a time with its unit code: 0 hours, 1 minutes, else seconds.
double timeUnitSeconds(double amount, int32_t unitCode);
// A block is on when its value is not 0.0 (missing and not-a-number count).
inline bool isOn(float v) { return v != 0.0f; }

// The simulated object of block index of the device, by its type; null for
// a type without simulated form here and for an index without a block.
// controllerName: the controller the device runs in (the e-mail block's
// sender). data: the controller's data interface of the remote-value
// blocks (none: their slots stay empty); remote: their block end resolved
// against the project's device (resolveSimRemoteEnd).
RtSimBlk* CreateSimBlock(DeviceDef* device, int32_t index, const char* controllerName = "", RTdata* data = nullptr,
                         const SimRemoteEnd* remote = nullptr);
