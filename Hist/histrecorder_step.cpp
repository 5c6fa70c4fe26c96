// The recording step: a record per device per interval, the 8-hour window
// and the byte limit over all stores.
#include "Hist/histrecorder_impl.h"
#include "qvtoolslib/clock.h"
#include "qvtoolslib/timeutil.h"

bool HistRecorderRTImpl::Step() {
  if (monitor_->Wait(1000)) {
    monitor_->Signal();
    return false;
  }
  RecordStep();
  return true;
}

int64_t HistRecorderRTImpl::elapsedMs() const { return theClock().MonotonicMs() - watchStartMs_; }

void HistRecorderRTImpl::RecordStep() {
  {
    SyncLockGuard guard(lock_.get());
    if (!recording_.load()) return;
    // Rounded to the nearest second, so that a step a little early still
    // records in this interval rather than a second late.
    if ((elapsedMs() + 500) / 1000 < interval_) return;
    watchStartMs_ = theClock().MonotonicMs();
    record();
    trimToWindow();
    holdSizeLimit();
  }
  // A failed size limit stops recording and withdraws scan requests.
  deliverScanCalls();
}

void HistRecorderRTImpl::record() {
  const auto t = static_cast<HistTime>(theClock().UtcNow());
  char when[kFileTimeLocalSize];
  LogMsg("Recording new data record @ %s\n", formatFileTimeLocal(static_cast<uint64_t>(t), when, sizeof when));
  const uint64_t serial = records_ + 1;
  bool wrote = false;
  for (auto& [key, entry] : devices_) {
    if (!entry->WriteRecord(t)) continue;
    entry->lastRecord = serial;
    wrote = true;
  }
  if (wrote) records_ = serial;
}

// From the earliest record of all stores to the newest one made: the last
// record of the device that recorded last. In time order that is the latest
// record of all; after the clock was set back, records made before it may
// hold later times, and the window still ends at the newest record, so that
// the records made since are not cut for the old ones.
HistTimeSpan HistRecorderRTImpl::storesSpan() const {
  HistTimeSpan span;
  const HistDeviceFile* newest = nullptr;
  for (const auto& [key, entry] : devices_) {
    if (entry->store->IsEmpty()) continue;
    span.Union(entry->store->GetTimeSpan());
    if (newest == nullptr || entry->lastRecord > newest->lastRecord) newest = entry.get();
  }
  if (newest != nullptr) span.end = newest->store->RecordTimeAt(newest->store->LastPosition());
  return span;
}

void HistRecorderRTImpl::trimToWindow() {
  if (devices_.empty()) return;
  const HistTimeSpan span = storesSpan();
  if (span.IsEmpty() || span.LengthSeconds() < kHistWindowSeconds) return;
  trimAllBefore(histAddSeconds(span.end, -kHistWindowSeconds));
}

void HistRecorderRTImpl::trimAllBefore(HistTime t) {
  char when[kFileTimeLocalSize];
  Log(kLogW1, "Trimming History Recording Time to (%s)\n",
      formatFileTimeLocal(static_cast<uint64_t>(t), when, sizeof when));
  for (auto& [key, entry] : devices_) {
    entry->store->TrimBefore(t);
  }
}

int64_t HistRecorderRTImpl::totalSize() const {
  int64_t total = 0;
  for (const auto& [key, entry] : devices_) total += entry->store->GetDataSize();
  return total;
}

void HistRecorderRTImpl::holdSizeLimit() {
  int64_t total = totalSize();
  if (total < kHistByteLimit) return;
  for (;;) {
    // A tenth of the span at a time, oldest first.
    const HistTimeSpan span = storesSpan();
    if (!span.IsEmpty()) trimAllBefore(histAddSeconds(span.start, span.LengthSeconds() / 10));
    const int64_t now = totalSize();
    if (now >= total) {
      failSizeLimit();
      return;
    }
    if (now < kHistByteLimit) return;
    total = now;
  }
}

void HistRecorderRTImpl::failSizeLimit() {
  stopLocked();
  Log(kLogW3, "Failed to trim History Recording, Stopping Recording.\n");
  char summary[256];
  for (const auto& [key, entry] : devices_) {
    Log(kLogW3, "  (%s) %s\n", entry->keyText, entry->Summary(summary, sizeof summary));
  }
}
