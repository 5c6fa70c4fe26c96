// The cache of one charted device's history inside the parameter-history
// manager: the part of the history the chart looked at last, held in a
// builder that grows by the newest pieces and forgets what falls far behind
// the window.
//
// The manager's lock guards the names, the builder and the held state: the
// chart's thread selects and reads series under it while the manager's
// thread reads. A fetch runs without the lock; its result is taken in under
// the lock, and dropped when a selection came in meanwhile.
#pragma once

#include <mutex>

#include "Hist/histdatabuilder.h"
#include "Hist/parmhistdatamgr.h"
#include "qvtoolslib/countedptr.h"
#include "qvtoolslib/msgmgr.h"

class HistDeviceData : public MsgBase {
 public:
  HistDeviceData(HistDataSource* source, const HistDeviceKey& key, std::mutex& lock);

  // With the lock held: the selected points (none or empty: nothing to
  // read); the next read is a full one.
  void SetPointNames(const CountedPtr<NameList>& names);
  // Without the lock held, on the manager's thread: brings the cache to the
  // window (an extension when the step is unchanged and the window starts
  // inside the held span, else a full read). False with error on failure.
  bool Read(HistTime start, HistTime end, int32_t dt, const char*& error);

  // With the lock held.
  const HistDeviceKey& Key() const { return key_; }
  const CountedPtr<HistDataBuilder>& Builder() const { return builder_; }
  // The time of the builder's last record; HistNoTime without a builder.
  HistTime HeldEnd() const;

 private:
  // What a read decides on, taken under the lock.
  struct Held {
    CountedPtr<NameList> names;
    unsigned generation = 0;
    bool extend = false;
    HistTime last = HistNoTime;
    int32_t step = -1;
  };
  Held snapshot(HistTime start, int32_t dt);
  bool FullRead(const Held& held, HistTime start, HistTime end, int32_t dt, const char*& error);
  bool Extend(const Held& held, HistTime start, HistTime end, const char*& error);
  // The fetched piece, or null when the fetch failed.
  CountedPtr<HistData> fetch(const Held& held, HistTime from, HistTime to, int32_t dt, const char*& error);

  HistDataSource* source_;
  const HistDeviceKey key_;
  char keyText_[kHistDeviceKeySize + 4] = {};
  std::mutex& lock_;
  CountedPtr<HistDataBuilder> builder_;  // none until the first read
  CountedPtr<NameList> names_;           // none until the first selection
  unsigned generation_ = 0;              // counts selections
  bool fullReadNeeded_ = true;
  int32_t step_ = -1;
  HistTimeSpan span_;
};
