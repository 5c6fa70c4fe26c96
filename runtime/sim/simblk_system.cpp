/*
 * Gives a simulated device its system values and its e-mail block. A system block times the gap
 * between steps once per step, then looks up the value for its code through a virtual method that
 * network controllers override. The e-mail block watches a trigger in the scan table; an edge that
 * passes the interval check fills the message with current block values and posts it, and the
 * block's own value counts the answered posts.
 */
#include "runtime/sim/simblk_system.h"

#include "model/blk_misc.h"
#include "model/devicedef.h"
#include "qvtoolslib/appmsg.h"
#include "qvtoolslib/clock.h"
#include "qvtoolslib/textutil.h"

SYSSimBlkImpl::SYSSimBlkImpl(DeviceDef* device, int32_t index, FncBlkDef* def)
    : SimBlkImpl(index, def), code_(static_cast<SYSFncBlkDef*>(def)->item), address_(device->getAddress()),
      avgMs_(-1.0) {}

double SYSSimBlkImpl::measure() {
  const double ms = watch_.ElapsedSec(true) * 1000.0;
  if (ms > maxMs_) maxMs_ = ms;
  // The ordinary list's average starts with the first interval.
  if (avgMs_ == -1.0) avgMs_ = ms;
  // Each new interval weighs as much as all earlier ones together: intervals of 100, 200 and 100
  // ms give averages of 100, 150 and 125.
  avgMs_ = (avgMs_ + ms) / 2.0;
  return ms;
}

bool SYSSimBlkImpl::valueOf(int32_t code, double ms, float& out) {
  switch (code) {
    case 0: out = static_cast<float>(address_); return true;
    case 1: out = static_cast<float>(avgMs_); return true;
    case 2: out = static_cast<float>(maxMs_); return true;
    case 3: out = static_cast<float>(ms / 1000.0); return true;
    case 4: out = 1.0f; return true;
    case 5:
    case 6:
    case 7: out = 0.0f; return true;
    default: return false;
  }
}

bool SYSSimBlkImpl::Evaluate(SimRtScanBuffer& table) {
  // Runs whatever the code is, and just once per step, because reading the watch also restarts it.
  const double ms = measure();
  float v = 0.0f;
  if (valueOf(code_, ms, v)) value_ = v;
  publish(table);
  return false;
}

LinkarSYSSimBlkImpl::LinkarSYSSimBlkImpl(DeviceDef* device, int32_t index, FncBlkDef* def)
    : SYSSimBlkImpl(device, index, def) {
  // Replaces the -1 marker set by the base constructor, so measure() averages the first interval
  // with 0: 100 ms gives 50.
  avgMs_ = 0.0;
}

bool LinkarSYSSimBlkImpl::valueOf(int32_t code, double ms, float& out) {
  switch (code) {
    case 0:
    case 1:
    case 2: return SYSSimBlkImpl::valueOf(code, ms, out);
    case 3: out = static_cast<float>(static_cast<double>(getProcessMemoryUse()) / 1000.0); return true;
    // Unlike the ordinary list, an unknown code gives 0 here instead of leaving the value as it
    // was.
    default: out = 0.0f; return true;
  }
}

EMSimBlkImpl::EMSimBlkImpl(DeviceDef* device, int32_t index, FncBlkDef* def, const char* controllerName)
    : SimBlkImpl(index, def), edge_(static_cast<EMFncBlkDef*>(def)->triggerEdge) {
  auto* d = static_cast<EMFncBlkDef*>(def);
  trigger_ = device->findBlock(d->trigger);
  triggerMode_ = d->triggerEdge;
  to_.assign(d->to, strnlen(d->to, EMFncBlkDef::kAddressSize - 1));
  subject_.assign(d->title, strnlen(d->title, EMFncBlkDef::kAddressSize - 1));
  message_.assign(d->message, strnlen(d->message, EMFncBlkDef::kMessageSize));
  // The definition is the simulator's own copy: names and units do not
  // change while the block lives.
  const int32_t n = device->countBlocks(kAllBlocksMask);
  // Empty slots are skipped in both lists, so entry k of blocks_ belongs to index k of
  // blockIndexes_; send() relies on that pairing.
  for (int32_t i = 0; i < n; ++i) {
    CountedPtr<FncBlkDef> b = device->getBlockAt(i);
    if (b.isEmpty()) continue;
    blockIndexes_.push_back(i);
    blocks_.push_back({b->getName(), 0.0f, b->units.unitsText});
  }
  config_ = readMailConfig();
  from_ = std::string(controllerName != nullptr ? controllerName : "") + "@" + config_.senderDomain;
  client_.reset(newHTTPClient(config_.host.c_str(), config_.port));
}

bool EMSimBlkImpl::Evaluate(SimRtScanBuffer& table) {
  if (trigger_ >= 0) {
    const float x = table.GetValue(table.Data(), trigger_);
    // The edge is consumed here even if the interval check then refuses the message: a refused
    // message is dropped, not sent later.
    if (edge_.Update(x)) {
      theLogger().Log(kAppLogWarning, "EMSimBlkImpl", "EMAIL reset_v:%f  e:%d", static_cast<double>(x), triggerMode_);
      if (mayStartSend()) send(table);
    }
  }
  publish(table);
  return false;
}

bool EMSimBlkImpl::mayStartSend() {
  const int64_t now = theClock().MonotonicMs();
  const int64_t sinceMs = now - lastSendMs_;
  // With an interval of 60 seconds, 59,999 ms is refused and 60,000 ms passes. The cast comes
  // before the multiplication so that a long interval cannot overflow 32 bits.
  if (sentOnce_ && sinceMs < static_cast<int64_t>(config_.intervalSec) * 1000) {
    theLogger().Log(kAppLogWarning, "EMSimBlkImpl",
                    "EMAIL %s: message not sent, the last went %lld s ago (at most one in %d s)", name_,
                    static_cast<long long>(sinceMs / 1000), config_.intervalSec);
    return false;
  }
  // The time is taken before the post, so a failed attempt uses up the interval as well.
  sentOnce_ = true;
  lastSendMs_ = now;
  return true;
}

void EMSimBlkImpl::send(SimRtScanBuffer& table) {
  for (size_t k = 0; k < blockIndexes_.size(); ++k) blocks_[k].value = table.GetValue(table.Data(), blockIndexes_[k]);
  const std::string text = expandMailMessage(message_.c_str(), blocks_);
  const std::string body = mailBody(text.c_str(), subject_.c_str(), to_.c_str(), from_.c_str());
  if (!client_) return;
  const char* err = nullptr;
  char* reply = client_->Post(kMailPostPath, nullptr, body.c_str(), static_cast<int>(body.size()), &err);
  // Any answer counts as sent; a failure leaves the count (the client keeps
  // its error text).
  if (reply == nullptr) return;
  // The reply belongs to the caller and is an array, hence delete[]. The raised count reaches the
  // table through the publish in Evaluate.
  delete[] reply;
  value_ = self(table) + 1.0f;
}

RtSimBlk* newSystemSimBlk(DeviceDef* device, int32_t index, FncBlkDef* def, const char* controllerName) {
  switch (def->blockType()) {
    case BT_SYS:
      if (device->getDevType() == kNetworkControllerDevType) return new LinkarSYSSimBlkImpl(device, index, def);
      return new SYSSimBlkImpl(device, index, def);
    case BT_EM: return new EMSimBlkImpl(device, index, def, controllerName);
    default: return nullptr;
  }
}
