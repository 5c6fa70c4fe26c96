#include "Hist/pointitemdatamgr.h"

#include <algorithm>
#include <array>
#include <mutex>
#include <vector>

#include "Hist/projectruntime.h"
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

class PointItemDataMgrImpl : public PointItemDataMgr, public CThread {
 public:
  PointItemDataMgrImpl() : refresh_(newEventFlag(false, false)) {
    for (auto& v : table_) v.store(kMissingValue, std::memory_order_relaxed);
  }
  ~PointItemDataMgrImpl() override {
    // No refresh may run while the members go.
    CThread::Stop();
  }

  void Start() override {
    if (started_.exchange(true)) return;
    CThread::Start("PointItemDataMgr", 0);
  }
  int32_t AddPoint(DefCord cord) override;
  float GetValue(int32_t index) override;
  void SetValue(int32_t index, float value) override;
  void Trigger(std::atomic<uint8_t>* done) override {
    done_.store(done != nullptr ? done : &ownDone_);
    refresh_->Set();
  }

 protected:
  bool Step() override;

 private:
  void refreshGroup(size_t i);
  void finish() { done_.load()->store(1); }

  CountedPtr<EventFlag> refresh_;  // auto-reset: a trigger during a refresh leaves it set
  // Guards the groups and points; held while one group is read or a value set.
  std::mutex lock_;
  std::vector<DeviceGroup> groups_;
  std::vector<DefCord> points_;
  std::atomic<int32_t> count_{0};
  std::atomic<bool> started_{false};
  std::array<std::atomic<float>, kTableSize> table_;
  std::atomic<uint8_t> ownDone_{0};
  std::atomic<std::atomic<uint8_t>*> done_{&ownDone_};
};

int32_t PointItemDataMgrImpl::AddPoint(DefCord cord) {
  std::lock_guard<std::mutex> hold(lock_);
  const int32_t index = static_cast<int32_t>(points_.size());
  auto group = std::find_if(groups_.begin(), groups_.end(),
                            [&](const DeviceGroup& g) { return g.cord.deviceAddress == cord.deviceAddress; });
  if (group == groups_.end()) {
    groups_.push_back(DeviceGroup{cord, {}, {}});
    group = groups_.end() - 1;
  }
  group->blocks.push_back(cord.blockIndex);
  group->entries.push_back(index);
  points_.push_back(cord);
  count_.store(index + 1);
  return index;
}

float PointItemDataMgrImpl::GetValue(int32_t index) {
  if (index < 0 || index >= count_.load() || index >= kTableSize) return kMissingValue;
  return table_[static_cast<size_t>(index)].load(std::memory_order_relaxed);
}

void PointItemDataMgrImpl::SetValue(int32_t index, float value) {
  if (index < 0 || index >= count_.load()) return;
  RuntimeRef runtime;  // released after the lock
  std::lock_guard<std::mutex> hold(lock_);
  const DefCord cord = points_[static_cast<size_t>(index)];
  runtime = projectRuntimeOf(cord);
  if (runtime) runtime->DevSetV(cord, value);  // the next refresh shows what the device took
  if (index < kTableSize) table_[static_cast<size_t>(index)].store(value, std::memory_order_relaxed);
}

bool PointItemDataMgrImpl::Step() {
  if (EventFlag::WaitAny({StopEvent(), refresh_}, false, -1) != 1) {
    finish();
    return false;
  }
  // The group list only grows; each group is looked at under the lock.
  for (size_t i = 0;; ++i) {
    {
      std::lock_guard<std::mutex> hold(lock_);
      if (i >= groups_.size()) break;
    }
    if (EventFlag::Wait(StopEvent(), 0) == 0) break;  // the page is closing: no more devices
    refreshGroup(i);
  }
  finish();
  return true;
}

void PointItemDataMgrImpl::refreshGroup(size_t i) {
  RuntimeRef runtime;  // released after the lock
  std::lock_guard<std::mutex> hold(lock_);
  const DeviceGroup& group = groups_[i];
  runtime = projectRuntimeOf(group.cord);
  if (!runtime) return;
  const std::vector<int32_t> blocks = group.blocks;
  std::vector<float> values(blocks.size(), kMissingValue);
  int32_t count = 0;
  const RTStatus status = runtime->DevGetBulkV(group.cord, blocks, count, values);
  // A read that stopped at a failing block fails the whole group.
  const size_t n = status.IsOk() ? std::min({static_cast<size_t>(std::max(count, 0)), values.size(), blocks.size()})
                                 : group.entries.size();
  for (size_t j = 0; j < n; ++j) {
    const int32_t entry = group.entries[j];
    if (entry < kTableSize)
      table_[static_cast<size_t>(entry)].store(status.IsOk() ? values[j] : kMissingValue, std::memory_order_relaxed);
  }
}

}  // namespace

PointItemDataMgr* createPointItemDataMgr() { return new PointItemDataMgrImpl(); }
