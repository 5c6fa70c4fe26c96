#include "runtime/sim/simblk_timing.h"

#include <cstring>

#include "model/blk_timing.h"
#include "model/devicedef.h"
#include "qvtoolslib/textutil.h"
#include "runtime/sim/simblk.h"

namespace {

// Whether the field as a whole is a block's name. One that fills all 16
// bytes is longer than any name: the lookup would compare its first 15.
bool namesBlock(DeviceDef* device, const char* field) {
  return std::strlen(field) < static_cast<size_t>(kBlockNameSize) && device->findBlock(field) >= 0;
}

// The f(x) text the device runs as a PWM's duty: the linked input's field
// from byte 8 to the first NUL or the field's end, not blank, where the
// field as a whole names no block ("--none--", blanks or an 8-character
// name before the text). A field that is a block's name, however long, is
// that block, and so is a shorter block name with its NULs before a text.
bool dutyExpression(DeviceDef* device, const PWMFncBlkDef& pwm, PWMFncBlkDef::ExpressionText& text) {
  pwm.getExpressionText(text);
  return pwm.input.dynamic && !isBlankText(text) && !namesBlock(device, pwm.input.source);
}

}  // namespace

DLYSimBlkImpl::DLYSimBlkImpl(DeviceDef* device, int32_t index, FncBlkDef* def) : SimBlkImpl(index, def) {
  auto* d = static_cast<DLYFncBlkDef*>(def);
  input_ = SimInput(device, d->input);
  onDelay_ = SimInput(device, d->onDelay);
  offDelay_ = SimInput(device, d->offDelay);
  onUnit_ = d->onDelayUnit;
  offUnit_ = d->offDelayUnit;
  invert_ = d->outputEdge != 0;
}

bool DLYSimBlkImpl::Evaluate(SimRtScanBuffer& table) {
  const float dt = static_cast<float>(watch_.ElapsedSec(true));
  if (input_.HasValue()) {
    const float in = input_.Value(table);
    const double onDelay = timeUnitSeconds(onDelay_.ValueOr(table, 0.0f), onUnit_);
    const double offDelay = timeUnitSeconds(offDelay_.ValueOr(table, 0.0f), offUnit_);
    const bool logicallyOn = isOn(self(table)) != invert_;
    // Time adds up only while the input asks for the other state.
    const bool asksChange = logicallyOn ? in == 0.0f : in != 0.0f;
    if (!asksChange) {
      accumulated_ = 0.0f;
    } else {
      accumulated_ += dt;
      if (accumulated_ > (logicallyOn ? offDelay : onDelay)) {
        value_ = digital(!logicallyOn != invert_);
        accumulated_ = 0.0f;
      }
    }
  }
  publish(table);
  return false;
}

PULSimBlkImpl::PULSimBlkImpl(DeviceDef* device, int32_t index, FncBlkDef* def)
    : SimBlkImpl(index, def), edge_(static_cast<PULFncBlkDef*>(def)->slope) {
  auto* d = static_cast<PULFncBlkDef*>(def);
  input_ = SimInput(device, d->input);
  width_ = SimInput(device, d->pulseWidth);
  widthUnit_ = d->pulseWidthUnit;
  shape_ = d->shape;
}

bool PULSimBlkImpl::Evaluate(SimRtScanBuffer& table) {
  if (input_.HasValue() && width_.HasValue()) {
    const double width = timeUnitSeconds(width_.Value(table), widthUnit_);
    if (edge_.Update(input_.Value(table))) {
      active_ = true;
      watch_.Restart();
    } else if (active_ && watch_.ElapsedSec() >= width) {
      active_ = false;
    }
    value_ = digital(active_ == (shape_ == 0));
  }
  publish(table);
  return false;
}

PWMSimBlkImpl::PWMSimBlkImpl(DeviceDef* device, int32_t index, FncBlkDef* def) : SimBlkImpl(index, def) {
  auto* d = static_cast<PWMFncBlkDef*>(def);
  PWMFncBlkDef::ExpressionText text = {};
  byExpression_ = dutyExpression(device, *d, text);
  if (byExpression_) expression_.Compile(device, text);
  else duty_ = SimInput(device, d->input);
  cycle_ = SimInput(device, d->cycleTime);
  cycleUnit_ = d->cycleTimeUnit;
  invert_ = d->outputEdge != 0;
}

bool PWMSimBlkImpl::duty(SimRtScanBuffer& table, double& d) {
  if (byExpression_) {
    if (!expression_.IsCompiled()) return false;
    d = expression_.Run(table);
    return true;
  }
  if (!duty_.HasValue()) return false;
  d = duty_.Value(table);
  return true;
}

bool PWMSimBlkImpl::Evaluate(SimRtScanBuffer& table) {
  // Without duty or cycle the watch keeps running: the next full step sees
  // all the time since the last one. An expression runs every step.
  double d = 0.0;
  if (duty(table, d) && cycle_.HasValue()) {
    const double c = timeUnitSeconds(cycle_.Value(table), cycleUnit_);
    bool on = isOn(self(table)) != invert_;
    const double dt = watch_.ElapsedSec(true);
    if (on) {
      onTime_ += dt;
      if (onTime_ >= c * d / 100.0) {
        if (d < 100.0) on = false;
        onTime_ = offTime_ = 0.0;
      }
    } else {
      offTime_ += dt;
      if (offTime_ > c * (100.0 - d) / 100.0) {
        if (d > 0.0) on = true;
        onTime_ = offTime_ = 0.0;
      }
    }
    value_ = digital(on != invert_);
  }
  publish(table);
  return false;
}

CTRSimBlkImpl::CTRSimBlkImpl(DeviceDef* device, int32_t index, FncBlkDef* def)
    : SimBlkImpl(index, def),
      countEdge_(static_cast<CTRFncBlkDef*>(def)->countEdge),
      resetEdge_(static_cast<CTRFncBlkDef*>(def)->resetEdge) {
  auto* d = static_cast<CTRFncBlkDef*>(def);
  countSource_ = device->findBlock(d->countInput);
  resetSource_ = device->findBlock(d->resetInput);
}

bool CTRSimBlkImpl::Evaluate(SimRtScanBuffer& table) {
  const float before = self(table);
  // Without a count source the reset is not looked at either.
  if (countSource_ >= 0) {
    if (countEdge_.Update(table.GetValue(table.Data(), countSource_))) value_ = before + 1.0f;
    if (resetSource_ >= 0 && resetEdge_.Update(table.GetValue(table.Data(), resetSource_))) value_ = 0.0f;
  }
  publish(table);
  return nonVolatile_ && value_ != before;
}

RtSimBlk* newTimingSimBlk(DeviceDef* device, int32_t index, FncBlkDef* def) {
  switch (def->blockType()) {
    case BT_DLY: return new DLYSimBlkImpl(device, index, def);
    case BT_PUL: return new PULSimBlkImpl(device, index, def);
    case BT_PWM: return new PWMSimBlkImpl(device, index, def);
    case BT_CTR: return new CTRSimBlkImpl(device, index, def);
    default: return nullptr;
  }
}
