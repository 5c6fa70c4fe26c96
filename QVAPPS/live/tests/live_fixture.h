// A project for the live pages: the default controller with a simulated comm
// "sim1" of one device "Dev3" (address 3) whose analog values "Temp" (21.5,
// 0 to 40 °C), "Level" (63, 0 to 100 %) and digital value "Pump" (on) the
// page shows, and the page "Main": a bar graph, an LED, a numeric field, a
// read-only LED, the three text styles, a link to "Boiler", a trend chart of
// Temp and a picture (which the viewer skips). Runs on the program's real
// runtime factory and a fake clock.
#pragma once

#include <gtest/gtest.h>

#include <QImage>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "QVAPPS/live/viewerqv_impl.h"
#include "forms_src/cctrl.h"
#include "model/blk_value.h"
#include "model/commdef.h"
#include "model/controllerdef.h"
#include "model/devicedef.h"
#include "model/pagedef.h"
#include "model/project_mgr.h"
#include "platform/ui/uiwindow.h"
#include "runtime/factory/localrtfactory.h"
#include "testing/fakes/fakeclock.h"
#include "testing/fixtures/valueblocks.h"
#include "testing/tempfolder.h"
#include "qvtoolslib/textutil.h"

namespace live {

// Live items in page order (the picture has none).
enum Item { kBar, kLed, kNumeric, kLockedLed, kText0, kText1, kText2, kLink, kTrend, kItemCount };

// The page "Main" on the project in theProject (its sim1 device made here).
inline PageDef* addMainPage(const char* linkTarget = "Boiler") {
  ControllerDef* main = theProject->getDefaultController();
  CountedPtr<CommDef> comm(newCommDef(5, 0, "simlive"));
  main->addComm(comm, -1);
  CountedPtr<DeviceDef> dev(newDefaultDevice(14, "Dev3", 3, 0));
  while (dev->countBlocks(kAllBlocksMask) > 0) dev->removeBlock(0);
  dev->setScanMode(SCAN_ON);
  comm->addDevice(dev, -1);
  FncBlkDef* temp = addInitialAnalog(dev.get(), "Temp", 21.5f, "C", 40.0f);
  FncBlkDef* level = addInitialAnalog(dev.get(), "Level", 63.0f, "%", 100.0f);
  FncBlkDef* pump = addInitialDigital(dev.get(), "Pump", true);
  PageDef* page = theProject->addPage("Main");
  page->addItem(CountedPtr<PageItemDef>(new BarGraphItemDef(page, 6000, 8000, 12000, 60000, level, 0)));
  page->addItem(CountedPtr<PageItemDef>(new LEDItemDef(page, 30000, 8000, 12000, 12000, pump, 0)));
  page->addItem(CountedPtr<PageItemDef>(new NumericItemDef(page, 30000, 30000, 24000, 10000, temp, 0)));
  page->addItem(CountedPtr<PageItemDef>(new LEDItemDef(page, 30000, 50000, 12000, 12000, pump, 1)));
  page->addItem(CountedPtr<PageItemDef>(new TextItemDef(page, 62000, 6000, 40000, 8000, 0, "Boiler house")));
  page->addItem(CountedPtr<PageItemDef>(new TextItemDef(page, 62000, 18000, 40000, 8000, 1, "Supply")));
  page->addItem(CountedPtr<PageItemDef>(new TextItemDef(page, 62000, 28000, 40000, 8000, 2, "Return")));
  page->addItem(CountedPtr<PageItemDef>(new ImageItemDef(page, 62000, 40000, 20000, 20000, "logo.bmp")));
  page->addItem(CountedPtr<PageItemDef>(new LinkItemDef(page, 62000, 66000, 30000, 8000, "To boiler", linkTarget)));
  auto* trend = new GraphItemDef(page, 6000, 76000, 110000, 50000);
  DefCord tc;
  temp->getCord(tc);
  trend->cords.push_back(tc);
  page->addItem(CountedPtr<PageItemDef>(trend));
  theProject->rebuildRuntime(DefCord::withLevel(tc, kCordController));
  return page;
}

class Host : public ViewerqvParent {
 public:
  void GoToPage(const char* name) override { pages.emplace_back(name); }
  void GetBlockText(DefCord, int32_t, char* text) override { text[0] = '\0'; }
  const char* GetTitle() override { return title.c_str(); }
  std::vector<std::string> pages;
  std::string title = "QV";
};

// The viewer control in its own window over the page "Main".
class LiveFixture : public ::testing::Test {
 public:
  LiveFixture() {
    platform::ui::ensureApplication();
    installControllerRuntimeFactory();
    installProject();
    page_ = addMainPage();
    theProject->addPage("Boiler");
    clearCctrlFactories();
    registerViewerqvControl(kViewerProgramControlId);
    window_ = std::make_unique<CctrlWindow>(kViewerProgramControlId, nullptr);
    viewer_ = dynamic_cast<ViewerqvImpl*>(window_->Control());
    api_ = static_cast<Viewerqv*>(viewer_->Query(&host_));
  }
  ~LiveFixture() override {
    window_.reset();
    clearCctrlFactories();
    theProject.release();
  }

  // The simulated comm has stepped once: its values are there.
  void SetUp() override {
    DefCord c = Cord("Temp");
    RuntimeRef rt = theProject->runtimeOfCord(c);
    ASSERT_TRUE(rt);
    float v = -1e37f;
    for (int i = 0; i < 2000 && v != 21.5f; ++i) {
      if (!rt->DevGetV(c, v).IsOk()) v = -1e37f;
      if (v != 21.5f) {
        clock_.AdvanceMs(500);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      }
    }
    ASSERT_EQ(v, 21.5f) << "the simulated comm never stepped";
  }
  DefCord Cord(const char* block) {
    DefCord c;
    for (int32_t i = 0; i < page_->itemCount(); ++i) {
      auto* p = dynamic_cast<PointItemDef*>(page_->getItemAt(i));
      FncBlkDef* b = p != nullptr ? blockOfPointItem(p) : nullptr;
      if (b != nullptr && std::string(b->blockName) == block) b->getCord(c);
    }
    return c;
  }
  float RuntimeValue(const char* block) {
    float v = -1e37f;
    DefCord c = Cord(block);
    theProject->runtimeOfCord(c)->DevGetV(c, v);
    return v;
  }

  // Shows the page at the size; the first update builds and draws it.
  void Show(int width = 800, int height = 640) {
    viewer_->Sized(width, height);
    api_->SetPage(page_);
    api_->Refresh();
  }
  // Ticks until the point list has handed a fetch's values to every item;
  // the fetch runs on the runtime's threads, so a busy machine may take a
  // while: at least limit ticks and up to 20 s.
  bool TickUntilValues(int limit = 4000) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    for (int i = 0; i < limit || std::chrono::steady_clock::now() < deadline; ++i) {
      api_->Tick();
      PointItemList* list = viewer_->Points();
      const bool applying = list != nullptr && list->State() == PointListState::Apply;
      if (applying && list->Cursor() == list->Count() && list->Count() > 0) {
        api_->Tick();
        return true;
      }
      if (applying || i >= limit) std::this_thread::yield();
    }
    return false;
  }
  // A pixel of the hit map that names the item, or (-1, -1).
  GdiPoint PixelOf(int item) {
    DIBSect* map = viewer_->HitMap();
    for (int y = 0; map != nullptr && y < map->Height(); y += 2)
      for (int x = 0; x < map->Width(); x += 2)
        if (static_cast<int>(map->GetPixel(x, y)) == item) return {x, y};
    return {-1, -1};
  }
  void MoveTo(GdiPoint p) { viewer_->Mouse(kMouseMove, 0, p.x, p.y, 0); }
  void Click(GdiPoint p) {
    MoveTo(p);
    viewer_->Mouse(kMouseLeft, kMouseDown, p.x, p.y, kMkLButton);
    viewer_->Mouse(kMouseLeft, kMouseUp, p.x, p.y, 0);
  }
  QImage Picture() { return *viewer_->Tools()->GetMemDC()->Pixels(); }

  FakeClock clock_;
  ScratchFolder scratch_;
  Host host_;
  PageDef* page_ = nullptr;
  std::unique_ptr<CctrlWindow> window_;
  ViewerqvImpl* viewer_ = nullptr;
  Viewerqv* api_ = nullptr;
};

}  // namespace live
