#include "Hist/pointitemdatamgr.h"

#include <algorithm>
#include <array>
#include <memory>
#include <mutex>
#include <vector>

#include "Hist/projectruntime.h"
#include "Hist/readout.h"
#include "model/controllerrt.h"
#include "qvtoolslib/locks.h"
#include "qvtoolslib/threads.h"

namespace {

// The points of one Modbus address: read together through the cord of the
// first of them.
struct DeviceGroup {
  DefCord cord;
  std::vector<int32_t> blocks;   // block index of each point
  std::vector<int32_t> entries;  // its table index, parallel to blocks
};

// Everything the refresh thread uses. The manager hands it over when it
// goes: a read in flight then ends on the thread, which drops the last
// reference and deletes the reader, so the page never waits for a device.
class PointReader : public CThread {
 public:
  PointReader() : refresh_(newEventFlag(false, false)), leave_(newEventFlag(false, true)) {
    for (auto& v : table_) v.store(kMissingValue, std::memory_order_relaxed);
  }
  ~PointReader() override { CThread::Stop(); }

  void start() {
    if (!started_.exchange(true)) CThread::Start("PointItemDataMgr", 0);
  }
  // The manager's last call: nothing of the project or of the caller's is
  // touched after it; the reader goes with the thread's own reference.
  void leave();
  int32_t addPoint(DefCord cord);
  float value(int32_t index) const;
  void setValue(int32_t index, float value);
  void trigger(std::atomic<uint8_t>* done);
  uint32_t readCount() const { return readCount_.load(); }
  std::vector<DeviceRead> lastReads();

 protected:
  bool Step() override;

 private:
  // The group's copy and its runtime, or false when the manager has gone.
  bool nextGroup(size_t i, DeviceGroup& group, RuntimeRef& runtime, bool& more);
  // False when the manager went while the read waited for an earlier page's.
  bool readGroup(size_t i, const DeviceGroup& group, ControllerRT* runtime);
  bool gone();
  void finish();

  CountedPtr<EventFlag> refresh_;  // auto-reset: a trigger during a refresh leaves it set
  CountedPtr<EventFlag> leave_;    // set when the manager has gone
  // Guards the groups, the points and the last answers; never held over a
  // runtime call.
  std::mutex groupsLock_;
  std::vector<DeviceGroup> groups_;
  std::vector<DefCord> points_;
  std::vector<DeviceRead> reads_;  // parallel to groups_
  // Serialises the runtime calls of the thread and of SetValue.
  std::mutex callLock_;
  // Guards left_ and done_; held over every look into the project, so that
  // none starts once the manager has gone.
  std::mutex leaveLock_;
  bool left_ = false;
  std::atomic<uint8_t>* done_ = &ownDone_;
  std::atomic<uint8_t> ownDone_{0};
  std::atomic<int32_t> count_{0};
  std::atomic<uint32_t> readCount_{0};
  std::atomic<bool> started_{false};
  std::array<std::atomic<float>, PointItemDataMgr::kTableSize> table_;
};

void PointReader::leave() {
  {
    std::lock_guard<std::mutex> hold(leaveLock_);
    left_ = true;
    done_ = &ownDone_;
  }
  leave_->Set();
  Release();
}

int32_t PointReader::addPoint(DefCord cord) {
  std::lock_guard<std::mutex> hold(groupsLock_);
  const int32_t index = static_cast<int32_t>(points_.size());
  auto group = std::find_if(groups_.begin(), groups_.end(),
                            [&](const DeviceGroup& g) { return g.cord.deviceAddress == cord.deviceAddress; });
  if (group == groups_.end()) {
    groups_.push_back(DeviceGroup{cord, {}, {}});
    reads_.push_back(DeviceRead{cord, RTStatus{}, false});
    group = groups_.end() - 1;
  }
  group->blocks.push_back(cord.blockIndex);
  group->entries.push_back(index);
  points_.push_back(cord);
  count_.store(index + 1);
  return index;
}

float PointReader::value(int32_t index) const {
  if (index < 0 || index >= count_.load() || index >= PointItemDataMgr::kTableSize) return kMissingValue;
  return table_[static_cast<size_t>(index)].load(std::memory_order_relaxed);
}

void PointReader::setValue(int32_t index, float value) {
  if (index < 0 || index >= count_.load()) return;
  DefCord cord;
  {
    std::lock_guard<std::mutex> hold(groupsLock_);
    cord = points_[static_cast<size_t>(index)];
  }
  RuntimeRef runtime;  // released after the lock
  std::lock_guard<std::mutex> hold(callLock_);
  runtime = projectRuntimeOf(cord);
  if (runtime) runtime->DevSetV(cord, value);  // the next refresh shows what the device took
  if (index < PointItemDataMgr::kTableSize) table_[static_cast<size_t>(index)].store(value, std::memory_order_relaxed);
}

void PointReader::trigger(std::atomic<uint8_t>* done) {
  {
    std::lock_guard<std::mutex> hold(leaveLock_);
    done_ = done != nullptr ? done : &ownDone_;
  }
  refresh_->Set();
}

std::vector<DeviceRead> PointReader::lastReads() {
  std::lock_guard<std::mutex> hold(groupsLock_);
  return reads_;
}

bool PointReader::Step() {
  if (EventFlag::WaitAny({StopEvent(), leave_, refresh_}, false, -1) != 2) {
    finish();
    return false;
  }
  // The group list only grows; each group is copied under its lock.
  for (size_t i = 0;; ++i) {
    DeviceGroup group;
    RuntimeRef runtime;
    bool more = true;
    if (!nextGroup(i, group, runtime, more)) {  // the page has gone: no more devices
      finish();
      return false;
    }
    if (!more) break;
    if (runtime && !readGroup(i, group, runtime.get())) {
      finish();
      return false;
    }
  }
  finish();
  return true;
}

bool PointReader::nextGroup(size_t i, DeviceGroup& group, RuntimeRef& runtime, bool& more) {
  {
    std::lock_guard<std::mutex> hold(groupsLock_);
    more = i < groups_.size();
    if (more) group = groups_[i];
  }
  if (EventFlag::Wait(StopEvent(), 0) == 0) return false;
  std::lock_guard<std::mutex> hold(leaveLock_);
  if (left_) return false;
  if (more) runtime = projectRuntimeOf(group.cord);
  return true;
}

bool PointReader::gone() {
  if (EventFlag::Wait(StopEvent(), 0) == 0) return true;
  std::lock_guard<std::mutex> hold(leaveLock_);
  return left_;
}

bool PointReader::readGroup(size_t i, const DeviceGroup& group, ControllerRT* runtime) {
  std::vector<float> values(group.blocks.size(), kMissingValue);
  int32_t count = 0;
  RTStatus status;
  {
    // No read while an earlier page's is still out on the controller: the
    // readers of pages left behind give up here instead of queueing there.
    std::unique_ptr<ReadOut> out = ReadOut::Take(runtime, ReadKind::PageValues, [this] { return gone(); });
    if (!out) return false;
    std::lock_guard<std::mutex> hold(callLock_);
    status = runtime->DevGetBulkV(group.cord, group.blocks, count, values);
  }
  const bool offline = !status.IsOk() && runtime->IsOffline();
  // A read that stopped at a failing block fails the whole group.
  const size_t read = std::min({static_cast<size_t>(std::max(count, 0)), values.size(), group.blocks.size()});
  const size_t n = status.IsOk() ? read : group.entries.size();
  for (size_t j = 0; j < n; ++j) {
    const int32_t entry = group.entries[j];
    if (entry < PointItemDataMgr::kTableSize)
      table_[static_cast<size_t>(entry)].store(status.IsOk() ? values[j] : kMissingValue, std::memory_order_relaxed);
  }
  {
    std::lock_guard<std::mutex> hold(groupsLock_);
    reads_[i] = DeviceRead{group.cord, status, offline};
  }
  readCount_.fetch_add(1);
  return true;
}

void PointReader::finish() {
  std::lock_guard<std::mutex> hold(leaveLock_);
  done_->store(1);
}

class PointItemDataMgrImpl : public PointItemDataMgr {
 public:
  PointItemDataMgrImpl() : reader_(new PointReader) {}
  ~PointItemDataMgrImpl() override { reader_->leave(); }
  PointItemDataMgrImpl(const PointItemDataMgrImpl&) = delete;
  PointItemDataMgrImpl& operator=(const PointItemDataMgrImpl&) = delete;

  void Start() override { reader_->start(); }
  int32_t AddPoint(DefCord cord) override { return reader_->addPoint(cord); }
  float GetValue(int32_t index) override { return reader_->value(index); }
  void SetValue(int32_t index, float value) override { reader_->setValue(index, value); }
  void Trigger(std::atomic<uint8_t>* done) override { reader_->trigger(done); }
  uint32_t ReadCount() override { return reader_->readCount(); }
  std::vector<DeviceRead> LastReads() override { return reader_->lastReads(); }

 private:
  PointReader* reader_;  // released by leave
};

}  // namespace

PointItemDataMgr* createPointItemDataMgr() { return new PointItemDataMgrImpl(); }
