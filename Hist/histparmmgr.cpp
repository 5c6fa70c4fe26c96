/*
 * Turns a list of point coordinates into the parameters a chart shows, with their names, scales
 * and history, and keeps which of them are selected. The constructor sorts the points and looks up
 * their blocks and devices; later calls work on the lists it made. Selection calls just mark a
 * change, which ApplySelection hands to the history manager before it triggers a scan.
 * Independently of that, repeated PollDevices calls go round the devices, one a call.
 */
#include "Hist/histparmmgr.h"

#include <strings.h>

#include <algorithm>
#include <memory>

#include "Hist/parmhistdatamgr.h"
#include "Hist/projectruntime.h"
#include "model/devicedef.h"
#include "model/fncblkdef.h"
#include "model/project_mgr.h"
#include "qvtoolslib/clock.h"
#include "qvtoolslib/msgmgr.h"
#include "qvtoolslib/textutil.h"

namespace {

class PointHistqvScale : public HistqvScale {
 public:
  PointHistqvScale(const BlkUnits& names, bool analog) : names_(names), analog_(analog) {}
  bool IsAnalog() override { return analog_; }
  const char* FormatValue(char* buffer, int32_t size, float value) override {
    return blockValueText(names_, buffer, size, value, !analog_);
  }
  const char* GetListName() override { return names_.unitsText; }
  double GetLow() override { return names_.low; }
  double GetHigh() override { return names_.high; }
  int32_t GetDivisions() override { return 10; }
  int32_t GetSubdivisions() override { return 5; }

 private:
  BlkUnits names_;
  bool analog_;
};

// One charted point. Its name, units and coordinate are taken from the block in the constructor;
// the block itself is not kept.
class PntHistParm : public HistqvParm {
 public:
  PntHistParm(FncBlkDef& block, int32_t index, ParmHistDataMgr* history)
      : index_(index), scale_(block.units, !block.isDigital()), history_(history) {
    copyString(name_, block.getName(), sizeof name_);
    block.getCord(cord_);
  }
  void CopyCoordinate(DefCord& out) override { out = cord_; }
  const char* GetName() override { return name_; }
  int32_t GetIndex() override { return index_; }
  HistqvScale* GetScale() override { return &scale_; }
  ParmHistData* GetData(HistTime start, HistTime end, int32_t width) override {
    if (width < 1) width = 1;  // a minimised chart
    // Rounds up to whole seconds so that the window has no more steps than the chart has width:
    // 3600 seconds over 800 is 4399 / 800, cut to 5, which makes 720 steps. A window of no length
    // gives 0.
    const auto step = static_cast<int32_t>((histSeconds(start, end) + width - 1) / width);
    return history_->GetParmHistData(cord_, start, end, step);
  }

 private:
  char name_[64] = {};
  int32_t index_;
  PointHistqvScale scale_;
  ParmHistDataMgr* history_;  // the manager's, which outlives its parameters' use
  DefCord cord_;
};

using ParmList = std::vector<CountedPtr<PntHistParm>>;

// Names of a list of parameters; holds them.
class ParmNamelist : public NameList {
 public:
  // Holds its own copy of the list, so the names stay valid after the selection it came from has
  // changed.
  explicit ParmNamelist(ParmList parms) : parms_(std::move(parms)) {}
  int32_t Count() const override { return static_cast<int32_t>(parms_.size()); }
  const char* Get(int32_t i) const override {
    return i >= 0 && i < Count() ? parms_[static_cast<size_t>(i)]->GetName() : nullptr;
  }

 private:
  ParmList parms_;
};

class HistParmMgrImpl : public HistParmMgr, public MsgBase {
 public:
  explicit HistParmMgrImpl(std::vector<DefCord> points);

  NameList* GetParmNames() override { return new ParmNamelist(parms_); }
  NameList* GetSelectedNames() override { return new ParmNamelist(selection_); }
  void ClearSelection() override {
    selection_.clear();
    changed_ = true;
  }
  void SelectAll() override {
    selection_ = parms_;
    changed_ = true;
  }
  // An index outside the list is ignored; one given twice is selected twice.
  void AddSelection(int32_t index) override {
    if (index < 0 || index >= static_cast<int32_t>(parms_.size())) return;
    selection_.push_back(parms_[static_cast<size_t>(index)]);
    changed_ = true;
  }
  void GetSelection(std::vector<CountedPtr<HistqvParm>>& out) override {
    // The references keep the parameters alive but not the history manager that their GetData
    // calls, so GetData may be used only while this object exists.
    out.assign(selection_.begin(), selection_.end());
  }
  bool ApplySelection(HistTime start, HistTime end, std::atomic<uint8_t>* done) override;
  bool PollDevices() override;
  PollAnswer LastPoll() override {
    takePollAnswer();
    return lastPoll_;
  }

 private:
  void addDevice(DeviceDef& device);
  void takePollAnswer() {
    if (history_) history_->TakePollAnswer(lastPoll_);
  }

  RuntimeRef runtime_;
  // Lets its thread go when released; the thread keeps the source.
  std::unique_ptr<ParmHistDataMgr> history_;
  ParmList parms_;
  ParmList selection_;
  bool changed_ = false;
  std::vector<DefCord> devices_;
  bool cycleStarted_ = false;  // no round yet: the first one starts at once
  int64_t cycleStartMs_ = 0;
  size_t next_ = 0;
  PollAnswer lastPoll_;
};

HistParmMgrImpl::HistParmMgrImpl(std::vector<DefCord> points) : MsgBase("HistParmMgrImpl", -1) {
  std::stable_sort(points.begin(), points.end(),
                   [](const DefCord& a, const DefCord& b) { return strcasecmp(a.blockName, b.blockName) < 0; });
  // Without points there is no history manager either: ApplySelection then returns false, and
  // PollDevices finds no device to poll.
  if (points.empty()) return;
  runtime_ = projectRuntimeOf(points.front());  // every point is read through this one runtime
  history_.reset(createParmHistDataMgr(std::shared_ptr<HistDataSource>(newRTHistDataSource(runtime_)), points));
  ProjectMgr* project = theProject.get();
  for (const DefCord& cord : points) {
    DeviceDef* device = project != nullptr ? project->deviceOfCord(cord) : nullptr;
    if (device == nullptr) continue;
    CountedPtr<FncBlkDef> block = device->getBlockAt(device->findBlock(cord.blockName));
    // A point whose block is not found gets no parameter, so indices count the parameters made,
    // not the points; its device is polled all the same.
    if (block.isSet())
      parms_.push_back(
          CountedPtr<PntHistParm>(new PntHistParm(*block, static_cast<int32_t>(parms_.size()), history_.get())));
    addDevice(*device);
  }
}

void HistParmMgrImpl::addDevice(DeviceDef& device) {
  DefCord cord;
  device.getCord(cord);
  for (const DefCord& known : devices_)
    if (known.equals(cord)) return;
  devices_.push_back(cord);
}

bool HistParmMgrImpl::ApplySelection(HistTime start, HistTime end, std::atomic<uint8_t>* done) {
  if (!history_) return false;
  // Select is skipped when nothing changed, since new names cost a full read. It has to come
  // before TriggerScan for that scan to use the new points.
  if (changed_) {
    std::vector<DefCord> cords(selection_.size());
    for (size_t i = 0; i < selection_.size(); ++i) selection_[i]->CopyCoordinate(cords[i]);
    history_->Select(cords);
    changed_ = false;
  }
  history_->TriggerScan(start, end, done);
  Log(kLogMsg, "Triggered Scan");
  return true;
}

// The read runs on the manager's thread: a controller that does not answer
// never holds the chart's window.
bool HistParmMgrImpl::PollDevices() {
  takePollAnswer();
  const int64_t now = theClock().MonotonicMs();
  // With devices 0, 1 and 2 and no poll refused, the first three calls poll without a wait and the
  // fourth, back at 0, sets the cycle start. Calls then return false until 5000 ms have passed,
  // after which 1, 2 and 0 follow.
  if ((cycleStarted_ && now - cycleStartMs_ < 5000) || devices_.empty()) return false;
  const bool newCycle = next_ >= devices_.size();
  const size_t index = newCycle ? 0 : next_;
  // Keeps the device scanned; the value is not used.
  if (runtime_ && !history_->PollDevice(runtime_, devices_[index])) return false;  // one still out
  // Not reached after a refused poll: next_ and the cycle start then stay as they were, and the
  // next call tries the same device again.
  if (newCycle) {
    cycleStarted_ = true;
    cycleStartMs_ = now;
  }
  next_ = index + 1;
  return static_cast<bool>(runtime_);
}

}  // namespace

HistParmMgr* createHistParmMgr(const std::vector<DefCord>& points) { return new HistParmMgrImpl(points); }
