// The viewer's work lists: one unit of work per step, so that a large page
// never holds the message loop; the values of one fetch reach the items in
// page order, as many a tick as fit in the tick's budget.
#include "QVAPPS/live/lists/viewerlists.h"

#include "qvtoolslib/clock.h"

namespace {

constexpr int64_t kFetchTicksPerSecond = 10000000;

}  // namespace

HistItemFetch::~HistItemFetch() {
  // The manager lets its thread go before the flag goes; the thread touches
  // the flag no more.
  manager.reset();
}

PointFetch::PointFetch() : manager(createPointItemDataMgr()) {}

PointFetch::~PointFetch() {
  // The manager lets its thread go before the flag goes; the thread touches
  // the flag no more.
  manager.reset();
}

bool PointItemList::Step() {
  switch (state_) {
    case PointListState::Start:
      state_ = PointListState::Request;
      return false;
    case PointListState::Request: {
      const uint64_t now = theClock().UtcNow();
      const bool due = lastRequest_ == 0 || now < lastRequest_ ||
                       (now - lastRequest_) / kFetchTicksPerSecond >= static_cast<uint64_t>(kFetchSeconds);
      if (!due || !fetch_ || !fetch_->manager) return false;
      fetch_->done.store(0);
      fetch_->manager->Trigger(&fetch_->done);
      lastRequest_ = now;
      cursor_ = 0;
      state_ = PointListState::Apply;
      return true;
    }
    case PointListState::Apply: {
      if (fetch_->done.load() == 0) return false;
      if (cursor_ >= items_.size()) {
        state_ = PointListState::Start;
        cursor_ = 0;
        return false;
      }
      const int64_t start = theClock().MonotonicMs();
      do {
        items_[cursor_++]->ValueChanged();
      } while (cursor_ < items_.size() && theClock().MonotonicMs() - start < kApplyBudgetMs);
      return true;
    }
  }
  return false;
}

void HistItemList::next(HistListState state) {
  state_ = state;
  cursor_ = 0;
}

bool HistItemList::Step() {
  switch (state_) {
    case HistListState::Start:
      ++cycles_;
      next(HistListState::FollowTime);
      return false;
    case HistListState::FollowTime:
    case HistListState::Request: {
      const bool following = state_ == HistListState::FollowTime;
      if (cursor_ >= items_.size()) {
        next(following ? HistListState::Request : HistListState::Apply);
        return false;
      }
      if (following)
        items_[cursor_++]->FollowTime();
      else
        items_[cursor_++]->RequestData();
      return true;
    }
    case HistListState::Apply:
      if (cursor_ >= items_.size()) {
        next(HistListState::Start);
        return false;
      }
      if (!items_[cursor_]->ApplyData()) return false;
      ++cursor_;
      return true;
  }
  return false;
}
