// The program pane's live-value reader: a worker thread that, each time the
// canvas asks, reads the shown device's block values and automatic/manual
// states from the controller runtime and stores them in the canvas model.
//
// The reader shares with the pane only what sits behind the pane's lock: the
// contents shown, the runtime, the device's address and the index list.
// The user-interface thread sets them (a new device, a refresh request); the
// reader copies them under the lock, calls the runtime without it and
// stores the tables under it again. It reports back through its parent, and
// the parent carries the report to the user-interface thread (the canvas is
// never touched from the reader). It stops cooperatively: a stop flag, the
// refresh event set, then a join; it is never ended by force.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "model/defcord.h"
#include "model/project_mgr.h"
#include "qvtoolslib/countedptr.h"
#include "qvtoolslib/locks.h"
#include "qvtoolslib/msgmgr.h"
#include "qvtoolslib/threads.h"

class ProqvContents;

class IODEVProgReaderParent {
 public:
  virtual ~IODEVProgReaderParent() = default;
  // Reader thread: a read was stored in the contents.
  virtual void LiveValuesStored() = 0;
  // Reader thread: a read failed with another code than busy (101008).
  virtual void LiveReadFailed() = 0;
};

class IODEVProgReader : public CThread {
 public:
  // log: the pane, whose name the warnings carry.
  IODEVProgReader(IODEVProgReaderParent* parent, MsgBase* log);
  ~IODEVProgReader() override;

  // The pane's lock, re-entrant on one thread.
  SmpLock* Lock() const { return lock_.get(); }
  // User-interface thread: what the next reads are for (contents null: no
  // device). Takes the lock itself.
  void SetSource(ProqvContents* contents, const RuntimeRef& runtime, const DefCord& cord);
  // User-interface thread: the contents' current blocks become the index
  // list and the reader wakes.
  void RequestRefresh();
  // Ends the thread: returns once it has left its step.
  void Shutdown();
  // One read and store (the thread's step; tests call it directly).
  void pollLiveValues();

  bool Step() override;

 private:
  // Under the lock.
  void takeIndexList();

  IODEVProgReaderParent* parent_;
  MsgBase* log_;
  std::unique_ptr<SmpLock> lock_;
  CountedPtr<EventFlag> refresh_;
  std::atomic<bool> stop_{false};
  // Guarded by lock_.
  ProqvContents* contents_ = nullptr;
  RuntimeRef runtime_;
  DefCord cord_;
  std::vector<int32_t> indices_;
};
