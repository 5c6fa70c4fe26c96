// The parameter-history manager of a trend chart: a worker thread keeps, per
// device of the charted points, the part of its history the chart looked at
// last, asks the data source only for what is missing (the newest part, or a
// whole new window), trims what fell far behind the window, and hands the
// chart one series per point at the step it asks for.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "Hist/histdata.h"
#include "Hist/parmhistdata.h"
#include "model/controllerrt.h"
#include "model/defcord.h"
#include "model/project_mgr.h"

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
  // The reader has gone: a fetch still waiting to start gives up, and later
  // ones fail. Any thread.
  virtual void GiveUp() {}
};

// A source over a controller runtime's DevGetHistData. Its fetches start no
// history read on the runtime while an earlier chart's is still out there
// (ReadOut); they wait for it on the reader's thread.
// This one holds the runtime as long as it lives.
HistDataSource* newRTHistDataSource(const RuntimeRef& runtime);
// This one does not own it: the runtime must outlive the source.
HistDataSource* newRTHistDataSource(ControllerRT* runtime);

// The answer of one poll read of a charted device (DevGetV).
struct PollAnswer {
  DefCord device;
  RTStatus status;
  float value = 0;
};

class ParmHistDataMgr {
 public:
  // Lets the thread go without waiting for it: a read in flight ends on the
  // thread, which reads no further device, touches the caller's done flag
  // no more, and then deletes what it used (the source among it).
  virtual ~ParmHistDataMgr() = default;
  // The points whose history is read; the next TriggerScan reads in full.
  virtual void Select(const std::vector<DefCord>& points) = 0;
  // Asks for the window. *done is set at once when what it shows is held,
  // else cleared and set by the thread once that has been read: by the read
  // still out when the window lies inside the one asked last at no finer
  // step, else by a read of its own. Only the flag of the window asked last
  // is set (a read of an earlier window still out sets none); done must
  // stay valid until then (or until the manager's end).
  virtual void TriggerScan(HistTime start, HistTime end, std::atomic<uint8_t>* done) = 0;
  // The point's series over [start, end] at step seconds, from what is held
  // (never waits for the thread's read). The caller owns it.
  virtual ParmHistData* GetParmHistData(const DefCord& point, HistTime start, HistTime end, int32_t step) = 0;
  // Asks the thread for one DevGetV of the device through the runtime and
  // returns at once; false, asking nothing, while an earlier poll is still
  // out. The thread reads no device while a poll of another chart is out
  // on the same runtime; it waits for that one to end.
  virtual bool PollDevice(const RuntimeRef& runtime, const DefCord& device) = 0;
  // The answer of the last poll once its read has ended: true once per answer.
  virtual bool TakePollAnswer(PollAnswer& answer) = 0;
};

// A manager over the devices of the points, its thread running. The thread
// shares the source and may hold it after the manager has gone.
ParmHistDataMgr* createParmHistDataMgr(std::shared_ptr<HistDataSource> source, const std::vector<DefCord>& points);
// The series of one point of a held history (none gives the empty series):
// the point named pointName (ignoring case), cut to the window and thinned
// to step seconds.
ParmHistData* parmSeriesOf(const HistData* history, const char* pointName, const HistTimeSpan& window, int32_t step);
// The same of a builder, cut from the series it keeps (see PointSeries).
ParmHistData* parmSeriesOf(HistDataBuilder* history, const char* pointName, const HistTimeSpan& window, int32_t step);
// The device key of a point: controller, comm, address.
HistDeviceKey& histKeyOfCord(HistDeviceKey& key, const DefCord& cord);
