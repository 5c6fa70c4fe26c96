/*
 * Builds the simulated block for a position in a device and supplies the parts that block classes
 * share. CreateSimBlock looks up the definition and, by its type, passes it to another factory or
 * builds a plain holder here. A SimInput settles at construction where its value comes from; a
 * linked one is then read from the table at each step. The base Evaluate publishes the held value
 * at the block's own index, where other blocks read it.
 */
#include "runtime/sim/simblk.h"

#include "model/blk_io.h"
#include "model/blk_logic.h"
#include "model/blk_misc.h"
#include "model/blk_value.h"
#include "model/devicedef.h"
#include "qvtoolslib/clock.h"
#include "qvtoolslib/textutil.h"
#include "runtime/sim/fxeval.h"
#include "runtime/sim/simblk_clock.h"
#include "runtime/sim/simblk_logic.h"
#include "runtime/sim/simblk_pid.h"
#include "runtime/sim/simblk_remote.h"
#include "runtime/sim/simblk_system.h"
#include "runtime/sim/simblk_timing.h"
#include "runtime/sim/simblk_weather.h"

SimBlkImpl::SimBlkImpl(int32_t index, const char* name, bool nonVolatile, float value)
    : index_(index), value_(value), nonVolatile_(nonVolatile) {
  // A null name becomes an empty string. The block keeps its own copy, so the pointer from GetName
  // or GetNV is good only as long as the block lives.
  copyString(name_, name != nullptr ? name : "", kNameSize);
}

SimBlkImpl::SimBlkImpl(int32_t index, FncBlkDef* def, float value)
    : SimBlkImpl(index, def->getName(), def->isNonVolatile(), value) {}

// Writes the held value on every step, so a slot overwritten in between goes back to it. The
// result is false because the step itself changes nothing; new values come in through SetValue or
// SetNV.
bool SimBlkImpl::Evaluate(SimRtScanBuffer& table) {
  publish(table);
  return false;
}

bool SimBlkImpl::GetNV(const char*& name, float& value) {
  if (!nonVolatile_) return false;
  name = name_;
  value = value_;
  return true;
}

// Only the member changes here; the table gets the restored value with the next Evaluate.
bool SimBlkImpl::SetNV(float value) {
  if (!nonVolatile_) return false;
  value_ = value;
  return true;
}

SimInput::SimInput(DeviceDef* device, const BlkParm& parm) {
  if (parm.dynamic) {
    source_ = device->findBlock(parm.source);
    kind_ = source_ >= 0 ? Kind::kLinked : Kind::kMissing;
    return;
  }
  constant_ = static_cast<float>(parm.constant);
  // The limit is tested only for constants: a linked block whose value is that low still counts as
  // having a value.
  kind_ = constant_ <= kUnsetValueLimit ? Kind::kUnset : Kind::kConstant;
}

void SimWatch::Restart() { startMs_ = theClock().MonotonicMs(); }

double SimWatch::ElapsedSec(bool restart) {
  // One clock reading serves both the result and the new start, so no time is lost between
  // intervals. A start of 1000 ms and a reading of 1500 ms give 0.5.
  const int64_t now = theClock().MonotonicMs();
  const double sec = static_cast<double>(now - startMs_) / 1000.0;
  if (restart) startMs_ = now;
  return sec;
}

double timeUnitSeconds(double amount, int32_t unitCode) {
  if (unitCode == kUnitHours) return amount * 3600.0;
  if (unitCode == kUnitMinutes) return amount * 60.0;
  return amount;
}

namespace {

// The blocks that only hold a value set at construction.
RtSimBlk* newHeldBlock(int32_t index, FncBlkDef* def) {
  switch (def->blockType()) {
    case BT_AV: {
      // Without useInitial the block starts at its units' low value, not at 0.0.
      auto* av = static_cast<AVFncBlkDef*>(def);
      return new SimBlkImpl(index, def, av->useInitial ? av->initialValue : def->units.low);
    }
    case BT_DV: {
      auto* dv = static_cast<DVFncBlkDef*>(def);
      return new SimBlkImpl(index, def, dv->useInitial && dv->initialState ? 1.0f : 0.0f);
    }
    case BT_AI:
    case BT_CI:
    case BT_FI:
      return new SimBlkImpl(index, def, def->units.low);
    default:
      return new SimBlkImpl(index, def);
  }
}

}  // namespace

RtSimBlk* CreateSimBlock(DeviceDef* device, int32_t index, const char* controllerName, RTdata* data,
                         const SimRemoteEnd* remote) {
  if (device == nullptr) return nullptr;
  CountedPtr<FncBlkDef> def = device->getBlockAt(index);
  if (def.isEmpty()) return nullptr;
  switch (def->blockType()) {
    case BT_FX:
    case BT_FXD:
      return newFXSimBlk(device, index, def.get());
    case BT_LVD:
    case BT_SEL:
    case BT_SELD:
    case BT_TST:
    case BT_AND:
    case BT_OR:
    case BT_TBL:
    case BT_TXT:
      return newLogicSimBlk(device, index, def.get());
    case BT_DLY:
    case BT_PUL:
    case BT_PWM:
    case BT_CTR:
      return newTimingSimBlk(device, index, def.get());
    case BT_CLK:
    case BT_SCH:
    case BT_RTC:
      return newClockSimBlk(device, index, def.get());
    case BT_PID:
      return new PIDSimBlkImpl(device, index, def.get());
    case BT_SYS:
    case BT_EM:
      return newSystemSimBlk(device, index, def.get(), controllerName);
    case BT_WV: return newWVBlk(device, index);
    case BT_WFV: return newWFVBlk(device, index);
    case BT_RAV: case BT_RDV: return newQVRVBlk(device, index, data, remote);
    case BT_WAV: case BT_WDV: return newQVWRVblk(device, index, data, remote);
    default:
      return newHeldBlock(index, def.get());
  }
}
