#include "editor/iodevprogreader.h"

#include <atomic>

#include "editor/proqvcontents.h"
#include "qvtoolslib/logrecord.h"

namespace {

// Every block kind, whatever its marks.
constexpr int32_t kAllKinds = kProqvLogic | kProqvInput | kProqvOutput;

}  // namespace

// Everything the thread uses; the pane hands it over when it goes, and the
// thread's own reference deletes it once a read in flight has ended.
class IODEVProgReader::Thread : public CThread {
 public:
  Thread(IODEVProgReaderParent* parent, MsgBase* log)
      : parent_(parent), log_(log), lock_(newSmpLock()), refresh_(newEventFlag(false, true)) {}
  ~Thread() override { CThread::Stop(); }

  SmpLock* lock() const { return lock_.get(); }
  void setSource(ProqvContents* contents, const RuntimeRef& runtime, const DefCord& cord);
  void requestRefresh();
  // The pane's last call: from here on nothing of the pane is touched.
  void leave();
  void pollLiveValues();

 protected:
  bool Step() override;

 private:
  // Under the lock.
  void takeIndexList();
  // Under the lock, after the runtime calls: warnings, tables and reports.
  void store(const DefCord& cord, std::vector<int32_t> indices, std::vector<float>& values,
             std::vector<uint8_t>& states, const RTStatus& status, const char* what);

  std::atomic<bool> stop_{false};
  // Guarded by lock_; null once the pane has gone.
  IODEVProgReaderParent* parent_;
  MsgBase* log_;
  std::unique_ptr<SmpLock> lock_;
  CountedPtr<EventFlag> refresh_;
  // Guarded by lock_.
  ProqvContents* contents_ = nullptr;
  RuntimeRef runtime_;
  DefCord cord_;
  std::vector<int32_t> indices_;
};

void IODEVProgReader::Thread::setSource(ProqvContents* contents, const RuntimeRef& runtime, const DefCord& cord) {
  SyncLockGuard guard(lock_.get());
  contents_ = contents;
  runtime_ = runtime;
  cord_ = cord;
  takeIndexList();
}

void IODEVProgReader::Thread::takeIndexList() {
  if (contents_ != nullptr) {
    indices_ = contents_->ListBlocks(kAllKinds, 0);
  } else {
    indices_.clear();
  }
}

void IODEVProgReader::Thread::requestRefresh() {
  {
    // The block list changes on this thread only, so the list is taken
    // here rather than by the reader.
    SyncLockGuard guard(lock_.get());
    takeIndexList();
  }
  refresh_->Set();
}

void IODEVProgReader::Thread::leave() {
  RuntimeRef runtime;  // released after the lock
  {
    SyncLockGuard guard(lock_.get());
    contents_ = nullptr;
    parent_ = nullptr;
    log_ = nullptr;
    runtime = runtime_;
    runtime_.reset();
  }
  stop_.store(true);
  refresh_->Set();
  Release();
}

bool IODEVProgReader::Thread::Step() {
  EventFlag::Wait(refresh_.get(), -1);
  if (stop_.load()) return false;
  // Cleared before the read, so that a request made while the read is
  // being handed over is not lost.
  refresh_->Reset();
  pollLiveValues();
  return !stop_.load();
}

void IODEVProgReader::Thread::pollLiveValues() {
  std::vector<float> values(kLiveTableSize, kMissingValue);
  std::vector<uint8_t> states(kLiveTableSize, 0);
  std::vector<int32_t> indices;
  DefCord cord;
  RuntimeRef runtime;  // declared before the guards: released after the lock
  {
    SyncLockGuard guard(lock_.get());
    if (contents_ == nullptr) return;
    indices = indices_;
    cord = cord_;
    runtime = runtime_;
  }
  RTStatus status;
  status.SetOk();
  const char* what = "DevGetBulkV";
  if (runtime) {
    int32_t count = 0;
    status = runtime->DevGetBulkV(cord, indices, count, values);
    if (status.IsOk()) {
      status = runtime->DevGetBlukAutoManV(cord, count, states);
      what = "DevGetBlukAutoManV";
    }
  }
  SyncLockGuard guard(lock_.get());
  store(cord, std::move(indices), values, states, status, what);
}

void IODEVProgReader::Thread::store(const DefCord& cord, std::vector<int32_t> indices, std::vector<float>& values,
                                    std::vector<uint8_t>& states, const RTStatus& status, const char* what) {
  if (!status.IsOk() && log_ != nullptr) log_->Log(kLogW1, "%s Error(%.*s)", what, RTStatus::kTextSize, status.text);
  if (contents_ == nullptr) return;  // no device any more, or the pane has gone
  // A runtime may hand back shorter tables; the store reads 512 entries.
  if (values.size() < static_cast<size_t>(kLiveTableSize)) values.resize(kLiveTableSize, kMissingValue);
  if (states.size() < static_cast<size_t>(kLiveTableSize)) states.resize(kLiveTableSize, 0);
  if (!cord_.equals(cord) || cord_.level != cord.level) {
    // Another device was chosen during the read: its values are missing
    // for this round.
    indices = indices_;
    values.assign(kLiveTableSize, kMissingValue);
    states.assign(kLiveTableSize, 0);
  }
  const auto n = static_cast<int32_t>(indices.size());
  contents_->SetValues(n, values.data(), indices);
  contents_->SetAutoManualStates(n, states.data());
  // Reported under the lock, so that the pane cannot go in between.
  if (!status.IsOk() && status.code != kRtBusy) parent_->LiveReadFailed();
  parent_->LiveValuesStored();
}

IODEVProgReader::IODEVProgReader(IODEVProgReaderParent* parent, MsgBase* log) : thread_(new Thread(parent, log)) {}

IODEVProgReader::~IODEVProgReader() { Shutdown(); }

SmpLock* IODEVProgReader::Lock() const { return thread_ != nullptr ? thread_->lock() : nullptr; }

void IODEVProgReader::SetSource(ProqvContents* contents, const RuntimeRef& runtime, const DefCord& cord) {
  if (thread_ != nullptr) thread_->setSource(contents, runtime, cord);
}

void IODEVProgReader::RequestRefresh() {
  if (thread_ != nullptr) thread_->requestRefresh();
}

bool IODEVProgReader::Start(const char* name, int periodMs) {
  return thread_ != nullptr && thread_->Start(name, periodMs);
}

bool IODEVProgReader::IsRunning() const { return thread_ != nullptr && thread_->IsRunning(); }

void IODEVProgReader::Shutdown() {
  if (thread_ == nullptr) return;
  thread_->leave();
  thread_ = nullptr;
}

void IODEVProgReader::pollLiveValues() {
  if (thread_ != nullptr) thread_->pollLiveValues();
}
