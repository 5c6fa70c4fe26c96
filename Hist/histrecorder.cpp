/*
 * Gathers the samples of each device into running sums, minima and maxima, from which the
 * recording step makes one record per interval, and answers history queries from the resulting
 * stores. One lock guards the device map, the accumulators and the queue of scan calls. Methods
 * that want a runtime to start or stop scanning only queue the call under that lock, then deliver
 * it once the lock is released. A sample counts only while recording is on and its device is
 * registered.
 */
#include <cfloat>
#include <new>
#include <utility>

#include "Hist/histblob.h"
#include "Hist/histrecorder_impl.h"
#include "Hist/histviews.h"
#include "qvtoolslib/clock.h"
#include "qvtoolslib/textutil.h"

CountedPtr<HistRecorderRT> g_histRecorder;

void createHistRecorder() { g_histRecorder.reset(new HistRecorderRTImpl(true)); }

HistDeviceFile::HistDeviceFile(const CountedPtr<HistScanRequests>& r, const HistDeviceKey& key,
                               const NameList& names)
    : runtime(r), points(names.Count()), sums(static_cast<size_t>(names.Count())),
      store(createHistDataRAM(key, names)) {
  key.Text(keyText, sizeof keyText);
  ResetAccumulator();
}

void HistDeviceFile::ResetAccumulator() {
  samples = 0;
  // The extremes start reversed so that the first sample replaces both; average holds the plain
  // sum until WriteRecord divides it.
  for (HistPointValue& v : sums) v = HistPointValue{0.0f, FLT_MAX, -FLT_MAX};
}

void HistDeviceFile::AddSample(const float* values) {
  for (int32_t i = 0; i < points; ++i) {
    HistPointValue& v = sums[static_cast<size_t>(i)];
    v.average += values[i];
    if (values[i] < v.minimum) v.minimum = values[i];
    if (values[i] > v.maximum) v.maximum = values[i];
  }
  ++samples;
}

// Samples 2, 4 and 9 give the sum 15 and so a record with average 5, minimum 2 and maximum 9.
// Without samples nothing is written, which also keeps the division from a zero count.
bool HistDeviceFile::WriteRecord(HistTime t) {
  if (samples == 0) return false;
  for (HistPointValue& v : sums) v.average /= static_cast<float>(samples);
  store->AddRecord(t, sums.data());
  ResetAccumulator();
  return true;
}

const char* HistDeviceFile::Summary(char* buf, int32_t size) const {
  formatToBuffer(buf, size, "Segments=%d Records=%d\n", store->GetSegmentCount(), store->GetTotalRecordCount());
  return buf;
}

HistRecorderRTImpl::HistRecorderRTImpl(bool startThread)
    : MsgBase("HistRecorder", -1), lock_(newSmpLock()), monitor_(newSyncMonitor()) {
  watchStartMs_ = theClock().MonotonicMs();
  // The step paces itself on the stop request.
  if (startThread) threaded_ = CThread::Start("HistRecorderRTImpl", 0);
}

HistRecorderRTImpl::~HistRecorderRTImpl() {
  // Comes first because it still writes a last record and withdraws the scan requests, which needs
  // the devices and the lock.
  Stop();
  if (threaded_ && IsRunning()) {
    monitor_->SignalOther();
    if (!monitor_->WaitOther(5000)) Log(kLogW3, "Timed out waiting to stop recorder thread.");
  }
  // No step may run while the members go.
  CThread::Stop();
}

HistDeviceFile* HistRecorderRTImpl::find(const HistDeviceKey& key) {
  auto it = devices_.find(key);
  return it == devices_.end() ? nullptr : it->second.get();
}

void HistRecorderRTImpl::AddDevice(const CountedPtr<HistScanRequests>& runtime, const HistDeviceKey& key,
                                   const NameList& pointNames) {
  // Released after the lock: the last holder of a runtime may call back.
  CountedPtr<HistDeviceFile> replaced;
  {
    SyncLockGuard guard(lock_.get());
    CountedPtr<HistDeviceFile> entry(new HistDeviceFile(runtime, key, pointNames));
    CountedPtr<HistDeviceFile>& slot = devices_[key];
    replaced = std::move(slot);
    slot = entry;
    if (!passive_.load() && runtime) queueScanCall(entry, true);
    LogMsg("Added Dev File(%s) %d points\n", entry->keyText, entry->points);
  }
  deliverScanCalls();
}

void HistRecorderRTImpl::RemoveDevice(const HistDeviceKey& key) {
  CountedPtr<HistDeviceFile> gone;
  {
    SyncLockGuard guard(lock_.get());
    auto it = devices_.find(key);
    if (it == devices_.end()) return;
    char summary[256];
    LogMsg("Removing Dev File(%s) %s\n", it->second->keyText, it->second->Summary(summary, sizeof summary));
    // The queued call shares ownership of the entry, so the owner address and its runtime outlive
    // the erase below until the request is withdrawn.
    if (!passive_.load() && it->second->runtime) queueScanCall(it->second, false);
    gone = std::move(it->second);
    devices_.erase(it);
  }
  deliverScanCalls();
}

void HistRecorderRTImpl::AddData(const HistDeviceKey& key, const float* values) {
  SyncLockGuard guard(lock_.get());
  if (!recording_.load()) return;
  HistDeviceFile* entry = find(key);
  if (entry == nullptr) return;
  LogMsg("Adding Data to File(%s)\n", entry->keyText);
  // The first sample after a gap, or after a start, begins a new segment. Samples left from before
  // the gap that no record has taken yet are dropped, so that no record mixes both sides.
  if (!entry->open) {
    entry->ResetAccumulator();
    entry->store->CloseSegment();
    entry->open = true;
  }
  entry->AddSample(values);
}

void HistRecorderRTImpl::CloseDevice(const HistDeviceKey& key) {
  SyncLockGuard guard(lock_.get());
  HistDeviceFile* entry = find(key);
  if (entry == nullptr) return;
  LogMsg("Closing Data File(%s)\n", entry->keyText);
  // Only marks the gap; the store's segment is closed by the next AddData, and samples already
  // gathered can still go into the next record.
  entry->open = false;
}

void HistRecorderRTImpl::Start(int32_t intervalSeconds, bool passive) {
  passive_.store(passive);
  if (recording_.load()) return;
  LogMsg("Starting History Recorder\n");
  {
    SyncLockGuard guard(lock_.get());
    // Two callers may both have seen recording off.
    if (recording_.load()) return;
    interval_ = intervalSeconds;
    if (!passive) {
      for (auto& [key, entry] : devices_) {
        // A device added before the start may have asked already; the runtime does not add the
        // same owner twice.
        if (entry->runtime) queueScanCall(entry, true);
      }
    }
    // Restarts the interval, so the first record comes a full interval after the start.
    watchStartMs_ = theClock().MonotonicMs();
    recording_.store(true);
  }
  deliverScanCalls();
}

void HistRecorderRTImpl::Stop() {
  if (!recording_.load()) return;
  {
    SyncLockGuard guard(lock_.get());
    stopLocked();
  }
  deliverScanCalls();
}

// The caller holds the lock and must call deliverScanCalls after releasing it, or the withdrawals
// queued here stay waiting.
void HistRecorderRTImpl::stopLocked() {
  // Another caller may have stopped meanwhile.
  if (!recording_.load()) return;
  LogMsg("Stopping History Recorder\n");
  for (auto& [key, entry] : devices_) entry->open = false;
  // Writes the samples of the unfinished interval, which the next start would otherwise discard.
  record();
  if (!passive_.load()) {
    for (auto& [key, entry] : devices_) {
      if (entry->runtime) queueScanCall(entry, false);
    }
  }
  recording_.store(false);
}

Blob* HistRecorderRTImpl::GetHistData(const HistDeviceKey& key, const HistTimeSpan& window, int32_t dt,
                                      const NameList& pointNames) {
  SyncLockGuard guard(lock_.get());
  HistDeviceFile* entry = find(key);
  if (entry == nullptr) {
    char text[256];
    key.Text(text, sizeof text);
    Log(kLogW3, "Requested History Device(%s) not found\n", text);
    Log(kLogW1, "GetHistData Requested Device(%s) does not exisis\n", text);
    return writeHistDataBlob(EmptyHistData());
  }
  const HistFile* store = entry->store.get();
  const NameList& names = store->GetPointNames();
  std::vector<int32_t> wanted;
  for (int32_t i = 0; i < pointNames.Count(); ++i) {
    // Unknown names are skipped and the caller's order is kept: with A, B, C in the store, a
    // request for c, X, a gives the positions 2, 0.
    const int32_t at = names.IndexOf(pointNames.Get(i));
    if (at >= 0) wanted.push_back(at);
  }
  int32_t segments = 0;
  int32_t records = 0;
  // The query also updates the entry's kept steps, so even readers need the lock for its whole
  // length.
  Blob* blob = entry->steps.Query(*store, window, dt, wanted, &segments, &records);
  LogMsg("GetHistData Device(%s) (%dSeg %dRec) -> (%dSeg %dRec)\n", entry->keyText, store->GetSegmentCount(),
         store->GetTotalRecordCount(), segments, records);
  // A history too large for one blob answers as none does.
  return blob != nullptr ? blob : writeHistDataBlob(EmptyHistData());
}

void HistRecorderRTImpl::queueScanCall(const CountedPtr<HistDeviceFile>& entry, bool add) {
  scanCalls_.push_back(ScanCall{entry, add});
}

void HistRecorderRTImpl::deliverScanCalls() {
  lock_->Lock();
  // Also ends a nested call when a runtime calls back into the recorder from the loop below; the
  // outer loop then makes whatever was queued.
  if (delivering_) {
    lock_->Unlock();
    return;
  }
  delivering_ = true;
  while (!scanCalls_.empty()) {
    // Taken off the queue before unlocking, since other threads may append meanwhile.
    ScanCall call = scanCalls_.front();
    scanCalls_.pop_front();
    lock_->Unlock();
    // The runtime may call back (CloseDevice) or take its own locks, under
    // which its scanner calls us: none of ours is held here.
    HistScanRequests* runtime = call.owner->runtime.get();
    if (call.add) {
      runtime->AddScanRequest(call.owner.get(), 0);
    } else {
      runtime->RemoveScanRequest(call.owner.get());
    }
    // Lets go of the entry while the lock is free: this may be its last holder, and releasing the
    // runtime may call back.
    call = ScanCall{};
    lock_->Lock();
  }
  // Cleared under the same hold of the lock that found the queue empty, so a call queued later is
  // delivered by its own thread and none is left behind.
  delivering_ = false;
  lock_->Unlock();
}
