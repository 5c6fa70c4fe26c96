#include "editor/iodevprogreader.h"

#include "editor/proqvcontents.h"
#include "qvtoolslib/logrecord.h"

namespace {

// Every block kind, whatever its marks.
constexpr int32_t kAllKinds = kProqvLogic | kProqvInput | kProqvOutput;

}  // namespace

IODEVProgReader::IODEVProgReader(IODEVProgReaderParent* parent, MsgBase* log)
    : parent_(parent), log_(log), lock_(newSmpLock()), refresh_(newEventFlag(false, true)) {}

IODEVProgReader::~IODEVProgReader() { Shutdown(); }

void IODEVProgReader::SetSource(ProqvContents* contents, const RuntimeRef& runtime, const DefCord& cord) {
  SyncLockGuard guard(lock_.get());
  contents_ = contents;
  runtime_ = runtime;
  cord_ = cord;
  takeIndexList();
}

void IODEVProgReader::takeIndexList() {
  if (contents_ != nullptr) {
    indices_ = contents_->ListBlocks(kAllKinds, 0);
  } else {
    indices_.clear();
  }
}

void IODEVProgReader::RequestRefresh() {
  {
    // The block list changes on this thread only, so the list is taken
    // here rather than by the reader.
    SyncLockGuard guard(lock_.get());
    takeIndexList();
  }
  refresh_->Set();
}

void IODEVProgReader::Shutdown() {
  stop_.store(true);
  refresh_->Set();
  Stop();
}

bool IODEVProgReader::Step() {
  EventFlag::Wait(refresh_.get(), -1);
  if (stop_.load()) return false;
  // Cleared before the read, so that a request made while the read is
  // being handed over is not lost.
  refresh_->Reset();
  pollLiveValues();
  return !stop_.load();
}

void IODEVProgReader::pollLiveValues() {
  std::vector<float> values(kLiveTableSize, kMissingValue);
  std::vector<uint8_t> states(kLiveTableSize, 0);
  std::vector<int32_t> indices;
  DefCord cord;
  RuntimeRef runtime;
  {
    SyncLockGuard guard(lock_.get());
    if (contents_ == nullptr) return;
    indices = indices_;
    cord = cord_;
    runtime = runtime_;
  }
  bool failed = false;
  if (runtime) {
    int32_t count = 0;
    RTStatus st = runtime->DevGetBulkV(cord, indices, count, values);
    const char* what = "DevGetBulkV";
    if (st.IsOk()) {
      st = runtime->DevGetBlukAutoManV(cord, count, states);
      what = "DevGetBlukAutoManV";
    }
    if (!st.IsOk()) {
      log_->Log(kLogW1, "%s Error(%.*s)", what, RTStatus::kTextSize, st.text);
      failed = st.code != kRtBusy;
    }
  }
  // A runtime may hand back shorter tables; the store reads 512 entries.
  if (values.size() < static_cast<size_t>(kLiveTableSize)) values.resize(kLiveTableSize, kMissingValue);
  if (states.size() < static_cast<size_t>(kLiveTableSize)) states.resize(kLiveTableSize, 0);
  {
    SyncLockGuard guard(lock_.get());
    if (contents_ == nullptr) return;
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
  }
  if (failed) parent_->LiveReadFailed();
  parent_->LiveValuesStored();
}
