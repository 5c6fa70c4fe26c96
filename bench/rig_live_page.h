// The benchmark programs' live page: a simulated comm of ten devices of
// analog values and a page of bar graphs, LEDs and numeric fields bound to
// them, one item a value, in the process's project. A program that includes
// this header links what it includes (bench/CMakeLists.txt).
#pragma once

#include <string>
#include <vector>

#include "model/blk_value.h"
#include "model/commdef.h"
#include "model/controllerdef.h"
#include "model/devicedef.h"
#include "model/pagedef.h"
#include "model/project_mgr.h"

constexpr int32_t kLivePageDevices = 10;

// Adds the comm and a page "Bench" of points items (25 to a row) to
// theProject; the page and its blocks, one an item.
inline PageDef* addLivePage(int points, std::vector<FncBlkDef*>* bound = nullptr) {
  CountedPtr<CommDef> comm(newCommDef(5, 0, "simbench"));
  theProject->getDefaultController()->addComm(comm, -1);
  std::vector<FncBlkDef*> blocks;
  for (int32_t d = 0; d < kLivePageDevices; ++d) {
    CountedPtr<DeviceDef> dev(newDefaultDevice(14, ("Dev" + std::to_string(d + 1)).c_str(), d + 1, 0));
    while (dev->countBlocks(kAllBlocksMask) > 0) dev->removeBlock(0);
    dev->setScanMode(SCAN_ON);
    comm->addDevice(dev, -1);
    for (int32_t b = 0; b < points / kLivePageDevices; ++b) {
      CountedPtr<FncBlkDef> blk(newBlockDef(BT_AV, ("AV" + std::to_string(b)).c_str(), 0));
      static_cast<AVFncBlkDef*>(blk.get())->useInitial = true;
      static_cast<AVFncBlkDef*>(blk.get())->initialValue = static_cast<float>(b);
      dev->addBlock(blk);
      blocks.push_back(blk.get());
    }
  }
  PageDef* page = theProject->addPage("Bench");
  const int32_t columns = 25;
  for (size_t i = 0; i < blocks.size(); ++i) {
    const int32_t x = static_cast<int32_t>(i % columns) * 6400, y = static_cast<int32_t>(i / columns) * 6400;
    PageItemDef* item = nullptr;
    switch (i % 3) {
      case 0: item = new BarGraphItemDef(page, x, y, 6000, 6000, blocks[i], 0); break;
      case 1: item = new LEDItemDef(page, x, y, 6000, 3000, blocks[i], 0); break;
      default: item = new NumericItemDef(page, x, y, 6000, 3000, blocks[i], 0); break;
    }
    page->addItem(CountedPtr<PageItemDef>(item));
  }
  if (bound != nullptr) *bound = blocks;
  return page;
}
