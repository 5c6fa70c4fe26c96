/*
 * Checks the display edits against real device objects, looking at the resulting blocks, the rows
 * of the display list and the change notices recorded by a fake connection. Each test builds its
 * own devices through one helper, edits them through DispEdit and reads the outcome back from the
 * device. Device types 3, 17 and 22 are used so that both name families are covered.
 */
#include "Quorvel/faceplate/dispedit.h"

#include <gtest/gtest.h>

#include <string>

#include "Quorvel/faceplate/tests/faceplate_fixture.h"
#include "model/dispparms.h"

namespace {

// Member order matters: edit is built from device.get(), so device must be declared before it. The
// destructor detaches the connection first, so the device does not point to a destroyed comm if
// another reference keeps it alive.
struct EditedDevice {
  FpRecordingComm comm;
  CountedPtr<DeviceDef> device;
  DispEdit edit;
  explicit EditedDevice(int type) : device(newDefaultDevice(type, "Dev", 7, 0)), edit(device.get()) {
    device->setParent(&comm);
  }
  ~EditedDevice() { device->setParent(nullptr); }
  bool has(const char* name) { return device->findBlock(name) >= 0; }
  DispParmList& list() { return device->getDispParms(); }
};

TEST(DispEdit, AutoBargraphRemovesBarsWithoutRecreating) {
  EditedDevice d(22);
  for (int n = 1; n <= 10; ++n) d.edit.setBar(n, true);
  EXPECT_TRUE(d.has("Bar1"));
  EXPECT_TRUE(d.has("Bar10"));
  // Bar n sits on channel -n.
  EXPECT_EQ(blockChannelOf(d.device->getBlockByName("Bar7").get()), -7);
  d.edit.setAutoBargraph(true);
  for (const char* n : {"Bar1", "Bar5", "Bar10"}) EXPECT_FALSE(d.has(n)) << n;
  EXPECT_EQ(d.list().autoBargraph, 1);
  // Counted after switching on, so only the call that switches off is measured.
  const size_t notices = d.comm.flags.size();
  d.edit.setAutoBargraph(false);  // no change notice of its own
  EXPECT_EQ(d.comm.flags.size(), notices);
  EXPECT_FALSE(d.has("Bar1"));
  EXPECT_EQ(d.list().autoBargraph, 0);
}

// Rows 0 and 2 share a single unit block on channel -8. Clearing row 0 keeps it because row 2
// still needs it; clearing row 2 as well removes it.
TEST(DispEdit, TempUnitBlockFollowsTheEntries) {
  EditedDevice d(3);
  d.edit.setRowTempUnit(0, 1);
  d.edit.setRowTempUnit(2, 1);  // grows the list
  EXPECT_EQ(d.list().count(), 3);
  EXPECT_EQ(fpCountOn(d.device.get(), -8), 1);
  d.edit.setRowTempUnit(0, 0);
  EXPECT_TRUE(d.has("oF"));
  d.edit.setRowTempUnit(2, 0);
  EXPECT_FALSE(d.has("oF"));
}

TEST(DispEdit, SpecialBlocksAreAddedOnceAndRemoved) {
  EditedDevice d(22);
  d.edit.setDisplayBlock(true);
  d.edit.setDisplayBlock(true);
  d.edit.setKeypadLock(true);
  d.edit.setAdminLock(true);
  d.edit.setBrightness(true);
  EXPECT_EQ(d.device->getBlockByName("LCD")->blockType(), BT_DSP);
  EXPECT_EQ(blockChannelOf(d.device->getBlockByName("Klock").get()), -11);
  EXPECT_EQ(d.device->getBlockByName("Admin")->blockType(), BT_LCDADMIN);
  EXPECT_EQ(d.device->getBlockByName("LBR")->blockType(), BT_LCDBRIGHTNESS);
  // Comparing totals also catches a duplicate that a lookup by name would miss.
  const int32_t count = d.device->countBlocks(kAllBlocksMask);
  d.edit.setDisplayBlock(true);
  EXPECT_EQ(d.device->countBlocks(kAllBlocksMask), count);
  for (auto set : {&DispEdit::setDisplayBlock, &DispEdit::setKeypadLock, &DispEdit::setAdminLock,
                   &DispEdit::setBrightness}) {
    (d.edit.*set)(false);
  }
  for (const char* n : {"LCD", "Klock", "Admin", "LBR"}) EXPECT_FALSE(d.has(n)) << n;
  EXPECT_EQ(d.list().addKeypadLockBlock, 0);
}

TEST(DispEdit, DiscreteItemsPerFamily) {
  EXPECT_EQ(discreteItemCount(17), 6);
  EXPECT_EQ(discreteItemCount(3), 7);
  EXPECT_STREQ(discreteItemName(17, 3), "Fan2");
  EXPECT_STREQ(discreteItemName(3, 6), "Auto");
  EXPECT_STREQ(discreteItemName(17, 6), "");
  EditedDevice d(3);
  d.edit.setDiscreteItem(1, true);
  // Item i sits on channel -(i + 1), so item 1 is on -2.
  EXPECT_EQ(blockChannelOf(d.device->getBlockByName("Med").get()), -2);
  d.edit.setDiscreteItem(1, false);
  EXPECT_FALSE(d.has("Med"));
}

// Follows the row coded "ST" through the list: it starts at row 1, moves up to row 0, is pushed
// back to row 1 by the insert and is then deleted. The count goes from 2 to 3 with the append, to
// 4 with the insert and back to 3.
TEST(DispEdit, RowEditsAndListButtons) {
  EditedDevice d(3);
  d.edit.setRowBlock(1, "SpaceTemperatureX");  // cut to 15 characters
  EXPECT_EQ(d.list().count(), 2);
  EXPECT_STREQ(d.list().at(1)->blockName, "SpaceTemperatur");
  // Setting the block of a new row also fills its code, with the same cut name.
  EXPECT_STREQ(d.list().at(1)->code, "SpaceTemperatur");
  d.edit.setRowCode(1, "ST");
  EXPECT_STREQ(d.list().at(1)->code, "ST");
  int32_t sel = d.edit.appendRow(1);  // after the last row
  EXPECT_EQ(sel, 2);
  EXPECT_EQ(d.list().count(), 3);
  EXPECT_EQ(d.edit.moveDown(2), 2);  // the last row stays
  EXPECT_EQ(d.list().at(2)->blockName[0], '\0');
  sel = d.edit.moveUp(1);
  EXPECT_EQ(sel, 0);
  EXPECT_STREQ(d.list().at(0)->code, "ST");
  d.edit.insertRow(0);
  EXPECT_EQ(d.list().count(), 4);
  EXPECT_STREQ(d.list().at(1)->code, "ST");
  d.edit.deleteRow(1);
  EXPECT_EQ(d.list().count(), 3);
  const ListButtons last = listButtonsFor(2, 3);
  EXPECT_TRUE(last.moveUp);
  EXPECT_FALSE(last.moveDown);
  const ListButtons none = listButtonsFor(-1, 3);
  EXPECT_FALSE(none.insert || none.append || none.remove || none.moveUp || none.moveDown);
}

// The source and target b get different options beforehand, so the last checks show that b keeps
// its own while its rows are replaced.
TEST(DispEdit, DistCopiesEntriesAndNotifiesEveryTarget) {
  EditedDevice source(3), a(3), b(17);
  source.edit.setRowBlock(0, "Tint");
  source.edit.setRowWrite(0, 1);
  source.list().rotateEnabled = 1;
  b.list().rotateEnabled = 0;
  b.list().blankSeconds = 42;
  // Drops the notices of the row edits above, so the final check can only be met by distribute
  // itself.
  source.comm.flags.clear();
  source.edit.distribute({a.device.get(), b.device.get()});
  for (EditedDevice* t : {&a, &b}) {
    ASSERT_EQ(t->list().count(), 1);
    EXPECT_STREQ(t->list().at(0)->blockName, "Tint");
    EXPECT_EQ(t->list().at(0)->write, 1);
    ASSERT_FALSE(t->comm.flags.empty());
    EXPECT_EQ(t->comm.flags.back() & CF_CONFIG_A, CF_CONFIG_A);
  }
  EXPECT_EQ(b.list().rotateEnabled, 0);
  EXPECT_EQ(b.list().blankSeconds, 42);
  ASSERT_FALSE(source.comm.flags.empty());
  EXPECT_EQ(source.comm.flags.back(), CF_CONFIG_A);
}

}  // namespace
