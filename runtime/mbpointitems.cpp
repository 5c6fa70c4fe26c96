/*
 * Builds the key and item of a Modbus point, and works out from the item's time stamp and failure
 * count whether its device is left alone and whether a failure is reported.
 */
#include "runtime/mbpointitems.h"

#include <cstring>

#include "qvtoolslib/timeutil.h"

MBPointKey::MBPointKey(int32_t address, int32_t function, int32_t r, int32_t fmt, const char* comm)
    : deviceAddress(address), functionCode(function), reg(r), format(fmt) {
  copyString(commName, comm != nullptr ? comm : "", kTextSize);
}

MBPointKey::MBPointKey(const MBSourceRec& s) : MBPointKey(s.address, s.function, s.reg, s.format, s.commName) {}

// strcmp compares unsigned bytes, so case counts.
bool MBPointKey::SamePoint(const MBPointKey& o) const {
  // The format is left out, so subscribers that differ only in it share one item.
  return deviceAddress == o.deviceAddress && functionCode == o.functionCode && reg == o.reg &&
         std::strcmp(commName, o.commName) == 0;
}

// The start lies 10000 s back, beyond the 60 s hold-off, so a new item can be visited at once.
MBPointItem::MBPointItem(const MBPointKey& k, uint64_t now)
    : key(k), createTime(now), holdOffStart(fileTimeSubSecs(now, kMBHoldOffStartSeconds)) {
  formatToBuffer(name, sizeof name, "Func(%d)Dev(%d)Reg(%d)", key.functionCode, key.deviceAddress, key.reg);
}

bool MBPointItem::HeldOff(uint64_t now) const { return fileTimeDiffSeconds(holdOffStart, now) < kMBHoldOffSeconds; }

int32_t MBPointItem::CountFailure(const char* text) {
  format1K(errorText, "%s", text);
  const int32_t c = errorCount;
  errorCount = c + 1;
  // From 10 the first failure is reported and the count restarts; the next ten see 0 to 9 and stay
  // silent.
  if (c < kMBErrorCountReset) return kMBPointSilent;
  errorCount = 0;
  return kMBPointReported;
}
