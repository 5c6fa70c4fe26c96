// The live trend chart: follows the present while its window is live, asks
// its parameter-history manager for the window when it moved enough, and
// redraws once the manager's thread has the series.
#include "Hist/histparmmgr.h"
#include "QVAPPS/live/page_items_impl.h"
#include "model/pageitemdef.h"
#include "qvtoolslib/clock.h"

ViewerPageItemHistImpl::ViewerPageItemHistImpl(GraphItemDef* def, SizedDrawingTools* tools, int32_t* flags,
                                               int32_t pointLevel)
    : ViewerPageItemImpl(def, tools, flags),
      MsgBase("ViewerPageItemHist", -1),
      graphDef_(def),
      fetch_(std::make_shared<HistItemFetch>()),
      window_(def->timeWindow) {
  chart_ = createGrHistItem(tools, tools->ToPixelsX(def->width), tools->ToPixelsY(def->height), &window_, 0, this,
                            pointLevel);
  item_.reset(chart_);
  fetch_->manager.reset(createHistParmMgr(def->cords));
  if (chart_ == nullptr || !fetch_->manager) return;
  fetch_->manager->SelectAll();
  HistParmList parms;
  fetch_->manager->GetSelection(parms);
  chart_->SetParms(parms);
}

ViewerPageItemHistImpl::~ViewerPageItemHistImpl() {
  // The chart's parameters read through the manager: the chart goes first.
  item_.release();
  chart_ = nullptr;
}

void ViewerPageItemHistImpl::FollowTime() {
  if (!window_.IsLive()) return;
  window_.SetTime(theClock().UtcNow());
  if (chart_ != nullptr) chart_->SetTimeWindow(&window_);
  Invalidate();
}

bool ViewerPageItemHistImpl::RequestData() {
  if (fetch_->manager) fetch_->manager->PollDevices();
  const HistRequestSpan next = histRequestSpan(window_, theClock().UtcNow());
  if (!histRequestNeeded(first_, last_, next)) return false;
  fetch_->done.store(0);
  pending_ = true;
  // A chart without points has nothing to wait for.
  if (!fetch_->manager || !fetch_->manager->ApplySelection(static_cast<HistTime>(next.start),
                                                           static_cast<HistTime>(next.end), &fetch_->done)) {
    fetch_->done.store(1);
  }
  first_ = false;
  last_ = next;
  return true;
}

bool ViewerPageItemHistImpl::ApplyData() {
  if (!pending_) return true;
  if (fetch_->done.load() == 0) return false;
  if (chart_ != nullptr) chart_->RefreshData();
  pending_ = false;
  Invalidate();
  return true;
}

bool ViewerPageItemHistImpl::TakeUserChange() {
  if (userChange_ && ApplyData()) {
    userChange_ = false;
    return true;
  }
  return false;
}

bool ViewerPageItemHistImpl::Notify(int, int event) {
  if (event != kGrEvLook) return false;
  Invalidate();
  return true;
}

void ViewerPageItemHistImpl::TimeWindowChanged(int, HistTimeWindow window) {
  window_ = window;
  graphDef_->timeWindow = window;  // the page keeps the user's window
  RequestData();
}

ViewerPageItemHist* makeViewerPageItemHist(GraphItemDef* def, SizedDrawingTools* tools, int32_t* flags,
                                           int32_t pointLevel) {
  auto* item = new ViewerPageItemHistImpl(def, tools, flags, pointLevel);
  if (item->Made()) return item;
  delete item;
  return nullptr;
}
