// A page of the plant fixture project, through the web viewer definition
// built from the project, compiled: the element numbers, value slots and
// page-data lines name the project's own controller, comm and blocks.
#include <gtest/gtest.h>

#include "QVAPPS/webviewer/vviewerdef.h"
#include "compiledpage.h"
#include "model/commdef.h"
#include "model/controllerdef.h"
#include "model/devicedef.h"
#include "model/fncblkdef.h"
#include "model/pageitemdef.h"
#include "model/project_mgr.h"
#include "testing/fixtures/fixtureprojects.h"

namespace {

// Adds blocks to the plant project's devices, places them on a page and compiles that page through
// the project's own viewer definition. plantBlock finds the device by comm name and address, and
// returns null when there is none, which the test checks before it builds any item. The project is
// global, so it has to be built before the first lookup.
FncBlkDef* plantBlock(const char* comm, int32_t address, const char* name, int32_t format) {
  ControllerDef* node = theProject->getDefaultController();
  CommDef* line = node->getCommAt(node->findComm(comm));
  DeviceDef* device = line ? line->getDeviceAt(line->indexOfAddress(address)) : nullptr;
  if (device == nullptr) return nullptr;
  CountedPtr<FncBlkDef> b(newBlockDef(BT_AV, name, 0));
  b->units.format = format;
  device->addBlock(b);
  return device->getBlockAt(device->findBlock(name)).get();
}

}  // namespace

TEST(WebPageCompilerProject, ThePlantOverviewCompilesFromTheProject) {
  buildPlantProject();
  FncBlkDef* temp = plantBlock(plant::kSerialComm, 3, "Temp", 5);
  FncBlkDef* pump = plantBlock(plant::kSerialComm, 5, "Pump", 0);
  ASSERT_NE(temp, nullptr);
  ASSERT_NE(pump, nullptr);
  PageDef* page = theProject->getPage(theProject->findPage(plant::kPage1));
  page->addItem(CountedPtr<PageItemDef>(new TextItemDef(page, 10, 10, 50, 10, 0, "Plant")));
  // Temp's format is 5, but the drawing shows decimal_point 3, the most it allows. The last
  // argument, 1 here and 0 for the lamp, comes back as the readonly attribute.
  page->addItem(CountedPtr<PageItemDef>(new BarGraphItemDef(page, 10, 30, 20, 60, temp, 1)));
  page->addItem(CountedPtr<PageItemDef>(new LinkItemDef(page, 60, 30, 40, 10, "Boiler", plant::kPage2)));
  page->addItem(CountedPtr<PageItemDef>(new LEDItemDef(page, 60, 50, 40, 10, pump, 0)));

  vViewerDefImpl def(*theProject);
  std::unique_ptr<WebPageCompiler> c(newWebPageCompiler(def, {}));
  int32_t overview = -1;
  // The page is looked up by its file name, so the test does not depend on the order of the
  // project's pages.
  for (int32_t i = 0; i < c->PageCount(); ++i) {
    if (std::string(c->HtmlFileName(i)) == std::string(plant::kPage1) + ".htm") overview = i;
  }
  ASSERT_NE(overview, -1);
  const std::string svg = textOf(c->WriteSvg(overview));
  const std::string script = textOf(c->WriteScript(overview));
  const std::string pageData = textOf(c->WritePageData(overview));
  EXPECT_NE(svg.find("<g id='bar_1' readonly='1' units='' decimal_point='3'"), std::string::npos);
  EXPECT_NE(svg.find("xlink:href='Boiler.htm'"), std::string::npos);
  EXPECT_NE(svg.find("<g id='led_3' readonly='0'"), std::string::npos);
  // The text is item 0 and the link item 2. Neither has a value, so the list goes from bar_1 to
  // led_3.
  EXPECT_EQ(scriptList(script, "Dyns"), "var Dyns = [\r\n  new BarItem('bar_1'),\r\n  new LEDItem('led_3')];");
  const std::string controller = theProject->getDefaultController()->getName();
  // One line per point in slot order, with the device addresses 3 and 5 that plantBlock was given,
  // then an empty line that ends the data.
  EXPECT_EQ(pageData,
            "\"" + controller + "\",\"comm1\",3,\"Temp\"\r\n\"" + controller + "\",\"comm1\",5,\"Pump\"\r\n\r\n");
}
