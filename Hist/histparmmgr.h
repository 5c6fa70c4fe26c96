// The parameter manager of a trend chart: turns the chart's points into
// chartable parameters (block name, value scale, address), keeps the user's
// selection, hands the selection and the window to the parameter-history
// manager, and reads each charted device in turn through its runtime so that
// the devices stay scanned while the chart shows live data.
//
// Everything runs on the chart's thread; the history reads and the device
// polls run on the parameter-history manager's thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

#include "Hist/histqvparm.h"
#include "Hist/parmhistdatamgr.h"
#include "model/defcord.h"
#include "qvtoolslib/countedptr.h"
#include "qvtoolslib/namelist.h"

class HistParmMgr {
 public:
  virtual ~HistParmMgr() = default;
  // New lists over the parameters' names (the caller owns them).
  virtual NameList* GetParmNames() = 0;
  virtual NameList* GetSelectedNames() = 0;
  virtual void ClearSelection() = 0;
  virtual void SelectAll() = 0;
  // Appends the parameter at index (a parameter may be selected twice); an
  // index out of range does nothing.
  virtual void AddSelection(int32_t index) = 0;
  // The parameters read their series through this manager: a chart calls
  // their GetData only while the manager lives.
  virtual void GetSelection(std::vector<CountedPtr<HistqvParm>>& out) = 0;
  // Passes a changed selection on, then asks for the window; *done is set
  // when the series may be read. False without points.
  virtual bool ApplySelection(HistTime start, HistTime end, std::atomic<uint8_t>* done) = 0;
  // Asks for one device read per call, in turn, and a new round at most
  // every 5 s; the read runs on the manager's thread and this returns at
  // once. While a read is still out a call asks for nothing more. The
  // answer of an ended read is taken up by the next call. True when it
  // asked for a read (callers may ignore it).
  virtual bool PollDevices() = 0;
  // The last answer, taken up here or by PollDevices once its read has
  // ended; status code 0 before the first.
  virtual PollAnswer LastPoll() = 0;
};

// A manager over a copy of the points, whose runtime is the open project's
// runtime of the first point's controller. The caller deletes it.
HistParmMgr* createHistParmMgr(const std::vector<DefCord>& points);
