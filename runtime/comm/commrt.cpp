/*
 * Supplies the fallback answers for comm operations that a concrete comm does not override: a
 * not-implemented status, an error result, or nothing for subscriptions, with output arguments
 * left untouched.
 */
#include "runtime/commrt.h"

#include "qvtoolslib/mbresult.h"

RTStatus CommRT::PreConfig(int32_t, PreConfigRecord&) { return rtStatusNotImplemented; }

MBResult* CommRTDevice::DoTransaction(int32_t, const uint8_t*, int32_t, bool) {
  return newMBResultError("Not Implemented", 0);
}
void CommRTDevice::SubscribeMBWrite(int32_t, const MBPointKey&) {}
void CommRTDevice::UnsubscribeMBWrite(int32_t) {}
void CommRTDevice::SubscribeMBScan(int32_t, const MBPointKey&) {}
void CommRTDevice::UnsubscribeMBScan(int32_t) {}
RTStatus CommRTDevice::GetMBValue(const MBPointKey&, int32_t&, uint64_t&) { return rtStatusNotImplemented; }
RTStatus CommRTDevice::SetMBValue(const MBPointKey&, int32_t) { return rtStatusNotImplemented; }
RTStatus CommRTDevice::GetMBWriteState(const MBPointKey&, bool&, uint64_t&) { return rtStatusNotImplemented; }

// static_cast checks nothing at run time, so the kind test guards it; null and internal comms both
// give null.
CommRTDevice* asCommRTDevice(CommRT* comm) {
  return comm != nullptr && comm->GetKind() != kCommKindInternal ? static_cast<CommRTDevice*>(comm) : nullptr;
}
