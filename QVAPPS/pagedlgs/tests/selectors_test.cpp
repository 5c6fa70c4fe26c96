// The two point selectors over the plant: where they open, what their
// filters list, what "Ok" binds, and the chosen list of the multi selector.
#include <QTimer>
#include <cstdio>

#include "QVAPPS/pagedlgs/pagedlgs.h"
#include "dlg_fixture.h"
#include "model/pageitemdef.h"

namespace pdtest {
namespace {

using PointSelector = PageDialogs;
using MultiSelector = PageDialogs;

// A cord above block level gives an empty name, so an item left unbound cannot match an expected
// block name.
std::string nameOfCord(const DefCord& c) { return c.level == kCordBlock ? c.blockName : ""; }

// The handler is registered before showPointFinder because that call runs the dialog modally and
// returns after it closes. The seen flag proves the handler ran; otherwise its expectations would
// be skipped unnoticed.
TEST_F(PointSelector, LedOnDigitalBlockOpensOnItsDeviceWithTheRowSelected) {
  LEDItemDef led(page, 0, 0, 20, 20, pump, 0);
  bool seen = false;
  whenShown(IDD_POINT_FINDER, [&](Form* f) {
    seen = true;
    EXPECT_EQ(captionOf(f), "Point Selector");
    EXPECT_EQ(treeSelection(f), room1->getDisplayName(emptyDefCord));
    EXPECT_TRUE(isChecked(f, IDC_PD_DIGITAL));
    EXPECT_FALSE(isChecked(f, IDC_PD_ANALOG));
    EXPECT_FALSE(isChecked(f, IDC_PD_READ_ONLY));
    const std::vector<std::string> rows = rowsOf(f, IDC_PD_LIST);
    EXPECT_EQ(rowNamed(f, IDC_PD_LIST, "Temp"), -1) << "an analog block under the Digital filter";
    EXPECT_NE(rowNamed(f, IDC_PD_LIST, "Fan"), -1);
    // Selecting the block's device in the constructor refills the list, and the refill looks for
    // the item's current block to select its row.
    EXPECT_EQ(selectedRowsOf(f, IDC_PD_LIST), std::vector<int>{rowNamed(f, IDC_PD_LIST, "PumpOn")});
    renderPicture(f, "point_finder_led");
    // Another row and Read-Only, then "Ok".
    selectRows(f, IDC_PD_LIST, {rowNamed(f, IDC_PD_LIST, "Fan")});
    // The check box changes the form's own flag; the item gets it in accept, together with the
    // block.
    press(f, IDC_PD_READ_ONLY);
    press(f, IDC_PD_OK);
  });
  showPointFinder(parent.get(), &led);
  EXPECT_TRUE(seen);
  EXPECT_EQ(nameOfCord(led.cord), "Fan");
  EXPECT_EQ(led.readOnly, 1);
  EXPECT_EQ(blockOfPointItem(&led), fan);
}

// A numeric item is not digital, so the form starts with Analog on and Digital off.
TEST_F(PointSelector, NumericStartsOnAnalogAndCancelChangesNothing) {
  NumericItemDef num(page, 0, 0, 20, 20, temp, 1);
  const DefCord before = num.cord;
  whenShown(IDD_POINT_FINDER, [&](Form* f) {
    EXPECT_TRUE(isChecked(f, IDC_PD_ANALOG));
    EXPECT_FALSE(isChecked(f, IDC_PD_DIGITAL));
    EXPECT_TRUE(isChecked(f, IDC_PD_READ_ONLY));
    EXPECT_EQ(rowNamed(f, IDC_PD_LIST, "Fan"), -1);
    EXPECT_EQ(selectedRowsOf(f, IDC_PD_LIST), std::vector<int>{rowNamed(f, IDC_PD_LIST, "Temp")});
    // This turns the form's flag off while the item still holds 1. Cancel does not go through
    // accept, so the 1 must survive.
    press(f, IDC_PD_READ_ONLY);
    press(f, kCancel);
  });
  showPointFinder(parent.get(), &num);
  EXPECT_TRUE(num.cord.equals(before));
  EXPECT_EQ(num.readOnly, 1);
}

// Each filter change refills the list at once and drops the chosen row, unless the item's current
// block is still listed.
TEST_F(PointSelector, BothFiltersOffListNothingAndOkKeepsTheItem) {
  LEDItemDef led(page, 0, 0, 20, 20, pump, 0);
  whenShown(IDD_POINT_FINDER, [&](Form* f) {
    ASSERT_FALSE(rowsOf(f, IDC_PD_LIST).empty());
    press(f, IDC_PD_DIGITAL);
    EXPECT_FALSE(isChecked(f, IDC_PD_DIGITAL));
    EXPECT_TRUE(rowsOf(f, IDC_PD_LIST).empty());
    // Analog alone lists the analog blocks of the same node.
    press(f, IDC_PD_ANALOG);
    EXPECT_NE(rowNamed(f, IDC_PD_LIST, "Temp"), -1);
    EXPECT_EQ(rowNamed(f, IDC_PD_LIST, "PumpOn"), -1);
    press(f, IDC_PD_ANALOG);
    EXPECT_TRUE(rowsOf(f, IDC_PD_LIST).empty());
    // The last refill left row_ at -1, so accept returns before it touches the item and the LED
    // stays on PumpOn.
    press(f, IDC_PD_OK);
  });
  showPointFinder(parent.get(), &led);
  EXPECT_EQ(blockOfPointItem(&led), pump);
}

// The internal comm has no node of its own in the tree, so the form opens on the controller, whose
// key leads back to the internal device.
TEST_F(PointSelector, InternalCommBlockOpensOnItsController) {
  ControllerDef* node = theProject->controllerOfCord(DefCord::forController(plant::kNode));
  ASSERT_NE(node, nullptr);
  // The block is digital so that it passes the filter an LED starts with.
  FncBlkDef* alarm = addBlock(node->getInternalDevice(), BT_DV, "Alarm");
  LEDItemDef led(page, 0, 0, 20, 20, alarm, 0);
  whenShown(IDD_POINT_FINDER, [&](Form* f) {
    EXPECT_EQ(treeSelection(f), plant::kNode);
    EXPECT_EQ(selectedRowsOf(f, IDC_PD_LIST), std::vector<int>{rowNamed(f, IDC_PD_LIST, "Alarm")});
    // A device node of that controller lists its own blocks instead.
    ASSERT_TRUE(selectTreeNode(f, deviceAt(plant::kNode, plant::kNodeComm, 4)->getDisplayName(emptyDefCord)));
    EXPECT_EQ(rowNamed(f, IDC_PD_LIST, "Alarm"), -1);
    press(f, kCancel);
  });
  showPointFinder(parent.get(), &led);
}

// The name differs from DefaultController in case alone, which the comparison ignores.
TEST_F(PointSelector, ControllerNamedDefaultControllerListsNothing) {
  // A project whose default controller carries no implicit mark shows it.
  installProject();
  ControllerDef* own =
      theProject->addController(CountedPtr<ControllerDef>(newControllerDef(CT_LOCAL, 0, "defaultCONTROLLER")));
  ControllerDef* other = theProject->addController(CountedPtr<ControllerDef>(newControllerDef(CT_NETWORK, 0, "North")));
  addBlock(own->getInternalDevice(), BT_AV, "Own1");
  addBlock(other->getInternalDevice(), BT_AV, "North1");
  // With no block bound, the form selects no node itself. A bar graph starts on Analog, so Own1
  // would pass the filter and an empty list must come from the controller's name.
  BarGraphItemDef bar(nullptr, 0, 0, 20, 20, nullptr, 0);
  whenShown(IDD_POINT_FINDER, [&](Form* f) {
    ASSERT_TRUE(selectTreeNode(f, "North"));
    // North is checked first to show that an ordinary controller does list its internal blocks.
    EXPECT_NE(rowNamed(f, IDC_PD_LIST, "North1"), -1);
    ASSERT_TRUE(selectTreeNode(f, "defaultCONTROLLER"));
    EXPECT_TRUE(rowsOf(f, IDC_PD_LIST).empty());
    press(f, IDC_PD_READ_ONLY);
    // Refilling for a node without blocks also clears the remembered key, so accept stops early
    // and the Read-Only change is lost with it.
    press(f, IDC_PD_OK);
  });
  showPointFinder(parent.get(), &bar);
  EXPECT_TRUE(bar.cord.isEmpty());
  EXPECT_EQ(bar.readOnly, 0);
}

// The row table is as long as the device's list: a block far past row 512
// is shown selected and is the one bound.
TEST_F(PointSelector, DeviceWithMoreThan512ListedBlocks) {
  DeviceDef* big = deviceAt("DefaultController", plant::kGatewayComm, 1);
  ASSERT_NE(big, nullptr);
  // Three digits keep the names distinct and of equal length, from D000 to D599.
  for (int i = 0; i < 600; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "D%03d", i);
    addBlock(big, BT_DV, name);
  }
  const int32_t at = big->findBlock("D580");
  ASSERT_GE(at, 0);
  LEDItemDef led(page, 0, 0, 20, 20, big->getBlockAt(at).get(), 0);
  whenShown(IDD_POINT_FINDER, [&](Form* f) {
    // At least the 580 digital blocks D000 to D579 come before D580 in index order, so its row
    // lies past 512 whatever the device held before.
    const int row580 = rowNamed(f, IDC_PD_LIST, "D580");
    ASSERT_GT(row580, 512);
    EXPECT_EQ(selectedRowsOf(f, IDC_PD_LIST), std::vector<int>{row580});
    // A deselect clears row_ only when it names the current row, so a late one for D580 cannot
    // undo the choice of D599.
    selectRows(f, IDC_PD_LIST, {rowNamed(f, IDC_PD_LIST, "D599")});
    press(f, IDC_PD_OK);
  });
  showPointFinder(parent.get(), &led);
  EXPECT_EQ(nameOfCord(led.cord), "D599");
}

// The item starts without a block, so the test has to pick the device node before there are rows
// to choose from.
TEST_F(PointSelector, ActivatingARowAccepts) {
  NumericItemDef num(page, 0, 0, 20, 20, nullptr, 0);
  whenShown(IDD_POINT_FINDER, [&](Form* f) {
    ASSERT_TRUE(selectTreeNode(f, room1->getDisplayName(emptyDefCord)));
    selectRows(f, IDC_PD_LIST, {rowNamed(f, IDC_PD_LIST, "Temp")});
    auto* l = qobject_cast<QTreeWidget*>(widgetOf(f, IDC_PD_LIST));
    // Activating a row is handled like Ok, so no button press follows. The row is selected
    // beforehand because accept reads row_, not the activated item.
    Q_EMIT l->itemDoubleClicked(l->topLevelItem(rowNamed(f, IDC_PD_LIST, "Temp")), 0);
  });
  showPointFinder(parent.get(), &num);
  EXPECT_EQ(blockOfPointItem(&num), temp);
}

// The list starts empty, so every entry in the result comes from the Add presses below.
TEST_F(MultiSelector, AddingTheSameBlockTwiceKeepsOneEntry) {
  std::vector<FncBlkDef*> blocks;
  whenShown(IDD_MULTI_POINT_FINDER, [&](Form* f) {
    EXPECT_TRUE(isChecked(f, IDC_PD_ANALOG));
    EXPECT_TRUE(isChecked(f, IDC_PD_DIGITAL));
    ASSERT_TRUE(selectTreeNode(f, room1->getDisplayName(emptyDefCord)));
    selectRows(f, IDC_PD_BLOCKS, {rowNamed(f, IDC_PD_BLOCKS, "Fan")});
    press(f, IDC_PD_ADD);
    selectRows(f, IDC_PD_BLOCKS, {rowNamed(f, IDC_PD_BLOCKS, "Fan")});
    press(f, IDC_PD_ADD);
    EXPECT_EQ(rowsOf(f, IDC_PD_CHOSEN), std::vector<std::string>{"Fan"});
    // Fan is already chosen, so this mixed selection adds Temp alone and the list grows from one
    // entry to two.
    selectRows(f, IDC_PD_BLOCKS, {rowNamed(f, IDC_PD_BLOCKS, "Temp"), rowNamed(f, IDC_PD_BLOCKS, "Fan")});
    press(f, IDC_PD_ADD);
    EXPECT_EQ(rowsOf(f, IDC_PD_CHOSEN).size(), 2u);
    press(f, IDC_PD_OK);
  });
  showMultiPointFinder(parent.get(), blocks);
  // The order is that of adding: Fan comes first although Temp was put into the device before it.
  EXPECT_EQ(blocks, (std::vector<FncBlkDef*>{fan, temp}));
}

TEST_F(MultiSelector, StartsFromTheCallersBlocksAndRemovesSelected) {
  DeviceDef* office = deviceAt(plant::kNode, plant::kNodeComm, 4);
  FncBlkDef* remote = addBlock(office, BT_AV, "Supply");
  // Temp is given twice on purpose: four entries must open as three rows, Temp, Fan and Supply,
  // with the first Temp keeping its place.
  std::vector<FncBlkDef*> blocks{temp, fan, temp, remote};
  whenShown(IDD_MULTI_POINT_FINDER, [&](Form* f) {
    // Blocks of two controllers share no level: each row is its whole path.
    const std::vector<std::string> rows = rowsOf(f, IDC_PD_CHOSEN);
    // A fatal check, because rows[2] is read below.
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_NE(rows[0].find("Temp"), std::string::npos);
    EXPECT_NE(rows[0].find(plant::kSerialComm), std::string::npos);
    EXPECT_NE(rows[2].find("Supply"), std::string::npos);
    // The device of the last block is open.
    EXPECT_EQ(treeSelection(f), office->getDisplayName(emptyDefCord));
    EXPECT_NE(rowNamed(f, IDC_PD_BLOCKS, "Supply"), -1);
    renderPicture(f, "multi_point_finder");
    // Removing rows 0 and 2 in one press must leave the middle one; deleting by stale positions
    // would take the wrong row.
    selectRows(f, IDC_PD_CHOSEN, {0, 2});
    press(f, IDC_PD_REMOVE);
    // With one block left the row is the bare name again, no longer the whole path.
    EXPECT_EQ(rowsOf(f, IDC_PD_CHOSEN), std::vector<std::string>{"Fan"});
    press(f, IDC_PD_OK);
  });
  showMultiPointFinder(parent.get(), blocks);
  EXPECT_EQ(blocks, std::vector<FncBlkDef*>{fan});
}

// Add and Remove work on the dialog's list; the caller's vector must stay as it was until Ok.
TEST_F(MultiSelector, CancelKeepsTheListAndBothFiltersOffListNothing) {
  std::vector<FncBlkDef*> blocks{temp};
  whenShown(IDD_MULTI_POINT_FINDER, [&](Form* f) {
    EXPECT_EQ(rowsOf(f, IDC_PD_CHOSEN), std::vector<std::string>{"Temp"});
    // Checked before the filters go off, so that the empty list below is their doing and not that
    // of a device without blocks.
    ASSERT_FALSE(rowsOf(f, IDC_PD_BLOCKS).empty());
    press(f, IDC_PD_ANALOG);
    press(f, IDC_PD_DIGITAL);
    EXPECT_TRUE(rowsOf(f, IDC_PD_BLOCKS).empty());
    // With no rows listed there is nothing to add, so the chosen list still holds Temp alone and
    // row 0 exists for the removal.
    press(f, IDC_PD_ADD);
    selectRows(f, IDC_PD_CHOSEN, {0});
    press(f, IDC_PD_REMOVE);
    EXPECT_TRUE(rowsOf(f, IDC_PD_CHOSEN).empty());
    press(f, kCancel);
  });
  showMultiPointFinder(parent.get(), blocks);
  // The dialog's list was empty when it closed, so finding Temp here shows that Cancel copied
  // nothing back.
  EXPECT_EQ(blocks, std::vector<FncBlkDef*>{temp});
}

}  // namespace
}  // namespace pdtest
