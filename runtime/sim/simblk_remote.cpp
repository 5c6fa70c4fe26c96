/*
 * Moves values between a simulated device's scan table and a block of another device or a Modbus
 * point, through RTdata. The constructors turn a definition into a cord or a Modbus key; without
 * one, the steps do nothing. A read step fetches value and time, works out the age, picks the
 * fetched value or the default, and publishes when the time stamp is new. A write step checks its
 * input against the last value known to have arrived and against the period, then sends. Ends on a
 * sibling device must be resolved beforehand and passed to the factories.
 */
#include "runtime/sim/simblk_remote.h"

#include <strings.h>

#include <cfloat>
#include <climits>
#include <cmath>
#include <cstring>

#include "model/blk_value.h"
#include "model/blkunits.h"
#include "model/devicedef.h"
#include "qvtoolslib/blob.h"
#include "qvtoolslib/clock.h"
#include "qvtoolslib/textutil.h"
#include "runtime/sim/simblk_system.h"

namespace {

constexpr double kFileTimePerSecond = 10000000.0;
constexpr int32_t kFailureLogEvery = 10;

bool isOk(const RTStatus& s) { return s.code == kRtSuccessInternal; }

// Casting a not-a-number or out-of-range double to an integer is undefined in C++, so those cases
// are settled before the cast. Values in range lose their fraction toward zero: 2.9 gives 2.
int32_t clampToInt32(double v) {
  if (std::isnan(v)) return 0;
  if (v >= static_cast<double>(INT32_MAX)) return INT32_MAX;
  if (v <= static_cast<double>(INT32_MIN)) return INT32_MIN;
  return static_cast<int32_t>(v);
}

// Both stamps become doubles before the subtraction, so a later from gives a negative number
// instead of wrapping around as unsigned. Stamps 25,000,000 ticks apart give 2.5 seconds.
double secondsBetween(uint64_t from, uint64_t to) {
  return (static_cast<double>(to) - static_cast<double>(from)) / kFileTimePerSecond;
}

// A read or written block of a device of this system, found by names:
// the runtime looks the block up by its name (stamp bytes all 0xFF).
bool byNames(DeviceDef* device, const RemotePoint& p) {
  return strcasecmp(p.comm, kInternalCommName) == 0 || device->getDevType() == kNetworkControllerDevType;
}

DefCord namedCord(const RemotePoint& p) {
  DefCord c;
  c.clear();
  c.level = kCordBlock;
  copyString(c.commName, p.comm, DefCord::kNameSize);
  c.deviceAddress = p.deviceAddress;
  copyString(c.blockName, p.block, DefCord::kNameSize);
  c.blockIndex = -1;
  std::memset(c.deviceStamp, 0xFF, sizeof c.deviceStamp);
  std::memset(c.commStamp, 0xFF, sizeof c.commStamp);
  std::memset(c.controllerStamp, 0xFF, sizeof c.controllerStamp);
  return c;
}

// The point of a remote-value block, null for any other block.
const RemotePoint* remotePointOf(FncBlkDef* def) {
  switch (def->blockType()) {
    case BT_RAV:
    case BT_RDV:
      return &static_cast<RVFncBlkDef*>(def)->source;
    case BT_WAV:
    case BT_WDV:
      return &static_cast<WRVFncBlkDef*>(def)->target;
    default:
      return nullptr;
  }
}

// The block end of a block: by names, or the resolved sibling's block.
bool blockEnd(DeviceDef* device, const RemotePoint& p, const SimRemoteEnd* end, DefCord& cord) {
  if (byNames(device, p)) {
    cord = namedCord(p);
    return true;
  }
  if (end == nullptr || !end->found) return false;
  cord = end->cord;
  return true;
}

float formatScale(FncBlkDef* def) { return static_cast<float>(formatFactorOf(def->units.format)); }

}  // namespace

// Fractions of a second are dropped after the conversion: 1.5 minutes gives 90, while 1,000,000
// hours, or 3.6 billion seconds, gives INT32_MAX.
int32_t unitSecondsClamped(double amount, int32_t unitCode) {
  double seconds = timeUnitSeconds(amount, unitCode);
  if (unitCode == kUnitHours || unitCode == kUnitMinutes) {
    if (seconds > FLT_MAX) seconds = FLT_MAX;
  }
  return clampToInt32(seconds);
}

SimRemoteEnd resolveSimRemoteEnd(DeviceDef* device, int32_t index) {
  SimRemoteEnd end;
  if (device == nullptr) return end;
  CountedPtr<FncBlkDef> def = device->getBlockAt(index);
  if (def.isEmpty()) return end;
  const RemotePoint* p = remotePointOf(def.get());
  if (p == nullptr || p->kind != 0 || byNames(device, *p)) return end;
  DeviceDef* sibling = device->getSiblingByAddress(p->deviceAddress);
  if (sibling == nullptr) return end;
  CountedPtr<FncBlkDef> block = sibling->getBlockAt(sibling->findBlock(p->block));
  if (block.isEmpty()) return end;
  sibling->getBlockCord(end.cord, block.get());
  end.found = true;
  return end;
}

// ---- read blocks ----

QVRVBlkImpl::QVRVBlkImpl(DeviceDef* device, int32_t index, RTdata* data, const SimRemoteEnd& end)
    : SimBlkImpl(index, device->getBlockAt(index).get()), MsgBase("QVRVBlkImpl", -1), data_(data) {
  auto* def = static_cast<RVFncBlkDef*>(device->getBlockAt(index).get());
  const RemotePoint& p = def->source;
  timeout_ = SimInput(device, def->timeout);
  timeoutUnit_ = def->timeoutUnit;
  default_ = SimInput(device, def->defaultValue);
  scale_ = formatScale(def);
  if (p.kind == 0) {
    formatToBuffer(sourceText_, sizeof sourceText_, "QV-NetParam(%s,Dev(%d),%s)", p.comm, p.deviceAddress, p.block);
    ready_ = blockEnd(device, p, &end, cord_);
    return;
  }
  if (p.kind == 1) {
    formatToBuffer(sourceText_, sizeof sourceText_, "MB-NetParam(%s,Dev(%d),MBFnuc(%d) Reg(%d))", p.comm,
                   p.deviceAddress, p.function, p.reg);
  } else {
    formatToBuffer(sourceText_, sizeof sourceText_, "UDEF-NetParam(%s,Dev(%d))", p.comm, p.deviceAddress);
  }
  modbus_ = true;
  // A function of 0 in the definition selects the default: 2 for a digital block, 3 otherwise. The
  // key built from it must stay unchanged for the block's life, since the destructor unsubscribes
  // with it.
  const int32_t function = p.function != 0 ? p.function : (def->isDigital() ? 2 : 3);
  key_ = MBPointKey(p.deviceAddress, function, p.reg, def->units.format, p.comm);
  subscribe();
  ready_ = true;
}

QVRVBlkImpl::~QVRVBlkImpl() {
  if (modbus_) data_->UnsubscribeMBScan(this, key_);
}

// A runtime in the middle of a reconfiguration refuses the subscription
// (blocks are built then): the block asks again at its next steps.
void QVRVBlkImpl::subscribe() { subscribed_ = isOk(data_->SubscribeMBScan(this, key_)); }

// A local value holds until a step sees a newer time from the other end. Calls made while one is
// pending are dropped, and so are calls before the first accepted read, because pending_ starts
// out true.
void QVRVBlkImpl::SetValue(float value) {
  std::lock_guard<std::recursive_mutex> hold(lock_);
  if (pending_) return;
  Log(kLogW1, "rvSETV %f", value);
  value_ = value;
  pending_ = true;
  pendingTime_ = theClock().UtcNow();
}

float QVRVBlkImpl::GetValue() {
  std::lock_guard<std::recursive_mutex> hold(lock_);
  return value_;
}

bool QVRVBlkImpl::SetNV(float value) {
  std::lock_guard<std::recursive_mutex> hold(lock_);
  return SimBlkImpl::SetNV(value);
}

RTStatus QVRVBlkImpl::fetch(float& value, uint64_t& time) {
  time = 0;
  if (!modbus_) return data_->GetBlkValue(value, time, cord_);
  float raw = 0.0f;
  RTStatus s = data_->GetMBValue(raw, time, key_);
  if (!isOk(s)) {
    time = 0;  // a failed point read ages like a failed block read
    return s;
  }
  // Going through int32_t to int16_t keeps the low 16 bits as a signed number, so a raw 65526
  // becomes -10 before the scale is applied.
  value = unscaleFromInt(scale_, static_cast<int16_t>(static_cast<int32_t>(raw)));
  return s;
}

void QVRVBlkImpl::updateMaxAge(SimRtScanBuffer& table) {
  // A constant timeout is read once; a linked one is read at each step because its source may
  // change. Without a timeout value maxAge_ keeps its initial 10 seconds.
  if (maxAgeKnown_ && timeout_.kind() != SimInput::Kind::kLinked) return;
  maxAgeKnown_ = true;
  if (!timeout_.HasValue()) return;
  maxAge_ = unitSecondsClamped(timeout_.Value(table), timeoutUnit_);
}

// failures_ starts at 10, so the first failure is logged and sets it to 0; the next ten only
// count, and the twelfth in a row is logged again. A good read rearms this counter and the notice
// about the default.
void QVRVBlkImpl::notices(bool ok, const RTStatus& status, int32_t age) {
  if (ok) {
    failures_ = kFailureLogEvery;
    defaultNotice_ = true;
  } else {
    const int32_t c = failures_++;
    if (c >= kFailureLogEvery) {
      Log(kLogW1, "%s %s  age:%d", sourceText_, status.text, age);
      failures_ = 0;
    }
  }
  if (age > maxAge_ && defaultNotice_) {
    Log(kLogW1, "%s Set to default Age:%d MaxAge:%d", sourceText_, age, maxAge_);
    defaultNotice_ = false;
  }
}

bool QVRVBlkImpl::Evaluate(SimRtScanBuffer& table) {
  std::lock_guard<std::recursive_mutex> hold(lock_);
  if (!ready_) return false;
  if (modbus_ && !subscribed_) subscribe();
  updateMaxAge(table);
  float value = value_;
  uint64_t time = 0;
  const RTStatus status = fetch(value, time);
  // A pending local value ages from the moment it was set. Otherwise the fetched time counts, and
  // the time 0 of a failure makes the age the whole clock reading, clamped to 32 bits, which
  // normally exceeds maxAge_ and selects the default.
  const uint64_t since = pending_ ? pendingTime_ : time;
  const int32_t age = clampToInt32(std::round(secondsBetween(since, theClock().UtcNow())));
  if (age > maxAge_ && default_.HasValue()) value = default_.Value(table);
  notices(isOk(status), status, age);

  // A repeated stamp means nothing new, so neither value_ nor the table changes. A failure after a
  // good read still passes once, since its time 0 differs from the last stamp; storing that 0 then
  // lets the next good read through even with its old stamp.
  if (time == lastTime_) return false;
  lastTime_ = time;
  if (pending_) {
    if (time > pendingTime_) pending_ = false;
    return false;
  }
  value_ = value;
  // The comparison has to come before publish, which overwrites the table value it looks at.
  const bool changed = nonVolatile_ && self(table) != value;
  publish(table);
  return changed;
}

// ---- write blocks ----

QVWRVblkImpl::QVWRVblkImpl(DeviceDef* device, int32_t index, RTdata* data, const SimRemoteEnd& end)
    : SimBlkImpl(index, device->getBlockAt(index).get(), kMissingValue),
      MsgBase("QVWRVblkImpl", -1),
      data_(data),
      handedOver_(kMissingValue),
      lastWrite_(theClock().UtcNow()) {
  auto* def = static_cast<WRVFncBlkDef*>(device->getBlockAt(index).get());
  const RemotePoint& p = def->target;
  input_ = SimInput(device, def->input);
  scanOn_ = SimInput(device, def->scanOn);
  threshold_ = SimInput(device, def->threshold);
  rate_ = SimInput(device, def->rate);
  rateUnit_ = def->rateUnit;
  scale_ = formatScale(def);
  if (p.kind == 0) {
    ready_ = blockEnd(device, p, &end, cord_);
    formatToBuffer(targetText_, sizeof targetText_, "QV-WRV %s.(%d).(%d)", cord_.commName, cord_.deviceAddress,
                   cord_.blockIndex);
    return;
  }
  formatToBuffer(targetText_, sizeof targetText_, "MB-WRV %s.(%d).(%d)", p.comm, p.deviceAddress, p.reg);
  modbus_ = true;
  key_ = MBPointKey(p.deviceAddress, def->isDigital() ? 5 : 6, p.reg, def->units.format, p.comm);
  subscribe();
  ready_ = true;
}

QVWRVblkImpl::~QVWRVblkImpl() {
  if (modbus_) data_->UnsubscribeMBWrite(this, key_);
}

void QVWRVblkImpl::subscribe() { subscribed_ = isOk(data_->SubscribeMBWrite(this, key_)); }

// Until the write manager reports a nonzero state, value_ and lastWrite_ describe the previous
// confirmed write, so Evaluate measures threshold and period against what arrived, not what was
// handed over. Block writes skip this: write() updates both on success.
void QVWRVblkImpl::confirm(SimRtScanBuffer& table) {
  if (!modbus_ || confirmed_) return;
  float written = 0.0f;
  uint64_t time = 0;
  if (!isOk(data_->GetMBWriteState(written, time, key_)) || written == 0.0f) return;
  confirmed_ = true;
  lastWrite_ = time;
  value_ = handedOver_;
  publish(table);
}

RTStatus QVWRVblkImpl::write(float value) {
  if (!modbus_) {
    RTStatus s = data_->SetBlkValue(value, cord_);
    if (isOk(s)) {
      lastWrite_ = theClock().UtcNow();
      value_ = value;
    }
    return s;
  }
  if (value == handedOver_) return statusSuccess;  // nothing new to send
  handedOver_ = value;
  confirmed_ = false;
  return data_->SetMBValue(static_cast<float>(scaleToInt16(value, scale_)), key_);
}

bool QVWRVblkImpl::Evaluate(SimRtScanBuffer& table) {
  if (!ready_) return false;
  if (modbus_ && !subscribed_) subscribe();
  if (!threshold_.HasValue() || !input_.HasValue() || !scanOn_.HasValue() || !rate_.HasValue()) {
    publish(table);
    return false;
  }
  if (scanOn_.Value(table) == 0.0f) {
    table.SetValue(table.Data(), index_, kMissingValue);
    return false;
  }
  const float value = input_.Value(table);
  const int32_t period = unitSecondsClamped(rate_.Value(table), rateUnit_);
  // The first write skips threshold and period, as there is no earlier value to compare with. A
  // failed write leaves firstWrite_ set, so the next step with scanning on tries again at once.
  if (!firstWrite_) {
    confirm(table);
    const float threshold = threshold_.Value(table);
    // A difference equal to the threshold counts as a move: with value_ at 20 and a threshold of
    // 0.5, an input of 20.4 waits and 20.5 goes on to the period check.
    if (std::fabs(value * 100.0f - value_ * 100.0f) < threshold * 100.0f) return false;
    if (secondsBetween(lastWrite_, theClock().UtcNow()) < static_cast<double>(period)) return false;
  }
  const RTStatus status = write(value);
  if (!isOk(status)) {
    table.SetValue(table.Data(), index_, kMissingValue);
    Log(kLogW1, "%s %s", targetText_, status.text);
    return false;
  }
  firstWrite_ = false;
  publish(table);
  return false;
}

RtSimBlk* newQVRVBlk(DeviceDef* device, int32_t index, RTdata* data, const SimRemoteEnd* end) {
  if (data == nullptr) return nullptr;  // nothing to read through
  // A null end becomes one with found false: Modbus points and ends found by names still work,
  // while another block end never becomes ready.
  return new QVRVBlkImpl(device, index, data, end != nullptr ? *end : SimRemoteEnd());
}

RtSimBlk* newQVWRVblk(DeviceDef* device, int32_t index, RTdata* data, const SimRemoteEnd* end) {
  if (data == nullptr) return nullptr;
  return new QVWRVblkImpl(device, index, data, end != nullptr ? *end : SimRemoteEnd());
}
