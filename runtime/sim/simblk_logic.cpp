/*
 * Computes on/off and analog results from other blocks' values in the table. Constructors resolve
 * the sources once and copy the settings; each Evaluate then reads the current values, updates
 * value_ if it has what it needs, and publishes in either case. Comparing a logical state with
 * invert_ by != flips it when invert_ is set. Only the two-position test carries more than value_
 * from step to step.
 */
#include "runtime/sim/simblk_logic.h"

#include <cmath>

#include "model/blk_logic.h"
#include "model/blk_misc.h"
#include "model/devicedef.h"
#include "runtime/sim/simblk.h"

namespace {


}  // namespace

template <int32_t kType>
TwoInputSimBlkImpl<kType>::TwoInputSimBlkImpl(DeviceDef* device, int32_t index, FncBlkDef* def)
    : SimBlkImpl(index, def) {
  auto* d = static_cast<TwoInputFncBlkDef<kType>*>(def);
  a_ = SimInput(device, d->inputA);
  b_ = SimInput(device, d->inputB);
  invert_ = d->outputEdge != 0;
}

template <int32_t kType>
bool TwoInputSimBlkImpl<kType>::Evaluate(SimRtScanBuffer& table) {
  if (a_.HasValue() && b_.HasValue()) {
    const bool a = isOn(a_.Value(table));
    const bool b = isOn(b_.Value(table));
    const bool on = kType == BT_AND ? a && b : a || b;
    value_ = digital(on != invert_);
  }
  publish(table);
  return false;
}

// The member functions are defined in this .cpp and the header declares both instantiations
// extern, so they must be generated here or users of the aliases fail to link.
template class TwoInputSimBlkImpl<BT_AND>;
template class TwoInputSimBlkImpl<BT_OR>;

LVDSimBlkImpl::LVDSimBlkImpl(DeviceDef* device, int32_t index, FncBlkDef* def) : SimBlkImpl(index, def) {
  auto* d = static_cast<LVDFncBlkDef*>(def);
  input_ = SimInput(device, d->input);
  threshold_ = SimInput(device, d->threshold);
  invert_ = d->outputEdge != 0;
}

bool LVDSimBlkImpl::Evaluate(SimRtScanBuffer& table) {
  // Equal values do not count as above: 50.0 against a threshold of 50.0 gives 0.0, or 1.0
  // inverted.
  if (input_.HasValue() && threshold_.HasValue()) {
    // Not-a-number compares false: 0.0, or 1.0 inverted.
    const bool above = input_.Value(table) > threshold_.Value(table);
    value_ = digital(above != invert_);
  }
  publish(table);
  return false;
}

TSTSimBlkImpl::TSTSimBlkImpl(DeviceDef* device, int32_t index, FncBlkDef* def) : SimBlkImpl(index, def) {
  auto* d = static_cast<TSTFncBlkDef*>(def);
  input_ = SimInput(device, d->input);
  setPoint_ = SimInput(device, d->setPoint);
  deadbandOn_ = SimInput(device, d->deadbandOn);
  deadbandOff_ = SimInput(device, d->deadbandOff);
  hysteresis_ = SimInput(device, d->hysteresis);
  action_ = SimInput(device, d->action);
  hysteresisUnit_ = d->hysteresisUnit;
  invert_ = d->outputEdge != 0;
}

bool TSTSimBlkImpl::Evaluate(SimRtScanBuffer& table) {
  // Restarted before the input check, so time spent without an input or set point is dropped, not
  // added to accumulated_ later.
  const double dt = watch_.ElapsedSec(true);
  if (!input_.HasValue() || !setPoint_.HasValue()) {
    publish(table);
    return false;
  }
  const float in = input_.Value(table);
  const float sp = setPoint_.Value(table);
  const float dbOn = deadbandOn_.ValueOr(table, 0.0f);
  const float dbOff = deadbandOff_.ValueOr(table, 0.0f);
  const double h = timeUnitSeconds(hysteresis_.ValueOr(table, 0.0f), hysteresisUnit_);
  const bool direct = action_.HasValue() && isOn(action_.Value(table));
  // Without an action value the error is set point minus input: 20.0 and 18.0 give e = 2.0, which
  // leads towards on.
  const float e = direct ? in - sp : sp - in;
  // The state comes from the table, so a value written there since the last step decides which
  // deadband applies. The inversion is taken out first because the deadbands refer to the logical
  // state.
  const bool logicallyOn = isOn(self(table)) != invert_;
  // Beyond the deadband that leads to the other state, time adds up.
  if (logicallyOn ? -e >= dbOff : e >= dbOn) {
    accumulated_ += dt;
    // The time must be exceeded, not just reached: with 2.0 s and steps of 0.5 s the output
    // switches on the fifth step, at 2.5.
    if (accumulated_ > h) {
      value_ = digital(!logicallyOn != invert_);
      accumulated_ = 0.0;
    }
  }
  publish(table);
  return false;
}

SELSimBlkImpl::SELSimBlkImpl(DeviceDef* device, int32_t index, FncBlkDef* def) : SimBlkImpl(index, def) {
  // SEL and SELD definitions hold the same selection fields.
  auto take = [&](auto* d) {
    a_ = SimInput(device, d->inputA);
    b_ = SimInput(device, d->inputB);
    selector_ = device->findBlock(d->selector);
    selectorInvert_ = d->selectorOption != 0;
  };
  // This constructor also runs for SELDSimBlkImpl, so the cast has to follow the definition's own
  // type.
  if (def->blockType() == BT_SELD) take(static_cast<SELDFncBlkDef*>(def));
  else take(static_cast<SELFncBlkDef*>(def));
}

const SimInput* SELSimBlkImpl::chosen(SimRtScanBuffer& table) const {
  if (selector_ < 0) return nullptr;
  // A selector of 0.0 picks A and anything else, not-a-number included, picks B; selectorInvert_
  // swaps the two.
  const bool pickA = (table.GetValue(table.Data(), selector_) == 0.0f) != selectorInvert_;
  const SimInput* in = pickA ? &a_ : &b_;
  return in->HasValue() ? in : nullptr;
}

bool SELSimBlkImpl::Evaluate(SimRtScanBuffer& table) {
  if (const SimInput* in = chosen(table)) value_ = in->Value(table);
  publish(table);
  return false;
}

SELDSimBlkImpl::SELDSimBlkImpl(DeviceDef* device, int32_t index, FncBlkDef* def)
    : SELSimBlkImpl(device, index, def) {
  invert_ = static_cast<SELDFncBlkDef*>(def)->outputEdge != 0;
}

bool SELDSimBlkImpl::Evaluate(SimRtScanBuffer& table) {
  if (const SimInput* in = chosen(table)) value_ = digital(isOn(in->Value(table)) != invert_);
  publish(table);
  return false;
}

TBLSimBlkImpl::TBLSimBlkImpl(DeviceDef* device, int32_t index, FncBlkDef* def) : SimBlkImpl(index, def) {
  auto* d = static_cast<TBLFncBlkDef*>(def);
  source_ = device->findBlock(d->input);
  for (const CurvePoint& p : d->points.points) {
    if (x_.size() >= kMaxPoints) break;
    x_.push_back(p.x);
    y_.push_back(p.y);
  }
}

float TBLSimBlkImpl::lookup(float x) const {
  const size_t n = x_.size();
  // Without points x passes through unchanged. Beyond either end the curve holds the end point's
  // value and does not extrapolate.
  if (n == 0) return x;
  if (x <= x_[0]) return y_[0];
  if (x >= x_[n - 1]) return y_[n - 1];
  size_t i = 1;
  while (i < n - 1 && !(x <= x_[i])) ++i;
  // For points (0, 0), (10, 50), (20, 70) and x = 14 the search stops at i = 2: 50 + 20 * 4 / 10 =
  // 58. The end checks and the search leave x above x_[i - 1] and at most x_[i], so the divisor is
  // not zero.
  return y_[i - 1] + (y_[i] - y_[i - 1]) * (x - x_[i - 1]) / (x_[i] - x_[i - 1]);
}

bool TBLSimBlkImpl::Evaluate(SimRtScanBuffer& table) {
  if (source_ >= 0) {
    const float x = table.GetValue(table.Data(), source_);
    // Not a number compares false with every point: the value stays.
    if (!std::isnan(x)) value_ = lookup(x);
  }
  publish(table);
  return false;
}

TXTSimBlkImpl::TXTSimBlkImpl(DeviceDef* device, int32_t index, FncBlkDef* def) : SimBlkImpl(index, def) {
  source_ = device->findBlock(static_cast<TXTFncBlkDef*>(def)->input.source);
}

bool TXTSimBlkImpl::Evaluate(SimRtScanBuffer& table) {
  // Read before publish overwrites the slot. The comparison is with the table, so a slot written
  // from outside also reports a change when it differs from the source.
  const float before = self(table);
  if (source_ >= 0) value_ = table.GetValue(table.Data(), source_);
  publish(table);
  return value_ != before;
}

RtSimBlk* newLogicSimBlk(DeviceDef* device, int32_t index, FncBlkDef* def) {
  switch (def->blockType()) {
    case BT_AND: return new ANDSimBlkImpl(device, index, def);
    case BT_OR: return new ORSimBlkImpl(device, index, def);
    case BT_LVD: return new LVDSimBlkImpl(device, index, def);
    case BT_TST: return new TSTSimBlkImpl(device, index, def);
    case BT_SEL: return new SELSimBlkImpl(device, index, def);
    case BT_SELD: return new SELDSimBlkImpl(device, index, def);
    case BT_TBL: return new TBLSimBlkImpl(device, index, def);
    case BT_TXT: return new TXTSimBlkImpl(device, index, def);
    default: return nullptr;
  }
}
