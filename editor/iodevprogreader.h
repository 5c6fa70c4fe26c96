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
// never touched from the reader). The pane lets the thread go without
// waiting for it: a read in flight ends on the thread, which then touches
// neither the pane, its contents nor its parent, and deletes what it used.
#pragma once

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

class IODEVProgReader {
 public:
  // log: the pane, whose name the warnings carry.
  IODEVProgReader(IODEVProgReaderParent* parent, MsgBase* log);
  // Shutdown.
  ~IODEVProgReader();
  IODEVProgReader(const IODEVProgReader&) = delete;
  IODEVProgReader& operator=(const IODEVProgReader&) = delete;

  // The pane's lock, re-entrant on one thread; none after Shutdown.
  SmpLock* Lock() const;
  // User-interface thread: what the next reads are for (contents null: no
  // device). Takes the lock itself.
  void SetSource(ProqvContents* contents, const RuntimeRef& runtime, const DefCord& cord);
  // User-interface thread: the contents' current blocks become the index
  // list and the reader wakes.
  void RequestRefresh();
  // Starts the thread (name and period as CThread::Start takes them).
  bool Start(const char* name, int periodMs);
  bool IsRunning() const;
  // Lets the thread go and returns at once: a read in flight ends on the
  // thread, which stores nothing, reports nothing and logs nothing after
  // it. Later calls do nothing.
  void Shutdown();
  // One read and store (the thread's step; tests call it directly).
  void pollLiveValues();

  class Thread;

 private:
  Thread* thread_;  // released by Shutdown
};
