#include "runtime/sim/simblk_pid.h"

#include <algorithm>

#include "model/blk_pidfx.h"

PIDSimBlkImpl::PIDSimBlkImpl(DeviceDef* device, int32_t index, FncBlkDef* def) : SimBlkImpl(index, def) {
  auto* d = static_cast<PIDFncBlkDef*>(def);
  pv_ = SimInput(device, d->pv);
  sp_ = SimInput(device, d->setPoint);
  kp_ = SimInput(device, d->proportional);
  ki_ = SimInput(device, d->integral);
  kd_ = SimInput(device, d->derivative);
  dbInc_ = SimInput(device, d->deadbandIncreasing);
  dbDec_ = SimInput(device, d->deadbandDecreasing);
  action_ = SimInput(device, d->action);
  rate_ = SimInput(device, d->rampRate);
  enable_ = SimInput(device, d->enable);
  rampTime_ = static_cast<double>(d->rampTime) * (d->rampTimeInMinutes ? 60.0 : 1.0);
}

bool PIDSimBlkImpl::error(SimRtScanBuffer& table, float& e) {
  const SimInput* required[] = {&pv_, &sp_, &kp_, &ki_, &kd_, &dbInc_, &dbDec_};
  for (const SimInput* in : required) {
    if (!in->HasValue()) return false;
  }
  const float pv = pv_.Value(table);
  const float sp = sp_.Value(table);
  const bool direct = action_.HasValue() && isOn(action_.Value(table));
  e = direct ? pv - sp : sp - pv;
  return true;
}

bool PIDSimBlkImpl::applyEnable(SimRtScanBuffer& table) {
  const bool enable = !enable_.HasValue() || isOn(enable_.Value(table));
  if (!enabled_ && enable) {
    enabled_ = true;
    rampRemaining_ = rampTime_;
  } else if (enabled_ && !enable) {
    // A disabled loop outputs 0 and forgets its history.
    enabled_ = false;
    iTerm_ = lastError_ = dTerm_ = 0.0f;
    value_ = 0.0f;
    publish(table);
  }
  return enabled_;
}

float PIDSimBlkImpl::limitRate(SimRtScanBuffer& table, float out, double dt) {
  if (!rate_.HasValue()) return out;
  // Against the table's value, which a write may have changed.
  const double cur = self(table);
  const double step = dt * rate_.Value(table);
  if (out > cur) return static_cast<float>(cur + std::min(out - cur, step));
  if (out < cur) return static_cast<float>(cur - std::min(cur - out, step));
  return out;
}

bool PIDSimBlkImpl::Evaluate(SimRtScanBuffer& table) {
  float e = 0.0f;
  // A step that stops here leaves the watch running, so the next full
  // step measures all the time since the last one.
  if (!error(table, e)) {
    publish(table);
    return false;
  }
  const double dt = watch_.ElapsedSec(true);
  if (!applyEnable(table) || (e >= 0.0f ? !(dbInc_.Value(table) < e) : !(dbDec_.Value(table) < -e))) {
    publish(table);
    return false;
  }
  // Without time passed there is nothing to integrate or differentiate
  // (dividing by it would leave the output not-a-number for good).
  if (dt > 0.0) {
    const double i = static_cast<double>(iTerm_) + e * dt * ki_.Value(table);
    iTerm_ = static_cast<float>(std::max(0.0, std::min(100.0, i)));
    dTerm_ = static_cast<float>(0.1 * ((static_cast<double>(e) - lastError_) * kd_.Value(table) / dt) + 0.9 * dTerm_);
    lastError_ = e;
  }
  float out = e * kp_.Value(table) + iTerm_ + dTerm_;
  out = limitRate(table, out, dt);
  out = std::min(100.0f, std::max(0.0f, out));
  if (rampRemaining_ > 0.0) {
    out = static_cast<float>(out * (rampTime_ - rampRemaining_) / rampTime_);
    rampRemaining_ -= dt;
  }
  value_ = out;
  publish(table);
  return false;
}
