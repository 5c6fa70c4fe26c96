#include "Hist/parmhistdatamgr.h"

#include <algorithm>
#include <map>
#include <memory>
#include <mutex>

#include "Hist/histdevicedata.h"
#include "Hist/keptparmseries.h"
#include "Hist/histviews.h"
#include "qvtoolslib/locks.h"
#include "qvtoolslib/msgmgr.h"
#include "qvtoolslib/threads.h"
#include "qvtoolslib/timeutil.h"

namespace {

class ParmHistDataMgrImpl : public ParmHistDataMgr, public CThread, public MsgBase {
 public:
  ParmHistDataMgrImpl(HistDataSource* source, const std::vector<DefCord>& points);
  ~ParmHistDataMgrImpl() override {
    // No read may run while the devices go.
    CThread::Stop();
  }

  void Select(const std::vector<DefCord>& points) override;
  void TriggerScan(HistTime start, HistTime end, std::atomic<uint8_t>* done) override;
  ParmHistData* GetParmHistData(const DefCord& point, HistTime start, HistTime end, int32_t step) override;

 protected:
  bool Step() override;

 private:
  void read();

  // Guards the devices' names and builders and the requested window.
  std::mutex lock_;
  std::map<HistDeviceKey, CountedPtr<HistDeviceData>> devices_;  // fixed at construction
  bool fresh_ = true;           // nothing read yet, or selected anew
  std::atomic<bool> request_{false};
  unsigned requests_ = 0;       // counts triggers that asked for a read
  HistTime start_ = 0;
  HistTime end_ = 0;
  int32_t dt_ = 0;
  std::atomic<uint8_t> ownDone_{0};
  std::atomic<uint8_t>* done_ = &ownDone_;
};

ParmHistDataMgrImpl::ParmHistDataMgrImpl(HistDataSource* source, const std::vector<DefCord>& points)
    : MsgBase("ParmHistDataMgr", -1) {
  for (const DefCord& cord : points) {
    HistDeviceKey key;
    histKeyOfCord(key, cord);
    if (devices_.count(key) == 0) devices_[key].reset(new HistDeviceData(source, key, lock_));
  }
  CThread::Start("ParmHistDataMgr", 0);  // the step waits on its own
}

void ParmHistDataMgrImpl::Select(const std::vector<DefCord>& points) {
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

void ParmHistDataMgrImpl::TriggerScan(HistTime start, HistTime end, std::atomic<uint8_t>* done) {
  if (done == nullptr) done = &ownDone_;
  // About a thousand records per window.
  const auto dt = static_cast<int32_t>((histSeconds(start, end) + 999.0) / 1000.0);
  {
    std::lock_guard<std::mutex> hold(lock_);
    if (!fresh_ && start >= start_ && end <= end_ && dt >= dt_) {
      done->store(1);
      return;
    }
    start_ = start;
    end_ = end;
    dt_ = dt;
    done_ = done;
    done->store(0);
    ++requests_;
    request_.store(true);
    fresh_ = false;
  }
  Log(kLogMsg, "Triggered Scan");
}

bool ParmHistDataMgrImpl::Step() {
  if (EventFlag::Wait(StopEvent(), 200) == 0) return false;
  if (request_.load()) read();
  return true;
}

void ParmHistDataMgrImpl::read() {
  StopWatch watch;
  HistTime start, end;
  int32_t dt;
  unsigned serial;
  std::atomic<uint8_t>* done;
  {
    std::lock_guard<std::mutex> hold(lock_);
    start = start_, end = end_, dt = dt_, serial = requests_, done = done_;
  }
  HistTime latest = 0;
  for (auto& [key, device] : devices_) {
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
  {
    std::lock_guard<std::mutex> hold(lock_);
    // A trigger during the read asks again with its own window.
    if (serial == requests_) {
      end_ = latest;  // a device that fell short of the end is asked again next time
      request_.store(false);
    }
  }
  done->store(1);
}

ParmHistData* ParmHistDataMgrImpl::GetParmHistData(const DefCord& point, HistTime start, HistTime end,
                                                   int32_t step) {
  HistDeviceKey key;
  auto it = devices_.find(histKeyOfCord(key, point));
  if (it == devices_.end()) return new BlankParmHistData;
  // The builder is not appended to while it is read.
  std::lock_guard<std::mutex> hold(lock_);
  return parmSeriesOf(it->second->Builder().get(), point.blockName, HistTimeSpan{start, end}, step);
}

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

ParmHistDataMgr* createParmHistDataMgr(HistDataSource* source, const std::vector<DefCord>& points) {
  return new ParmHistDataMgrImpl(source, points);
}
