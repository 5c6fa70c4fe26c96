// Simulated blocks that combine, compare or select values within one step:
// AND, OR, level detector, two-position test, analog and digital select,
// table and text. A block whose required input has no value stops its step:
// it keeps its value and still writes it to the table.
#pragma once

#include <vector>

#include "model/fncblkdef.h"
#include "runtime/sim/simblk.h"

// AND and OR: both inputs must have a value; the types differ only in how
// the two states combine.
template <int32_t kType>
class TwoInputSimBlkImpl : public SimBlkImpl {
 public:
  TwoInputSimBlkImpl(DeviceDef* device, int32_t index, FncBlkDef* def);
  bool Evaluate(SimRtScanBuffer& table) override;

 private:
  SimInput a_, b_;
  bool invert_;
};

extern template class TwoInputSimBlkImpl<BT_AND>;
extern template class TwoInputSimBlkImpl<BT_OR>;
using ANDSimBlkImpl = TwoInputSimBlkImpl<BT_AND>;
using ORSimBlkImpl = TwoInputSimBlkImpl<BT_OR>;

class LVDSimBlkImpl : public SimBlkImpl {
 public:
  LVDSimBlkImpl(DeviceDef* device, int32_t index, FncBlkDef* def);
  bool Evaluate(SimRtScanBuffer& table) override;

 private:
  SimInput input_, threshold_;
  bool invert_;
};

// Switches after the error has stayed beyond a deadband for longer than
// the hysteresis time; the time beyond it adds up across interruptions and
// clears only when the output switches.
class TSTSimBlkImpl : public SimBlkImpl {
 public:
  TSTSimBlkImpl(DeviceDef* device, int32_t index, FncBlkDef* def);
  bool Evaluate(SimRtScanBuffer& table) override;

 private:
  SimInput input_, setPoint_, deadbandOn_, deadbandOff_, hysteresis_, action_;
  int32_t hysteresisUnit_;
  bool invert_;
  double accumulated_ = 0.0;
  SimWatch watch_;
};

// SEL passes the chosen input's value; SELD its on state (digital).
class SELSimBlkImpl : public SimBlkImpl {
 public:
  SELSimBlkImpl(DeviceDef* device, int32_t index, FncBlkDef* def);
  bool Evaluate(SimRtScanBuffer& table) override;

 protected:
  // The chosen input; null when the step stops.
  const SimInput* chosen(SimRtScanBuffer& table) const;

  SimInput a_, b_;
  int32_t selector_ = -1;
  bool selectorInvert_ = false;
};

class SELDSimBlkImpl : public SELSimBlkImpl {
 public:
  SELDSimBlkImpl(DeviceDef* device, int32_t index, FncBlkDef* def);
  bool Evaluate(SimRtScanBuffer& table) override;

 private:
  bool invert_ = false;
};

// A piecewise-linear curve over at most the first 30 points.
class TBLSimBlkImpl : public SimBlkImpl {
 public:
  static constexpr int kMaxPoints = 30;
  TBLSimBlkImpl(DeviceDef* device, int32_t index, FncBlkDef* def);
  bool Evaluate(SimRtScanBuffer& table) override;
  int32_t PointCount() const { return static_cast<int32_t>(x_.size()); }

 private:
  float lookup(float x) const;
  int32_t source_ = -1;
  std::vector<float> x_, y_;
};

// Copies its source; a change marks the device's non-volatile values.
class TXTSimBlkImpl : public SimBlkImpl {
 public:
  TXTSimBlkImpl(DeviceDef* device, int32_t index, FncBlkDef* def);
  bool Evaluate(SimRtScanBuffer& table) override;

 private:
  int32_t source_ = -1;
};

// The block of one of the types above; null for any other type.
RtSimBlk* newLogicSimBlk(DeviceDef* device, int32_t index, FncBlkDef* def);
