// One keystroke in the comm pane's name edit over a project of 100 pages of
// 200 point items each, all bound to blocks of that comm: the uniqueness
// check, the pages' rename and the comm's new name. Its peer is the pages'
// rename alone over the same pages, the floor of any keystroke; the bound
// asks the keystroke to cost at most twice that.
#include <string>

#include "Quorvel/commpane/commpane.h"
#include "Quorvel/commpane/commpane_ids.h"
#include "forms_src/formvalue.h"
#include "model/commdef.h"
#include "model/controllerdef.h"
#include "model/devicedef.h"
#include "model/fncblkdef.h"
#include "model/pagedef.h"
#include "model/pageitemdef.h"
#include "model/project_mgr.h"
#include "platform/ui/uiwindow.h"
#include "side_by_side.h"
#include "testing/fixtures/fixtureprojects.h"

namespace {

constexpr int kPages = 100;
constexpr int kItemsPerPage = 200;

struct Scene {
  Scene() {
    platform::ui::ensureApplication();
    buildPlantProject();
    ControllerDef* node = theProject->getDefaultController();
    comm = node->getCommAt(node->findComm(plant::kSerialComm));
    std::vector<FncBlkDef*> blocks;
    for (int32_t d = 0; d < comm->deviceCount(); ++d) {
      DeviceDef* dev = comm->getDeviceAt(d);
      for (int32_t b = 0; b < dev->countBlocks(63); ++b) blocks.push_back(dev->getBlockAt(b).get());
    }
    for (int p = 0; p < kPages; ++p) {
      PageDef* page = theProject->addPage(("Page" + std::to_string(p)).c_str());
      for (int i = 0; i < kItemsPerPage; ++i) {
        FncBlkDef* block = blocks[static_cast<size_t>(i) % blocks.size()];
        page->addItem(CountedPtr<PageItemDef>(new NumericItemDef(page, i, i, 10, 10, block, 0)));
      }
    }
    pane = new COMMEditorImpl(nullptr);
    DefCord cord;
    comm->getCord(cord);
    pane->setCord(cord);
  }
  CommDef* comm = nullptr;
  COMMEditorImpl* pane = nullptr;  // lives with the program
};

Scene& scene() {
  static Scene s;
  return s;
}

void BM_RenameKeystroke(benchmark::State& state) {
  Scene& s = scene();
  TextValue names[2] = {TextValue("comm1a"), TextValue("comm1b")};
  int n = 0;
  for (auto _ : state) {
    s.pane->newvalue(IDC_CPANE_NAME, names[n ^= 1], -1);
  }
  state.SetItemsProcessed(state.iterations());
}

void BM_PagesRenameAlone(benchmark::State& state) {
  Scene& s = scene();
  DefCord from;
  s.comm->getCord(from);
  DefCord to = from;
  int n = 0;
  for (auto _ : state) {
    std::snprintf(to.commName, sizeof to.commName, "%s", (n ^= 1) != 0 ? "comm1x" : "comm1y");
    theProject->renameCordInPages(from, to);
    from = to;
  }
  // The project's pages point at the comm's name again.
  DefCord back;
  s.comm->getCord(back);
  theProject->renameCordInPages(from, back);
  state.SetItemsProcessed(state.iterations());
}

BENCHMARK(BM_RenameKeystroke)->UseRealTime();
BENCHMARK(BM_PagesRenameAlone)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  return runSideBySide(argc, argv,
                       {{"BM_RenameKeystroke/real_time", "BM_PagesRenameAlone/real_time",
                         "rename keystroke / pages' rename alone", 0.5}});
}
