#include "qvISP/asyncflasher.h"

#include <atomic>

#include "model/asyncprogress.h"
#include "qvtoolslib/countedptr.h"
#include "qvtoolslib/locks.h"
#include "qvtoolslib/textutil.h"
#include "qvtoolslib/threads.h"
#include "runtime/devisp.h"
#include "runtime/flashexchange.h"
#include "runtime/hexfile.h"

namespace {

class AsyncFlasherImpl : public AsyncFlasher, public CThread {
 public:
  AsyncFlasherImpl(DevISPintf* isp, HexFileReader* reader, int32_t retryWaitMs)
      : isp_(isp), reader_(reader), pages_(reader != nullptr ? reader->GetPageCount() : 0),
        stop_(newEventFlag(false, true)), ended_(newEventFlag(false, true)),
        // A stop request cuts the pause before a retry short.
        attempts_(FlashPolicy{kFlashPageAttempts, retryWaitMs, 0,
                              [this](int32_t ms) { EventFlag::Wait(stop_, ms); }}) {}
  ~AsyncFlasherImpl() override;

  bool Start(AsyncProgressMonitor* monitor) override;
  void Abort() override { abort_.store(true); }
  bool Step() override;

 private:
  // One attempt at the next page; false when the writer ends.
  bool writeNextPage();
  // Ends the thread.
  bool finish() {
    running_.store(false);
    ended_->Set();
    return false;
  }

  DevISPintf* const isp_;
  HexFileReader* const reader_;
  AsyncProgressMonitor* monitor_ = nullptr;
  const int32_t pages_;
  CountedPtr<EventFlag> stop_;
  CountedPtr<EventFlag> ended_;
  FlashAttempts attempts_;
  int32_t next_ = 0;
  std::atomic<bool> running_{false};
  std::atomic<bool> abort_{false};
};

AsyncFlasherImpl::~AsyncFlasherImpl() {
  // The stop request is seen between pages, at most one page write later;
  // the thread reports it and ends, and is joined: no report can come
  // after this object has gone, and no thread is cut off mid-request.
  if (running_.load()) {
    stop_->Set();
    EventFlag::Wait(ended_, -1);
  }
  Stop();
}

bool AsyncFlasherImpl::Start(AsyncProgressMonitor* monitor) {
  if (monitor == nullptr || running_.load()) return false;
  monitor_ = monitor;
  running_.store(true);
  if (CThread::Start("AsyncFlasher", 0)) return true;
  running_.store(false);
  return false;
}

bool AsyncFlasherImpl::Step() {
  if (EventFlag::Wait(stop_, kFlashStopWaitMs) == 0) {
    monitor_->error("Flash Job Closed", next_ + 1, pages_);
    return finish();
  }
  if (next_ >= pages_) {
    monitor_->complete();
    return finish();
  }
  if (abort_.load()) {
    monitor_->error("Flashing Aborted", next_ + 1, pages_);
    return finish();
  }
  return writeNextPage();
}

bool AsyncFlasherImpl::writeNextPage() {
  char text[300];
  if (attempts_.Failures() > 0) {
    formatToBuffer(text, sizeof text, "Retrying(%d) ...", static_cast<int>(attempts_.Failures()));
    monitor_->note(text, next_ + 1, pages_);
  }
  const char* error = "";
  const FlashTry outcome = attempts_.Judge(flashPage(*isp_, *reader_, next_, &error));
  if (outcome == FlashTry::kDone) {
    ++next_;
    monitor_->progress(next_, pages_);
    return true;
  }
  if (outcome == FlashTry::kGiveUp) {
    monitor_->error("Flashing Failed", next_ + 1, pages_);
    return finish();
  }
  formatToBuffer(text, sizeof text, "Flash line failed with error:%s", error != nullptr ? error : "");
  monitor_->note(text, next_ + 1, pages_);
  attempts_.WaitToRetry();  // the next step sees a stop request that cut it short
  return true;
}

}  // namespace

AsyncFlasher* newAsyncFlasher(DevISPintf* isp, HexFileReader* reader, int32_t retryWaitMs) {
  return new AsyncFlasherImpl(isp, reader, retryWaitMs);
}
