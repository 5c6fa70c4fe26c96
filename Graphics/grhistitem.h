// The trend chart: the recorded history of several points over one time
// window, analog points as lines of their averages and digital points as
// on/off steps in narrow bands at the bottom of the plot, with a value scale
// on the left, a time scale below, eight buttons at the bottom left and a
// live switch at the bottom right. The chart has no timer: its owner moves a
// live window (SetTimeWindow) and asks for a refetch (RefreshData).
#pragma once

#include <vector>

#include "Graphics/gritem.h"
#include "Hist/histqvparm.h"
#include "model/histtimewindow.h"
#include "qvtoolslib/countedptr.h"

using HistParmList = std::vector<CountedPtr<HistqvParm>>;

class GrHistItem : public GrItem {
 public:
  // Replaces all curves (with their data and pinned callouts).
  virtual void SetParms(HistParmList parms) = 0;
  // Fetches every curve's data for the window and renders it.
  virtual void RefreshData() = 0;
  // Copies the window; no refetch, no callback.
  virtual void SetTimeWindow(const HistTimeWindow* window) = 0;
};

// The owner's callbacks. Notify receives only event 0 (redraw). After a
// user change of the window the chart calls TimeWindowChanged, then
// Notify(id, 0); it does not fetch for the new window itself. When the
// change altered the span, the chart first renders its curves for the new
// window from what the parameters already hold (GetData reads no device), so
// that it is not blank while the owner's read is out; the owner's
// RefreshData then draws the window whole.
class GrHistItemParent : public GrItemParent {
 public:
  virtual void TimeWindowChanged(int id, HistTimeWindow window) = 0;
};

constexpr int kGrKindHistChart = kGrKindGraph;

// nameStyle: the first level of the point path shown as the highlighted
// curve's label; 4 or more shows none. The tools are borrowed.
GrHistItem* createGrHistItem(SizedDrawingTools* tools, int width, int height, const HistTimeWindow* window, int id,
                             GrHistItemParent* parent, int nameStyle);
