/*
 * Lets the user choose a device's blocks from a list and charts their history. Setting a device or
 * showing the tab rebuilds the parameter manager, the list and the stored choice, and hands the
 * chosen parameters to the chart. From then on the timer drives chartStep, which advances the live
 * window, waits for an answer or asks for new data. The manager and its completion flag live and
 * die together, and the chart must be given new parameters before an old manager is released.
 */
#include "Quorvel/iodev/iodevhistory.h"

#include <new>

#include "QVAPPS/live/lists/viewerlists.h"
#include "Quorvel/iodev/devrules.h"
#include "Quorvel/iodev/iodev_ids.h"
#include "model/controllerrt.h"
#include "model/devicedef.h"
#include "model/fncblkdef.h"
#include "qvtoolslib/clock.h"
#include "qvtoolslib/namelist.h"

namespace {

constexpr uint64_t kHistTicksPerSecond = 10000000;  // FILETIME counts 100 ns

const AnyItemDef kHistListFrame(IDC_HIST_LIST_FRAME, kOptGrowHeight);
const ListBoxItemDef kHistList(IDC_HIST_LIST, nullptr, kOptGrowHeight);
const AnyItemDef kHistChartFrame(IDC_HIST_CHART_FRAME, kOptGrowHeight | kOptGrowWidth);
const CctrlItemDef kHistChart(IDC_HIST_CHART, 0, kOptGrowHeight | kOptGrowWidth);
const AnyItemDef kHistNarrowFrame(IDC_HIST_NARROW_FRAME, kOptGrowHeight);
const AnyItemDef kHistSpareFrame(IDC_HIST_SPARE_FRAME, kOptGrowHeight | kOptGrowWidth);
const ItemDef* const kHistDefs[] = {&kHistListFrame,   &kHistList,        &kHistChartFrame, &kHistChart,
                                    &kHistNarrowFrame, &kHistSpareFrame, nullptr};

HistParmMgr* makeDefaultHistParmMgr(const std::vector<DefCord>& points) { return createHistParmMgr(points); }

}  // namespace

IODEVHistory::IODEVHistory(Form* parent, HistParmMgrMaker maker)
    : Form(IDD_IODEV_HISTORY, kHistDefs, parent, true),
      MsgBase("IODEVHistory", -1),
      maker_(maker ? std::move(maker) : HistParmMgrMaker(makeDefaultHistParmMgr)),
      fetch_(std::make_unique<HistItemFetch>()) {
  Hide();  // until its host places it
  // The chart gets this object as its parent, through which it reports its size and time window
  // changes.
  chart_ = static_cast<DevHistqv*>(Query(IDC_HIST_CHART, static_cast<DevHistqvParent*>(this)));
  const uint64_t now = theClock().UtcNow();
  window_.SetLive();
  window_.SetMode(1);
  window_.SetTime(now);
  reload_ = true;
  last_.end = now;
  // Starts with a span of one minute, 600,000,000 ticks, ending now; reload_ is set as well, so
  // the first request does not rest on this span alone.
  last_.start = now - 60 * kHistTicksPerSecond;
  if (chart_ != nullptr) {
    chart_->SetTimeWindow(window_);
    chart_->Update();
  }
}

// The chart's parameters read through the manager: the chart lets them go
// before the manager does.
IODEVHistory::~IODEVHistory() {
  if (chart_ != nullptr) chart_->SetParms({});
  fetch_.reset();
}

HistParmMgr* IODEVHistory::Manager() const { return fetch_ ? fetch_->manager.get() : nullptr; }

// The chart learns its size as the tab shows, so it draws after Show: a
// device that is not ready never steps the chart, which would otherwise
// leave its area unpainted.
void IODEVHistory::show() {
  refresh();
  Show();
  shown_ = true;
  redrawChart();
}

void IODEVHistory::place(int32_t x, int32_t y, int32_t width, int32_t height) {
  // Position and size are set before show, which refreshes the list and draws the chart.
  MoveTo(x, y);
  ResizeItem(0, width, height);
  show();
}

void IODEVHistory::hide() {
  shown_ = false;
  Hide();
}

void IODEVHistory::setCord(DefCord cord) {
  trace(__FILE__, __LINE__, "IODEVHistory setCord level=%d.", static_cast<int>(cord.level));
  cord_ = cord;
  device_ = nullptr;
  if (!cord.isEmpty() && theProject) device_ = theProject->deviceOfCord(cord);
  // A hidden tab only notes the device; show does the refresh later.
  if (shown_) refresh();
}

void IODEVHistory::refresh() {
  std::vector<DefCord> points;
  if (device_ != nullptr) {
    const int32_t n = device_->countBlocks(kAllBlocksMask);
    for (int32_t i = 0; i < n; ++i) {
      CountedPtr<FncBlkDef> block = device_->getBlockAt(i);
      if (block.isEmpty()) continue;
      DefCord cord;
      block->getCord(cord);
      points.push_back(cord);
    }
  }
  auto next = std::make_unique<HistItemFetch>();
  // The manager is made even without a device, then over an empty list of points.
  next->manager.reset(maker_(points));
  // After the swap next holds the old manager, which the chart still reads through until
  // passSelection replaces its parameters.
  std::swap(fetch_, next);
  // A request of the old manager is no longer waited for; its late answer
  // sets the old flag, which goes with it.
  loading_ = false;
  fillList();
  if (HistParmMgr* m = Manager()) restoreSelection(*m);
  ready_ = deviceReady();
  passSelection();
  next.reset();  // the chart reads through the new manager from here on
}

void IODEVHistory::fillList() {
  // While filling_ is set newvalue ignores the list, so filling it cannot overwrite the stored
  // choice.
  filling_ = true;
  Delete(IDC_HIST_LIST, -1);
  if (HistParmMgr* m = Manager()) {
    std::unique_ptr<NameList> names(m->GetParmNames());
    // Rows follow the order of GetParmNames; restoreSelection and newvalue use the same index for
    // a row and for a parameter.
    for (int32_t i = 0; names && i < names->Count(); ++i) SetText(IDC_HIST_LIST, names->Get(i), -2);
  }
  filling_ = false;
}

void IODEVHistory::restoreSelection(HistParmMgr& manager) {
  manager.ClearSelection();
  if (device_ == nullptr) return;
  int32_t size = 0;
  const uint8_t* data = device_->getAux(kHistSelAuxName, size);
  std::unique_ptr<NameList> stored = readHistSelection(data, size);
  if (!stored) return;
  std::unique_ptr<NameList> names(manager.GetParmNames());
  if (!names) return;
  filling_ = true;
  for (int32_t i = 0; i < stored->Count(); ++i) {
    // The choice is matched by name, not by row: if a stored "B" was row 0 and the device now
    // lists "A", "B", row 1 is selected. A name not found is skipped, yet stays in the stored
    // record until the user next changes the selection.
    const int32_t index = names->IndexOf(stored->Get(i));
    if (index < 0) continue;  // no longer a block of the device
    manager.AddSelection(index);
    Select(IDC_HIST_LIST, index);
  }
  filling_ = false;
}

// The runtime is looked up here, never kept: a rebuild replaces it.
bool IODEVHistory::deviceReady() {
  if (device_ == nullptr || !theProject) return false;
  DefCord cord;
  device_->getCord(cord);
  const RuntimeRef runtime = theProject->runtimeOfCord(cord);
  if (!runtime || runtime->IsOffline()) return false;
  bool dataReady = false;
  // Only the success of the status call counts; dataReady is not used. The result is kept in
  // ready_ until the next refresh, so chartStep does not ask again.
  return runtime->DevGetStatus(cord, dataReady).IsOk();
}

void IODEVHistory::passSelection() {
  // The parameters may have changed while the time span has not, so the next request must not be
  // judged by the span alone.
  reload_ = true;
  HistParmList parms;
  if (HistParmMgr* m = Manager()) m->GetSelection(parms);
  if (chart_ != nullptr) {
    chart_->SetParms(parms);
    chart_->Update();
  }
}

void IODEVHistory::saveSelection() {
  HistParmMgr* m = Manager();
  if (device_ == nullptr || m == nullptr) return;
  std::unique_ptr<NameList> names(m->GetSelectedNames());
  if (!names) return;
  const std::vector<uint8_t> record = writeHistSelection(*names);
  device_->setAux(kHistSelAuxName, record.data(), static_cast<int32_t>(record.size()), 0);
}

void IODEVHistory::redrawChart() {
  if (chart_ != nullptr) chart_->Update();
}

void IODEVHistory::Resized() {
  if (shown_) redrawChart();
}

void IODEVHistory::TimeWindowChanged(const HistTimeWindow* window) {
  // Only takes over the window; the next chartStep that reaches the request branch compares its
  // span with the last one asked for.
  if (window != nullptr) window_ = *window;
}

void IODEVHistory::chartStep() {
  // A device found not ready at the last refresh gets neither polls nor requests.
  if (!shown_ || !ready_ || !fetch_) return;
  HistParmMgr* m = Manager();
  if (m != nullptr) m->PollDevices();  // keeps the devices scanned; reports no work
  const uint64_t now = theClock().UtcNow();
  bool work = false;
  // Each step takes at most one of the three branches. The live window moves once its end lies
  // more than 10,000,000 ticks back, so exactly one second is not enough; an answer that has
  // arrived by then waits for a later step.
  if (window_.IsLive() && now > window_.GetEnd() + kHistTicksPerSecond) {
    window_.SetTime(now);
    if (chart_ != nullptr) chart_->SetTimeWindow(window_);
    work = true;
  } else if (loading_) {
    if (fetch_->done.load() != 0) {
      if (chart_ != nullptr) chart_->RefreshData();
      loading_ = false;
      work = true;
    }
  } else {
    const HistRequestSpan next = histRequestSpan(window_, now);
    if (histRequestNeeded(reload_, last_, next)) {
      // Cleared before the request goes out: an answer could set the flag before ApplySelection
      // returns, and clearing it afterwards would lose that answer and leave loading_ set.
      fetch_->done.store(0);
      // Without points nothing is fetched: nothing to wait for.
      if (m == nullptr ||
          !m->ApplySelection(static_cast<HistTime>(next.start), static_cast<HistTime>(next.end), &fetch_->done)) {
        // Marking the request done at once sends the next free step through the usual arrival
        // branch, which refreshes the chart and clears loading_.
        fetch_->done.store(1);
      }
      reload_ = false;
      loading_ = true;
      // The span asked for becomes the one later spans are compared with. No second request starts
      // while loading_ is set.
      last_ = next;
      work = true;
    }
  }
  if (work) redrawChart();
}

bool IODEVHistory::Action(int id) {
  trace(__FILE__, __LINE__, "IODEVHistory::Action id=%d", id);
  if (id == IDC_HIST_COLLAPSE) collapse();
  if (id == IDC_HIST_EXPAND) expand();
  return true;
}

bool IODEVHistory::newvalue(int id, FormValue& value, int) {
  if (filling_ || id != IDC_HIST_LIST) return true;
  HistParmMgr* m = Manager();
  if (m == nullptr) return true;
  // The selection is rebuilt from nothing, so a value without a row list leaves it empty, and that
  // is saved too.
  m->ClearSelection();
  // The value names the selected rows; every row of the list is asked.
  std::unique_ptr<NameList> names(m->GetParmNames());
  const FormSelectList* rows = value.SelectList();
  for (int32_t i = 0; rows != nullptr && names && i < names->Count(); ++i) {
    if (rows->IsSelected(i)) m->AddSelection(i);
  }
  saveSelection();
  passSelection();
  return true;
}

bool IODEVHistory::newselect(int id, int ix, int select) {
  trace(__FILE__, __LINE__, "IODEVHistory newselect id=%d ix=%d select=%d.", id, ix, select);
  return true;
}

void IODEVHistory::collapse() {
  // Without this guard a second call would shift and widen the chart again.
  if (!expanded_) return;
  for (int id : {IDC_HIST_LIST_FRAME, IDC_HIST_LIST, IDC_HIST_LIST_TITLE, IDC_HIST_COLLAPSE}) ShowItem(id, false);
  for (int id : {IDC_HIST_NARROW_FRAME, IDC_HIST_EXPAND}) ShowItem(id, true);
  // With a list frame 200 wide and a narrow one 20 wide, d is 180: the chart moves 180 left and
  // grows by 180, so its right edge stays put.
  const int d = ItemWidth(IDC_HIST_LIST_FRAME) - ItemWidth(IDC_HIST_NARROW_FRAME);
  for (int id : {IDC_HIST_CHART_FRAME, IDC_HIST_CHART}) {
    MoveItem(id, ItemLeft(id) - d, ItemTop(id));
    ResizeItem(id, ItemWidth(id) + d, ItemHeight(id));
  }
  expanded_ = false;
}

void IODEVHistory::expand() {
  if (expanded_) return;
  for (int id : {IDC_HIST_LIST_FRAME, IDC_HIST_LIST, IDC_HIST_LIST_TITLE, IDC_HIST_COLLAPSE}) ShowItem(id, true);
  for (int id : {IDC_HIST_NARROW_FRAME, IDC_HIST_EXPAND}) ShowItem(id, false);
  // Both frames are set to grow in height only, so d matches the one collapse used and the chart
  // returns to its place even if the pane was resized between.
  const int d = ItemWidth(IDC_HIST_LIST_FRAME) - ItemWidth(IDC_HIST_NARROW_FRAME);
  for (int id : {IDC_HIST_CHART_FRAME, IDC_HIST_CHART}) {
    MoveItem(id, ItemLeft(id) + d, ItemTop(id));
    ResizeItem(id, ItemWidth(id) - d, ItemHeight(id));
  }
  expanded_ = true;
}

IODEVHistory* newIODEVHistory(Form* parent) { return new (std::nothrow) IODEVHistory(parent); }
