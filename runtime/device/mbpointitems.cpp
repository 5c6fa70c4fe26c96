/*
 * Holds what a Modbus point and one visit to it have in common, whatever the request is. A visit
 * takes a copy of the item's key, name and hold-off state, so a transaction can run without the
 * item. Settle then writes the outcome to both, and mbPointStepEnd turns it into a log line and
 * the step's result.
 */
#include "runtime/mbpointitems.h"

#include <cstring>

#include "qvtoolslib/msgmgr.h"
#include "qvtoolslib/timeutil.h"

MBPointKey::MBPointKey(int32_t address, int32_t function, int32_t r, int32_t fmt, const char* comm)
    : deviceAddress(address), functionCode(function), reg(r), format(fmt) {
  copyString(commName, comm != nullptr ? comm : "", kTextSize);
}

MBPointKey::MBPointKey(const MBSourceRec& s) : MBPointKey(s.address, s.function, s.reg, s.format, s.commName) {}

// strcmp compares unsigned bytes, so case counts.
bool MBPointKey::SamePoint(const MBPointKey& o) const {
  // The format is left out, so two keys that differ only in format are one point.
  return deviceAddress == o.deviceAddress && functionCode == o.functionCode && reg == o.reg &&
         std::strcmp(commName, o.commName) == 0;
}

MBPointItem::MBPointItem(const MBPointKey& k, uint64_t now)
    : key(k), createTime(now), holdOffStart(fileTimeSubSecs(now, kMBHoldOffStartSeconds)) {
  formatToBuffer(name, sizeof name, "Func(%d)Dev(%d)Reg(%d)", key.functionCode, key.deviceAddress, key.reg);
}

bool MBPointItem::HeldOff(uint64_t now) const { return fileTimeDiffSeconds(holdOffStart, now) < kMBHoldOffSeconds; }

int32_t MBPointItem::CountFailure(const char* text) {
  format1K(errorText, "%s", text);
  const int32_t c = errorCount;
  errorCount = c + 1;
  // After a report the count restarts at 0, so the next kMBErrorCountReset failures stay silent
  // and the one after them is reported.
  if (c < kMBErrorCountReset) return kMBPointSilent;
  errorCount = 0;
  return kMBPointReported;
}

void MBPointVisit::Take(const MBPointItem& item, uint64_t now) {
  key = item.key;
  copyString(name, item.name, sizeof name);
  heldOff = item.HeldOff(now);
}

bool MBPointVisit::AnswerHeldOff() {
  if (!heldOff) return false;
  status = kMBPointSilent;
  format1K(text, "%s", kMBHoldOffText);
  return true;
}

void MBPointVisit::TimedOut(const char* why) {
  status = kMBPointTimeOut;
  format1K(text, "%s", why != nullptr ? why : "");
}

void MBPointVisit::Settle(MBPointItem& item, bool good, const char* failureText) {
  if (!good) {
    status = item.CountFailure(failureText);
    format1K(text, "%s", item.errorText);
    return;
  }
  // Set to the limit, not to 0, so that the first failure after a good read is reported at once.
  item.errorCount = kMBErrorCountReset;
  status = kMBPointOk;
  format1K(text, "Success");
}

// True only after a visit that didn't time out.
bool mbPointStepEnd(MsgBase& log, const MBPointLogTexts& texts, MBPointNext next, int32_t count,
                    const MBPointVisit& visit) {
  if (next == MBPointNext::Nothing) return false;
  if (next == MBPointNext::PassEnded) {
    log.Log(kLogMsg, texts.complete, count);
    return false;
  }
  if (visit.status == kMBPointTimeOut) {
    log.Log(kLogW1, texts.timeOut, visit.name, visit.text);
    return false;
  }
  if (visit.status == kMBPointReported) log.Log(kLogW1, texts.failure, visit.name, visit.text);
  return true;
}

int32_t mbOwnerId(const void* owner) {
  const auto v = reinterpret_cast<uintptr_t>(owner);
  // Folds the upper half of the pointer onto the lower: 0x0000000100000010 gives 0x00000011.
  return static_cast<int32_t>(v ^ (v >> 32));
}
