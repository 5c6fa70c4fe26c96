// The parameter-history manager of a trend chart: a worker thread keeps, per
// device of the charted points, the part of its history the chart looked at
// last, asks the data source only for what is missing (the newest part, or a
// whole new window), trims what fell far behind the window, and hands the
// chart one series per point at the step it asks for.
#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

#include "Hist/histdata.h"
#include "Hist/parmhistdata.h"
#include "model/defcord.h"

class ControllerRT;
class HistDataBuilder;

// Where histories come from: a runtime, or a test's own.
class HistDataSource {
 public:
  virtual ~HistDataSource() = default;
  // The device's history in [from, to] at step dt seconds holding the named
  // points, or null with error pointing at a text that lives until the next
  // Fetch.
  virtual HistData* Fetch(const HistDeviceKey& key, HistTime from, HistTime to, int32_t dt, const NameList& names,
                          const char*& error) = 0;
};

// A source over a controller runtime's DevGetHistData (the runtime is not
// owned and must outlive the source).
HistDataSource* newRTHistDataSource(ControllerRT* runtime);

class ParmHistDataMgr {
 public:
  // Stops the thread.
  virtual ~ParmHistDataMgr() = default;
  // The points whose history is read; the next TriggerScan reads in full.
  virtual void Select(const std::vector<DefCord>& points) = 0;
  // Asks for the window. *done is set at once when nothing needs reading,
  // else cleared and set by the thread when the read is over; done must
  // stay valid until then (or until the manager's end).
  virtual void TriggerScan(HistTime start, HistTime end, std::atomic<uint8_t>* done) = 0;
  // The point's series over [start, end] at step seconds, from what is held
  // (never waits for the thread's read). The caller owns it.
  virtual ParmHistData* GetParmHistData(const DefCord& point, HistTime start, HistTime end, int32_t step) = 0;
};

// A manager over the devices of the points, its thread running. The source
// is not owned and must outlive the manager.
ParmHistDataMgr* createParmHistDataMgr(HistDataSource* source, const std::vector<DefCord>& points);
// The series of one point of a held history (none gives the empty series):
// the point named pointName (ignoring case), cut to the window and thinned
// to step seconds.
ParmHistData* parmSeriesOf(const HistData* history, const char* pointName, const HistTimeSpan& window, int32_t step);
// The same of a builder, cut from the series it keeps (see PointSeries).
ParmHistData* parmSeriesOf(HistDataBuilder* history, const char* pointName, const HistTimeSpan& window, int32_t step);
// The device key of a point: controller, comm, address.
HistDeviceKey& histKeyOfCord(HistDeviceKey& key, const DefCord& cord);
