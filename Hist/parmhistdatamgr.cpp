#include "Hist/parmhistdatamgr.h"

#include <algorithm>
#include <map>
#include <memory>
#include <mutex>

#include "Hist/histdevicedata.h"
#include "Hist/keptparmseries.h"
#include "Hist/histviews.h"
#include "Hist/readout.h"
#include "qvtoolslib/locks.h"
#include "qvtoolslib/msgmgr.h"
#include "qvtoolslib/threads.h"
#include "qvtoolslib/timeutil.h"

namespace {

// Everything the manager's thread uses: the devices and their caches, the
// source, the requested window and the poll. The manager hands it over when
// it goes: a read in flight then ends on the thread, which drops the last
// reference and deletes the reader, so the chart's page never waits for a
// device that does not answer.
class ParmHistReader : public CThread, public MsgBase {
 public:
  ParmHistReader(std::shared_ptr<HistDataSource> source, const std::vector<DefCord>& points);
  ~ParmHistReader() override { CThread::Stop(); }

  // The manager's last call: the caller's done flag is not touched after
  // it, and no further device is read.
  void leave();
  void select(const std::vector<DefCord>& points);
  void triggerScan(HistTime start, HistTime end, std::atomic<uint8_t>* done);
  ParmHistData* series(const DefCord& point, HistTime start, HistTime end, int32_t step);
  bool pollDevice(const RuntimeRef& runtime, const DefCord& device);
  bool takePollAnswer(PollAnswer& answer);

 protected:
  bool Step() override;

 private:
  void read();
  void poll();
  // False once the manager has gone or the thread is stopped.
  bool wanted() { return !left_.load() && EventFlag::Wait(StopEvent(), 0) != 0; }

  // Guards the devices' names and builders, the requested window and the poll.
  std::mutex lock_;
  std::shared_ptr<HistDataSource> source_;
  std::map<HistDeviceKey, CountedPtr<HistDeviceData>> devices_;  // fixed at construction
  bool fresh_ = true;           // nothing read yet, or selected anew
  std::atomic<bool> request_{false};
  unsigned requests_ = 0;       // counts triggers that asked for a read
  HistTime start_ = 0;
  HistTime end_ = 0;
  int32_t dt_ = 0;
  // The poll asked for, out until its answer is in.
  bool pollOut_ = false;
  bool pollAsked_ = false;
  RuntimeRef pollRuntime_;
  DefCord pollDevice_;
  bool answered_ = false;
  PollAnswer answer_;
  CountedPtr<EventFlag> wake_;   // a poll was asked
  CountedPtr<EventFlag> leave_;  // set when the manager has gone
  std::atomic<bool> left_{false};
  // Guards done_; held whenever the thread sets the caller's flag.
  std::mutex doneLock_;
  std::atomic<uint8_t> ownDone_{0};
  std::atomic<uint8_t>* done_ = &ownDone_;
};

ParmHistReader::ParmHistReader(std::shared_ptr<HistDataSource> source, const std::vector<DefCord>& points)
    : MsgBase("ParmHistDataMgr", -1),
      source_(std::move(source)),
      wake_(newEventFlag(false, false)),
      leave_(newEventFlag(false, true)) {
  for (const DefCord& cord : points) {
    HistDeviceKey key;
    histKeyOfCord(key, cord);
    if (devices_.count(key) == 0) devices_[key].reset(new HistDeviceData(source_.get(), key, lock_));
  }
  CThread::Start("ParmHistDataMgr", 0);  // the step waits on its own
}

void ParmHistReader::leave() {
  {
    std::lock_guard<std::mutex> hold(doneLock_);
    left_.store(true);
    done_ = &ownDone_;
  }
  RuntimeRef asked;  // a poll not yet taken up: released after the lock
  {
    std::lock_guard<std::mutex> hold(lock_);
    asked = pollRuntime_;
    pollRuntime_.reset();
    pollAsked_ = false;
  }
  // The runtime goes with the window's last reference unless a read is in flight.
  source_->GiveUp();
  leave_->Set();
  Release();
}

void ParmHistReader::select(const std::vector<DefCord>& points) {
  Log(kLogMsg, "Select(%d cords)", static_cast<int>(points.size()));
  std::lock_guard<std::mutex> hold(lock_);
  for (auto& [key, device] : devices_) {
    CountedPtr<MutableNameList> names(newMutableNameList());
    for (const DefCord& cord : points) {
      HistDeviceKey pointKey;
      if (histKeyOfCord(pointKey, cord) == key) names->Add(cord.blockName);
    }
    device->SetPointNames(CountedPtr<NameList>(newNameListBlob(*names)));
  }
  fresh_ = true;
}

void ParmHistReader::triggerScan(HistTime start, HistTime end, std::atomic<uint8_t>* done) {
  if (done == nullptr) done = &ownDone_;
  // About a thousand records per window.
  const auto dt = static_cast<int32_t>((histSeconds(start, end) + 999.0) / 1000.0);
  {
    std::lock_guard<std::mutex> hold(lock_);
    if (!fresh_ && start >= start_ && end <= end_ && dt >= dt_) {
      // Inside the window asked last: held already, or on its way when that
      // window's read is still out; then the flag waits for that read.
      if (!request_.load()) {
        done->store(1);
        return;
      }
      std::lock_guard<std::mutex> holdDone(doneLock_);
      done_ = done;
      done->store(0);
      return;
    }
    start_ = start;
    end_ = end;
    dt_ = dt;
    {
      std::lock_guard<std::mutex> holdDone(doneLock_);
      done_ = done;
    }
    done->store(0);
    ++requests_;
    request_.store(true);
    fresh_ = false;
  }
  Log(kLogMsg, "Triggered Scan");
}

bool ParmHistReader::Step() {
  const int woken = EventFlag::WaitAny({StopEvent(), leave_, wake_}, false, 200);
  if (woken == 0 || woken == 1) return false;
  poll();
  if (request_.load() && wanted()) read();
  return wanted();
}

void ParmHistReader::read() {
  StopWatch watch;
  HistTime start, end;
  int32_t dt;
  unsigned serial;
  {
    std::lock_guard<std::mutex> hold(lock_);
    start = start_, end = end_, dt = dt_, serial = requests_;
  }
  HistTime latest = 0;
  for (auto& [key, device] : devices_) {
    if (!wanted()) return;  // the chart has gone: no further device, no flag
    const char* error = "";
    if (!device->Read(start, end, dt, error)) {
      char keyText[kHistDeviceKeySize + 4];
      Log(kLogW3, "%s HistDataDev(%s)\n", error, key.Text(keyText, sizeof keyText));
    }
    std::lock_guard<std::mutex> hold(lock_);
    latest = std::max(latest, device->HeldEnd());
  }
  char startText[kFileTimeLocalSize];
  char endText[kFileTimeLocalSize];
  Log(kLogMsg, "Read Parm Hist Data %s->%s dt=%d. (%d)Hdevs (%d)ms",
      formatFileTimeLocal(static_cast<uint64_t>(start), startText, sizeof startText),
      formatFileTimeLocal(static_cast<uint64_t>(end), endText, sizeof endText), dt,
      static_cast<int>(devices_.size()), watch.ElapsedMs());
  std::lock_guard<std::mutex> hold(lock_);
  // A trigger during the read asks again with its own window, and its flag
  // waits for that read: the chart draws the window it asked last. Decided
  // and set under the lock, so that no trigger comes in between.
  if (serial != requests_) return;
  end_ = latest;  // a device that fell short of the end is asked again next time
  request_.store(false);
  std::lock_guard<std::mutex> holdDone(doneLock_);
  done_->store(1);
}

bool ParmHistReader::pollDevice(const RuntimeRef& runtime, const DefCord& device) {
  {
    std::lock_guard<std::mutex> hold(lock_);
    if (pollOut_) return false;
    pollOut_ = true;
    pollAsked_ = true;
    pollRuntime_ = runtime;
    pollDevice_ = device;
  }
  wake_->Set();
  return true;
}

void ParmHistReader::poll() {
  RuntimeRef runtime;  // released after the lock
  DefCord device;
  {
    std::lock_guard<std::mutex> hold(lock_);
    if (!pollAsked_) return;
    pollAsked_ = false;
    runtime = pollRuntime_;
    pollRuntime_.reset();
    device = pollDevice_;
  }
  PollAnswer answer{device, RTStatus{}, 0};
  if (runtime) {
    std::unique_ptr<ReadOut> out = ReadOut::Take(runtime.get(), ReadKind::ChartPoll, [this] { return !wanted(); });
    if (!out) return;  // the chart has gone
    answer.status = runtime->DevGetV(device, answer.value);
  }
  std::lock_guard<std::mutex> hold(lock_);
  answer_ = answer;
  answered_ = true;
  pollOut_ = false;
}

bool ParmHistReader::takePollAnswer(PollAnswer& answer) {
  std::lock_guard<std::mutex> hold(lock_);
  if (!answered_) return false;
  answered_ = false;
  answer = answer_;
  return true;
}

ParmHistData* ParmHistReader::series(const DefCord& point, HistTime start, HistTime end, int32_t step) {
  HistDeviceKey key;
  auto it = devices_.find(histKeyOfCord(key, point));
  if (it == devices_.end()) return new BlankParmHistData;
  // The builder is not appended to while it is read.
  std::lock_guard<std::mutex> hold(lock_);
  return parmSeriesOf(it->second->Builder().get(), point.blockName, HistTimeSpan{start, end}, step);
}

class ParmHistDataMgrImpl : public ParmHistDataMgr {
 public:
  ParmHistDataMgrImpl(std::shared_ptr<HistDataSource> source, const std::vector<DefCord>& points)
      : reader_(new ParmHistReader(std::move(source), points)) {}
  ~ParmHistDataMgrImpl() override { reader_->leave(); }
  ParmHistDataMgrImpl(const ParmHistDataMgrImpl&) = delete;
  ParmHistDataMgrImpl& operator=(const ParmHistDataMgrImpl&) = delete;

  void Select(const std::vector<DefCord>& points) override { reader_->select(points); }
  void TriggerScan(HistTime start, HistTime end, std::atomic<uint8_t>* done) override {
    reader_->triggerScan(start, end, done);
  }
  ParmHistData* GetParmHistData(const DefCord& point, HistTime start, HistTime end, int32_t step) override {
    return reader_->series(point, start, end, step);
  }
  bool PollDevice(const RuntimeRef& runtime, const DefCord& device) override {
    return reader_->pollDevice(runtime, device);
  }
  bool TakePollAnswer(PollAnswer& answer) override { return reader_->takePollAnswer(answer); }

 private:
  ParmHistReader* reader_;  // released by leave
};

}  // namespace

ParmHistData* parmSeriesOf(const HistData* history, const char* pointName, const HistTimeSpan& window, int32_t step) {
  const int32_t index = history != nullptr ? history->GetPointNames().IndexOf(pointName) : -1;
  if (index < 0) return steppedPointSeries(EmptyHistData(), -1, window, step);
  return steppedPointSeries(*history, index, window, step);
}

ParmHistData* parmSeriesOf(HistDataBuilder* history, const char* pointName, const HistTimeSpan& window, int32_t step) {
  const int32_t index = history != nullptr ? history->GetPointNames().IndexOf(pointName) : -1;
  if (index < 0) return steppedPointSeries(EmptyHistData(), -1, window, step);
  return history->PointSeries(index, window, step);
}

HistDeviceKey& histKeyOfCord(HistDeviceKey& key, const DefCord& cord) {
  return makeHistDeviceKey(key, cord.controllerName, cord.commName, cord.deviceAddress);
}

ParmHistDataMgr* createParmHistDataMgr(std::shared_ptr<HistDataSource> source, const std::vector<DefCord>& points) {
  return new ParmHistDataMgrImpl(std::move(source), points);
}
