// Simulated blocks that depend on elapsed time or on edges: delay, pulse,
// pulse-width modulation and counter. Times are real seconds on the
// program's clock, measured by each block's own watch.
#pragma once

#include "model/fncblkdef.h"
#include "runtime/sim/fxeval.h"
#include "runtime/sim/simblk.h"

// On and off delay: the input must stay changed, without interruption, for
// longer than the delay before the output follows it.
class DLYSimBlkImpl : public SimBlkImpl {
 public:
  DLYSimBlkImpl(DeviceDef* device, int32_t index, FncBlkDef* def);
  bool Evaluate(SimRtScanBuffer& table) override;

 private:
  SimInput input_, onDelay_, offDelay_;
  int32_t onUnit_, offUnit_;
  bool invert_;
  float accumulated_ = 0.0f;
  SimWatch watch_;
};

// A pulse of a set width on each edge of the input; a new edge during a
// pulse starts it again.
class PULSimBlkImpl : public SimBlkImpl {
 public:
  PULSimBlkImpl(DeviceDef* device, int32_t index, FncBlkDef* def);
  bool Evaluate(SimRtScanBuffer& table) override;

 private:
  SimInput input_, width_;
  int32_t widthUnit_;
  int32_t shape_;
  SimEdge edge_;
  bool active_ = false;
  SimWatch watch_;
};

// On for duty percent of each cycle: the on phase ends at its length, the
// off phase only beyond it. The duty is the input, or the f(x) text the
// input's field carries behind its first 8 characters when the field names
// no block, run each step as an f(x) block runs its formula.
class PWMSimBlkImpl : public SimBlkImpl {
 public:
  PWMSimBlkImpl(DeviceDef* device, int32_t index, FncBlkDef* def);
  bool Evaluate(SimRtScanBuffer& table) override;

 private:
  // The duty of this step; false when there is none.
  bool duty(SimRtScanBuffer& table, double& d);

  SimInput duty_, cycle_;
  bool byExpression_ = false;
  FxProgram expression_;  // a text that does not compile gives no duty
  int32_t cycleUnit_;
  bool invert_;
  double onTime_ = 0.0;
  double offTime_ = 0.0;
  SimWatch watch_;
};

// Counts the edges of one source and clears on the edges of another; saved
// in the non-volatile file only with its option.
class CTRSimBlkImpl : public SimBlkImpl {
 public:
  CTRSimBlkImpl(DeviceDef* device, int32_t index, FncBlkDef* def);
  bool Evaluate(SimRtScanBuffer& table) override;

 private:
  int32_t countSource_;
  int32_t resetSource_;
  SimEdge countEdge_, resetEdge_;
};

// The block of one of the types above; null for any other type.
RtSimBlk* newTimingSimBlk(DeviceDef* device, int32_t index, FncBlkDef* def);
