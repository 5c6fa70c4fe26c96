// Building and scrolling a scroll section of 4000 cells (100 columns of 40
// rows), with the form refilling the visible rows on every scroll.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <string>
#include <vector>

#include "forms_src/form.h"
#include "forms_src/formapp.h"
#include "forms_src/formintl.h"
#include "forms_src/form_scrlsect.h"
#include "platform/ui/uistyles.h"
#include "platform/ui/uiwindow.h"

namespace {

using namespace platform::ui;
constexpr int kTpl = 900;
constexpr int kBox = 3000;
// The id lies just below 4000, where the column ids begin, so the template edit and the generated
// columns never share an id.
constexpr int kTemplateEdit = 3999;
constexpr uint32_t kVis = kWsChild | kWsVisible | kWsTabStop;

std::vector<ScrlSectColumn> columns() {
  std::vector<ScrlSectColumn> cols;
  for (int i = 0; i < 100; ++i) cols.push_back({"C", 14, kTemplateEdit, 4000 + i});
  // The section definition gets a bare pointer with no count, so this null-titled entry marks the
  // end of the list.
  cols.push_back({nullptr, 0, 0, 0});
  return cols;
}
// Must stay defined above kDef, which takes a pointer into this vector while it is being
// initialised; the vector must not change afterwards.
const std::vector<ScrlSectColumn> kColumns = columns();
const ScrlSectDef2 kDef(kBox, kColumns.data(), 0);
const ItemDef* const kDefs[] = {&kDef, nullptr};

void registerTemplate() {
  platform::DialogTemplate t;
  t.cx = 960;
  t.cy = 760;
  t.style = kWsPopup | kWsCaption | kWsVisible;
  t.fontName = "MS Shell Dlg";
  t.pointSize = 8;
  t.controls.push_back({"BUTTON", "Table", kBox, kVis | kBsGroupBox, 0, 2, 2, 950, 750});
  t.controls.push_back({"EDIT", "", kTemplateEdit, kVis, 0, 6, 30, 8, 10});
  registerDialogTemplate(kTpl, t);
}

class TableForm : public Form {
 public:
  TableForm() : Form(kTpl, kDefs) {}
  void ScrollEvent(int, ScrollSection* s) override {
    int top = s->GetTopRow();
    for (int j = 0; j < s->GetRowCount(); ++j) {
      // Fills ten of the hundred columns in each visible row, so 30 visible rows cost 300 SetNum
      // calls per scroll.
      for (int i = 0; i < s->GetColumnCount(); i += 10) SetNum(formItemId(top + j, s->GetColumnId(i)), top + j);
    }
  }
};

void setUp() {
  // Both benchmarks call this, and the library may enter a benchmark function several times; the
  // flag keeps the template from being registered twice.
  static bool done = false;
  if (done) return;
  ensureApplication();
  registerTemplate();
  done = true;
}

void closeAll() {
  while (theFormApp.Count() > 0) theFormApp.At(0)->Owner()->Close();
  theFormApp.PurgeDeleted();
  flushDeferredDeletes();
}

void BM_BuildSection(benchmark::State& state) {
  setUp();
  for (auto _ : state) {
    auto* f = new TableForm;
    benchmark::DoNotOptimize(f);
    // The destruction and the cleanup after it are inside the timed loop, so the figure covers a
    // form's whole life.
    delete f;
    closeAll();
  }
}
BENCHMARK(BM_BuildSection)->Unit(benchmark::kMillisecond);

void BM_ScrollSection(benchmark::State& state) {
  setUp();
  TableForm f;
  f.SetNum(kBox, 10000, -10);
  int row = 0;
  for (auto _ : state) {
    // Runs 0, 37, 74 up to 8991, then wraps to 28, so the position keeps changing and stays under
    // the 10000 set above.
    row = (row + 37) % 9000;
    f.SetNum(kBox, row, -1);
  }
  closeAll();
}
BENCHMARK(BM_ScrollSection)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
