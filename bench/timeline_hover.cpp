// The schedule timeline's hover arrow: a pointer move that puts the saved
// strip back and draws the arrow at the next slot, beside the same move
// done by repainting the whole off-screen picture first.
#include <benchmark/benchmark.h>

#include <memory>

#include "side_by_side.h"
#include "editor/timeline/timelineimpl.h"
#include "forms_src/form.h"
#include "forms_src/formintl.h"
#include "platform/ui/uistyles.h"
#include "platform/ui/uiwindow.h"

namespace {

constexpr int kTimelineId = 1396;
constexpr int kTpl = 5801;

struct Host {
  Host() {
    using namespace platform::ui;
    // The order matters: the application comes before any control, the control is registered
    // before a form uses the template that names it, and the template is registered before the
    // form is built from it.
    ensureApplication();
    registerTimelineControls({kTimelineId});
    platform::DialogTemplate t;
    t.cx = 330;
    t.cy = 120;
    t.style = kWsPopup | kWsCaption;
    t.caption = "Timeline";
    t.fontName = "MS Shell Dlg";
    t.controls = {{"formcctrl", "", kTimelineId, kWsChild | kWsVisible, 0, 8, 40, 314, 60}};
    registerDialogTemplate(kTpl, t);
    form = std::make_unique<Form>(kTpl);
    // Goes through TimelineCtrl* so that the second cast can adjust the address down to the
    // implementation. Neither cast is checked at run time.
    timeline = static_cast<TimelineImpl*>(static_cast<TimelineCtrl*>(form->Query(kTimelineId, nullptr)));
    DaySlots d;
    d.setRange(32, 47);
    d.setRange(52, 54);
    d.setRange(64, 75);
    timeline->SetSchedule(&d);
    timeline->Redraw();
  }
  std::unique_ptr<Form> form;
  TimelineImpl* timeline = nullptr;
};

Host& host() {
  // Built on the first call and shared by both benchmarks, outside their timed loops.
  static Host h;
  return h;
}

void BM_HoverSavedStrip(benchmark::State& state) {
  TimelineImpl* t = host().timeline;
  const TimelineGeometry& g = t->Geometry();
  int32_t s = 40;
  for (auto _ : state) {
    // Goes 41, 40, 41 and so on, so that each move in the loop lands on a different slot from the
    // one before; both lie inside the range 32 to 47 set in Host.
    s = s == 40 ? 41 : 40;
    t->Mouse(kMouseMove, 0, g.slotX(s), g.barTop, 0);
  }
  state.SetItemsProcessed(state.iterations());
}

void BM_HoverFullRepaint(benchmark::State& state) {
  TimelineImpl* t = host().timeline;
  int32_t s = 40;
  for (auto _ : state) {
    s = s == 40 ? 41 : 40;
    // The picture goes first, as painting it afterwards would cover the arrow.
    t->PaintPicture();
    t->DrawArrow(s);
  }
  state.SetItemsProcessed(state.iterations());
}

BENCHMARK(BM_HoverSavedStrip);
BENCHMARK(BM_HoverFullRepaint);

}  // namespace

int main(int argc, char** argv) {
  return runSideBySide(argc, argv,
                       {{"BM_HoverSavedStrip", "BM_HoverFullRepaint", "hover move, saved strip vs full repaint", 2.0}});
}
