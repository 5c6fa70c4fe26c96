// A project for the page editor: the default controller with a comm "sim1"
// of one device "Dev3" (address 3) whose values "Temp", "Level" and "Pump"
// the page "Main" shows: a bar graph, an LED, a numeric field, the three
// text styles, a picture, a link to "Boiler" and a trend chart of Temp. A
// stand-in main window records what the contents tell it.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "Graphics/sizedtools.h"
#include "QVAPPS/pageedit/paste/itempastebuffer.h"
#include "mainform/mainform.h"
#include "model/blk_value.h"
#include "model/commdef.h"
#include "model/controllerdef.h"
#include "model/devicedef.h"
#include "model/pagedef.h"
#include "model/project_mgr.h"
#include "platform/ui/uiwindow.h"
#include "qvtoolslib/textutil.h"
#include "testing/fixtures/valueblocks.h"

namespace pageedit {

enum Item { kBar, kLed, kNumeric, kText0, kText1, kText2, kPicture, kLink, kTrend, kItemCount };

class RecordingMainForm : public QVMainForm {
 public:
  bool syncDeviceProgram(ControllerRT*, DeviceDef*) override { return false; }
  void enableBlockCommands(bool enable) override { blockCommands.push_back(enable); }
  void enablePasteBlocks() override {}
  char* getProjectName(char* buffer, int) override { return buffer; }
  void selectPage(const char* name) override { selectedPages.emplace_back(name); }
  std::vector<bool> blockCommands;
  std::vector<std::string> selectedPages;
};

// The page "Main" on the project in theProject.
inline PageDef* addEditorPage() {
  ControllerDef* main = theProject->getDefaultController();
  CountedPtr<CommDef> comm(newCommDef(5, 0, "sim1"));
  main->addComm(comm, -1);
  CountedPtr<DeviceDef> dev(newDefaultDevice(14, "Dev3", 3, 0));
  while (dev->countBlocks(kAllBlocksMask) > 0) dev->removeBlock(0);
  comm->addDevice(dev, -1);
  FncBlkDef* temp = addInitialAnalog(dev.get(), "Temp", 21.5f, "C", 100.0f);
  FncBlkDef* level = addInitialAnalog(dev.get(), "Level", 63.0f, "%", 100.0f);
  FncBlkDef* pump = addInitialAnalog(dev.get(), "Pump", 1.0f, "", 100.0f);
  PageDef* page = theProject->addPage("Main");
  page->addItem(CountedPtr<PageItemDef>(new BarGraphItemDef(page, 6000, 8000, 0, 0, level, 0)));
  page->addItem(CountedPtr<PageItemDef>(new LEDItemDef(page, 30000, 8000, 0, 0, pump, 0)));
  page->addItem(CountedPtr<PageItemDef>(new NumericItemDef(page, 30000, 30000, 0, 0, temp, 0)));
  page->addItem(CountedPtr<PageItemDef>(new TextItemDef(page, 62000, 6000, 0, 0, 0, "Boiler house")));
  page->addItem(CountedPtr<PageItemDef>(new TextItemDef(page, 62000, 18000, 0, 0, 1, "Supply")));
  page->addItem(CountedPtr<PageItemDef>(new TextItemDef(page, 62000, 28000, 0, 0, 2, "Return")));
  page->addItem(CountedPtr<PageItemDef>(new ImageItemDef(page, 90000, 40000, 20000, 20000, "logo.bmp")));
  page->addItem(CountedPtr<PageItemDef>(new LinkItemDef(page, 62000, 66000, 0, 0, "To boiler", "Boiler")));
  auto* trend = new GraphItemDef(page, 6000, 76000, 60000, 30000);
  DefCord tc;
  temp->getCord(tc);
  trend->cords.push_back(tc);
  page->addItem(CountedPtr<PageItemDef>(trend));
  return page;
}

// A project with the page, the clipboard and the stand-in main window.
class PageFixture : public ::testing::Test {
 public:
  PageFixture() {
    platform::ui::ensureApplication();
    installProject();
    page_ = addEditorPage();
    theProject->addPage("Boiler");
    makeItemPasteBuffer();
    setMainForm(&mainForm_);
  }
  ~PageFixture() override {
    setMainForm(nullptr);
    g_itemPasteBuffer = CountedPtr<ItemPasteBuffer>();
    theProject.release();
  }

  RecordingMainForm mainForm_;
  PageDef* page_ = nullptr;
};

}  // namespace pageedit
