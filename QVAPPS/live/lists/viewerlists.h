// The two work lists of the viewer's tick: the point list hands a fetch's
// values to the point items, the history list walks the trend charts
// through following the time, requesting and applying their history.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "Hist/histparmmgr.h"
#include "Hist/pointitemdatamgr.h"
#include "QVAPPS/live/lists/viewerpageitem.h"

// A page's value fetcher with the flag its thread sets. The flag is the
// manager's as long as the manager lives, so both live in one object that
// the viewer and its point list share: the flag is declared first and goes
// last. The manager's thread is never waited for: a read in flight ends on
// it after the manager has gone, without the flag.
struct PointFetch {
  std::atomic<uint8_t> done{0};
  std::unique_ptr<PointItemDataMgr> manager;
  PointFetch();
  ~PointFetch();
};

// The trend chart's fetch: the manager's thread sets the flag when the
// series may be read. The manager lets its thread go without waiting: a read
// in flight ends on it, without the flag. The flag is declared first and
// goes last.
struct HistItemFetch {
  std::atomic<uint8_t> done{1};
  std::unique_ptr<HistParmMgr> manager;
  ~HistItemFetch();
};

// A round of the point list: a start, the request that goes out when the
// next fetch falls due, then the fetch's values handed to the items.
enum class PointListState : int32_t { Start, Request, Apply };

// A cycle of the history list: a start, then one pass over the trend charts
// for each of following the time, requesting and applying their history.
enum class HistListState : int32_t { Start, FollowTime, Request, Apply };

class PointItemList {
 public:
  // Values are fetched at most this often.
  static constexpr int64_t kFetchSeconds = 5;
  // The time one tick (50 ms) may spend handing values to the items: the
  // values of a large page show in the tick in which the fetch completed,
  // and the message loop keeps most of the tick.
  static constexpr int64_t kApplyBudgetMs = 20;

  explicit PointItemList(std::shared_ptr<PointFetch> fetch) : fetch_(std::move(fetch)) {}
  void Add(ViewerPageItemPoint* item) { items_.push_back(item); }
  // One step; true when it did something.
  bool Step();
  PointListState State() const { return state_; }
  size_t Cursor() const { return cursor_; }
  size_t Count() const { return items_.size(); }

 private:
  std::shared_ptr<PointFetch> fetch_;
  std::vector<ViewerPageItemPoint*> items_;  // owned by the viewer's items
  PointListState state_ = PointListState::Start;
  size_t cursor_ = 0;
  uint64_t lastRequest_ = 0;  // FILETIME; zero: the first request goes out at once
};

class HistItemList {
 public:
  void Add(ViewerPageItemHist* item) { items_.push_back(item); }
  // One step; true when it did something.
  bool Step();
  HistListState State() const { return state_; }
  int32_t Cycles() const { return cycles_; }

 private:
  void next(HistListState state);
  std::vector<ViewerPageItemHist*> items_;  // owned by the viewer's items
  HistListState state_ = HistListState::Start;
  size_t cursor_ = 0;
  int32_t cycles_ = 0;
};
