// The graphic page pane in the real main window with the all-on OEM text:
// the plant's simulated comm gets a device whose value the page "Overview"
// shows beside a link to "Boiler"; "Boiler" links to a page that does not
// exist.
#include <QTest>

#include <chrono>
#include <thread>

#include "QVAPPS/live/viewerqv_impl.h"
#include "QVAPPS/pageedit/paste/itempastebuffer.h"
#include "QVAPPS/pageedit/viewereditormain.h"
#include "QVAPPS/pageedit/vieweditorqv.h"
#include "forms_src/cctrl.h"
#include "main_fixture.h"
#include "pagepane_fixture.h"
#include "model/blk_value.h"
#include "model/commdef.h"
#include "model/controllerdef.h"
#include "model/devicedef.h"
#include "model/pagedef.h"
#include "model/pageitemdef.h"
#include "runtime/factory/localrtfactory.h"
#include "testing/fakes/fakeclock.h"
#include "testing/forms/formdriver.h"

namespace {

constexpr float kTemp = 21.5f;

// The plant with its live page, saved to path.
void writeLivePlant(const std::string& path) {
  buildPlantProject();
  ControllerDef* main = theProject->getDefaultController();
  CommDef* sim = main->getCommAt(main->findComm(plant::kSimComm));
  ASSERT_NE(sim, nullptr);
  CountedPtr<DeviceDef> dev(newDefaultDevice(14, "Dev3", 3, 0));
  while (dev->countBlocks(kAllBlocksMask) > 0) dev->removeBlock(0);
  dev->setScanMode(SCAN_ON);
  sim->addDevice(dev, -1);
  CountedPtr<FncBlkDef> temp(newBlockDef(BT_AV, "Temp", 0));
  auto* av = static_cast<AVFncBlkDef*>(temp.get());
  av->useInitial = true;
  av->initialValue = kTemp;
  temp->units.format = 1;
  temp->units.high = 40.0f;
  dev->addBlock(temp);
  PageDef* overview = theProject->getPage(theProject->findPage(plant::kPage1));
  PageDef* boiler = theProject->getPage(theProject->findPage(plant::kPage2));
  overview->addItem(CountedPtr<PageItemDef>(new NumericItemDef(overview, 10000, 10000, 0, 0, temp.get(), 0)));
  overview->addItem(CountedPtr<PageItemDef>(new BarGraphItemDef(overview, 40000, 10000, 0, 0, temp.get(), 0)));
  overview->addItem(
      CountedPtr<PageItemDef>(new LinkItemDef(overview, 10000, 60000, 0, 0, "To boiler", plant::kPage2)));
  boiler->addItem(CountedPtr<PageItemDef>(new LinkItemDef(boiler, 10000, 10000, 0, 0, "Lost", "Nowhere")));
  const char* error = nullptr;
  ASSERT_TRUE(theProject->saveAs(path.c_str(), &error)) << (error != nullptr ? error : "");
  theProject.release();
}

class PagePane : public PagePaneBench {
 protected:
  void SetUp() override {
    Workbench::SetUp();
    // A test before may have left another factory, or none, in its place.
    setControllerRuntimeFactory(installControllerRuntimeFactory());
    const std::string path = folder / "live.prj";
    writeLivePlant(path);
    startOnPages(path);
  }
  void TearDown() override {
    setMainForm(nullptr);
    Workbench::TearDown();
    g_itemPasteBuffer = CountedPtr<ItemPasteBuffer>();
  }
  // Ticks the pane (its 50 ms timer) until every point item has a value,
  // the simulated comm stepping on the fake clock.
  bool tickUntilValues() {
    for (int i = 0; i < 4000; ++i) {
      pane->timer();
      PointItemList* list = viewer()->Points();
      if (list != nullptr && list->State() == PointListState::Apply && list->Cursor() == list->Count() && list->Count() > 0) {
        pane->timer();
        return true;
      }
      clock.AdvanceMs(50);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
  }
  // A pixel of the viewer's hit map that names the item.
  GdiPoint pixelOf(int item) {
    DIBSect* map = viewer()->HitMap();
    for (int y = 0; map != nullptr && y < map->Height(); y += 2)
      for (int x = 0; x < map->Width(); x += 2)
        if (static_cast<int>(map->GetPixel(x, y)) == item) return {x, y};
    return {-1, -1};
  }

  FakeClock clock;
};

TEST_F(PagePane, RunModeShowsLiveValuesAndFollowsLinksThroughTheTree) {
  select(loc({4, 0}));
  ASSERT_NE(pane->Page(), nullptr);
  EXPECT_STREQ(pane->Page()->getName(), plant::kPage1);
  EXPECT_FALSE(pane->RunMode());
  pane->newselect(kPagePaneToolbar, kPageCmdRunMode, 1);
  ASSERT_TRUE(pane->RunMode());
  ASSERT_TRUE(tickUntilValues());
  EXPECT_TRUE(renderForm(pane, std::string(QV_DIALOG_PNG_DIR) + "/qvstudio/page_pane_run_mode.png"));

  // The link: the tree selects "Boiler" and the pane stays in run mode.
  const GdiPoint link = pixelOf(2);
  ASSERT_GE(link.x, 0);
  viewer()->Mouse(kMouseMove, 0, link.x, link.y, 0);
  viewer()->Mouse(kMouseLeft, kMouseDown, link.x, link.y, kMkLButton);
  viewer()->Mouse(kMouseLeft, kMouseUp, link.x, link.y, 0);
  EXPECT_STREQ(pane->PendingPage(), plant::kPage2);
  QApplication::processEvents();
  EXPECT_TRUE(main->selectedLocation() == loc({4, 1}));
  ASSERT_NE(pane->Page(), nullptr);
  EXPECT_STREQ(pane->Page()->getName(), plant::kPage2);
  EXPECT_TRUE(pane->RunMode());

  // A link to a page that does not exist leaves the selection.
  pane->GoToPage("Nowhere");
  QApplication::processEvents();
  EXPECT_TRUE(main->selectedLocation() == loc({4, 1}));
  EXPECT_STREQ(pane->Page()->getName(), plant::kPage2);
}

TEST_F(PagePane, EditCommandsAndPasteItemsFollowTheClipboardAndCloseProjectDropsIt) {
  select(loc({4, 0}));
  EXPECT_FALSE(enabled(ID_EDIT_PASTE));
  EXPECT_FALSE(enabled(ID_EDIT_COPY));
  pane->paneUpdate();
  auto* editor = dynamic_cast<Cctrl*>(pane->Editor());
  ASSERT_NE(editor, nullptr);
  // A click on the numeric field selects it: Cut, Copy and Delete come on.
  pane->Editor()->Refresh();
  QWidget* w = editor->Window();
  ASSERT_NE(w, nullptr);
  editor->Mouse(kMouseMove, 0, 5, 5, 0);
  PageDef* page = pane->Page();
  const int before = page->itemCount();
  // Select everything with a band over the whole page.
  editor->Mouse(kMouseLeft, kMouseDown, 1, 1, kMkLButton);
  editor->Mouse(kMouseMove, 1, w->width() - 2, w->height() - 2, kMkLButton);
  editor->Mouse(kMouseLeft, kMouseUp, w->width() - 2, w->height() - 2, 0);
  EXPECT_TRUE(enabled(ID_EDIT_CUT));
  EXPECT_TRUE(enabled(ID_EDIT_COPY));
  EXPECT_TRUE(enabled(ID_EDIT_DELETE));
  EXPECT_TRUE(main->Action(ID_EDIT_COPY));
  select(loc({4, 1}));
  EXPECT_TRUE(enabled(ID_EDIT_PASTE));
  main->Action(ID_EDIT_PASTE);
  EXPECT_EQ(pane->Page()->itemCount(), 1 + before);

  // Saved first, so that Close Project asks nothing.
  const char* error = nullptr;
  ASSERT_TRUE(theProject->saveFile(&error)) << (error != nullptr ? error : "");
  ASSERT_TRUE(main->lifecycle().closeProject());
  EXPECT_EQ(pane->Page(), nullptr);
  ASSERT_TRUE(g_itemPasteBuffer.isSet());
  EXPECT_FALSE(g_itemPasteBuffer->HasContents());
}

// A device added to the simulated comm after the project was opened, as
// Add Device(s) adds it: the project has it, the running comm not yet. The
// page's Run Mode brings the comm in step (the built-in controller asks
// nothing) and its value shows, with no other pane visited first.
TEST_F(PagePane, RunModeBringsADeviceAddedSinceTheStartInStep) {
  ControllerDef* node = theProject->getDefaultController();
  CommDef* sim = node->getCommAt(node->findComm(plant::kSimComm));
  ASSERT_NE(sim, nullptr);
  CountedPtr<DeviceDef> dev(newDefaultDevice(14, "IO", 9, 0));
  while (dev->countBlocks(kAllBlocksMask) > 0) dev->removeBlock(0);
  CountedPtr<FncBlkDef> level(newBlockDef(BT_AV, "Level", 0));
  auto* av = static_cast<AVFncBlkDef*>(level.get());
  av->useInitial = true;
  av->initialValue = 7.5f;
  dev->addBlock(level);
  sim->addDevice(dev, -1);
  PageDef* overview = theProject->getPage(theProject->findPage(plant::kPage1));
  overview->addItem(CountedPtr<PageItemDef>(new NumericItemDef(overview, 10000, 30000, 0, 0, level.get(), 0)));

  select(loc({4, 0}));
  DialogWatch watch;
  pane->newselect(kPagePaneToolbar, kPageCmdRunMode, 1);
  ASSERT_TRUE(pane->RunMode());
  // The page's first read finds the device missing; the comm goes again
  // and the page reads anew.
  for (int i = 0; i < 4000 && !(viewer()->Fetch() != nullptr && viewer()->Fetch()->manager->GetValue(2) == 7.5f);
       ++i) {
    pane->timer();
    QApplication::processEvents();
    clock.AdvanceMs(50);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ASSERT_TRUE(tickUntilValues());
  PointFetch* fetch = viewer()->Fetch();
  ASSERT_NE(fetch, nullptr);
  EXPECT_FLOAT_EQ(fetch->manager->GetValue(0), kTemp);
  EXPECT_FLOAT_EQ(fetch->manager->GetValue(1), kTemp);
  EXPECT_FLOAT_EQ(fetch->manager->GetValue(2), 7.5f) << "the new device's value";
  EXPECT_TRUE(watch.seen().empty()) << watch.seen().front().caption;
}

}  // namespace

// In run mode the viewer passes Escape that no item takes on as the Cancel
// of the dialog around it: in the workbench's page pane that closes neither
// the pane nor the workbench.
TEST_F(PagePane, EscapeInRunModeClosesNeitherThePaneNorTheWorkbench) {
  select(loc({4, 0}));
  pane->newselect(kPagePaneToolbar, kPageCmdRunMode, 1);
  ASSERT_TRUE(pane->RunMode());
  QWidget* w = widgetOf(pane, kWorkbenchViewerControlId);
  ASSERT_NE(w, nullptr);
  w->setFocus();
  DialogWatch watch;
  QTest::keyClick(w, Qt::Key_Escape);
  QApplication::processEvents();
  EXPECT_TRUE(theFormApp.Contains(pane->Intl()));
  EXPECT_TRUE(pane->RunMode());
  EXPECT_EQ(watch.count(IDD_YES_NO_CANCEL), 0);
  EXPECT_TRUE(theFormApp.Contains(main->Intl()));
}
