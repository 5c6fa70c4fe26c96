// The simulated PID loop: an output of 0 to 100 percent with separate
// deadbands for increasing and decreasing action, a rate limit, a soft
// start after it is enabled, and direct or reverse action.
#pragma once

#include "model/fncblkdef.h"
#include "runtime/sim/simblk.h"

class PIDSimBlkImpl : public SimBlkImpl {
 public:
  PIDSimBlkImpl(DeviceDef* device, int32_t index, FncBlkDef* def);
  bool Evaluate(SimRtScanBuffer& table) override;

 private:
  // The error, or false when the step stops before any term changes.
  bool error(SimRtScanBuffer& table, float& e);
  // Applies the enable input; false when the loop is not running.
  bool applyEnable(SimRtScanBuffer& table);
  float limitRate(SimRtScanBuffer& table, float out, double dt);

  SimInput pv_, sp_, kp_, ki_, kd_, dbInc_, dbDec_, action_, rate_, enable_;
  double rampTime_ = 0.0;  // seconds
  float iTerm_ = 0.0f;
  float lastError_ = 0.0f;
  float dTerm_ = 0.0f;
  bool enabled_ = false;
  double rampRemaining_ = 0.0;
  SimWatch watch_;
};
