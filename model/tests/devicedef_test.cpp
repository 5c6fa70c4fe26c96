/*
 * Covers the device object in memory: which blocks a new device gets for its type, where an added
 * block lands and what adding assigns to it, how blocks are found by name, index and register, and
 * which setters tell the parent comm. Blocks are shared by reference count between device and
 * test, so effects of a device call are read straight from the block that was passed in. FakeComm
 * logs calls with their flags, address and the stamp seen at that moment, which separates silent
 * setters from notifying ones. Type 0 starts with just "ADD" and type 21 with no blocks, so they
 * serve as plain starting points.
 */
#include "model/devicedef.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/blk_io.h"
#include "model/blk_misc.h"
#include "model/blk_pidfx.h"
#include "model/defcord.h"
#include "model/tests/device_helpers.h"

namespace {

using Names = std::vector<std::string>;

// The default type 19 gets four blocks, "Tint", "PCL", "MPB" and "ADD", more than the other types
// tested here.
CountedPtr<DeviceDef> testDevice(int32_t type = 19, int32_t address = 5) {
  return CountedPtr<DeviceDef>(newDefaultDevice(type, "Dev", address, 0));
}


TEST(DeviceDef, DefaultBlocksOfEveryType) {
  for (int32_t t = 0; t < 23; ++t) {
    CountedPtr<DeviceDef> d = testDevice(t);
    Names expected;
    if (t == 21) {
      EXPECT_EQ(d->getScanMode(), SCAN_OFF);
    } else {
      EXPECT_EQ(d->getScanMode(), SCAN_AUTO);
      // The names are compared in order, so they are pushed in list order: type 11 gives Tint,
      // ADD, PIR, type 19 gives Tint, PCL, MPB, ADD, and type 0 gives just ADD.
      const bool tint = (t >= 3 && t <= 8) || t == 11 || t == 12 || t == 17 || t == 19;
      if (tint) expected.push_back("Tint");
      if (t == 19) expected.insert(expected.end(), {"PCL", "MPB"});
      expected.push_back("ADD");
      if (t == 11) expected.push_back("PIR");
    }
    EXPECT_EQ(blockNames(*d), expected) << "type " << t;
    EXPECT_EQ(d->getDevType(), t);
    EXPECT_EQ(d->getSettingB(), 100000);
    EXPECT_EQ(d->getSettingC(), 0);
    EXPECT_STREQ(d->getPassword(), "");
  }
}

TEST(DeviceDef, DefaultBlockSettings) {
  CountedPtr<DeviceDef> d = testDevice(19);
  // The counted pointers here are temporaries. The raw pointers stay valid because the device
  // still holds the blocks.
  auto* tint = static_cast<AIFncBlkDef*>(d->getBlockByName("Tint").get());
  auto* pcl = static_cast<AIFncBlkDef*>(d->getBlockByName("PCL").get());
  auto* mpb = static_cast<DIFncBlkDef*>(d->getBlockByName("MPB").get());
  auto* add = static_cast<SYSFncBlkDef*>(d->getBlockByName("ADD").get());
  ASSERT_TRUE(tint && pcl && mpb && add);
  EXPECT_EQ(tint->channel, -3);
  EXPECT_EQ(tint->inputTypeMask, 0x309);
  EXPECT_EQ(tint->inputType, 0);
  EXPECT_EQ(tint->reg, 101);
  EXPECT_EQ(tint->canvasY, 1);
  EXPECT_EQ(pcl->channel, -2);
  EXPECT_EQ(pcl->inputTypeMask, 0x108);
  EXPECT_EQ(pcl->inputType, 3);
  // Rows do not follow list positions: "PCL" is second in the list but on row 3, while "MPB" is
  // third and on row 2.
  EXPECT_EQ(pcl->canvasY, 3);
  EXPECT_EQ(mpb->channel, -1);
  EXPECT_EQ(mpb->canvasY, 2);
  EXPECT_EQ(add->item, 0);
  EXPECT_EQ(add->canvasX, -100000);
  EXPECT_EQ(add->canvasY, -100000);
  for (int32_t i = 0; i < 4; ++i) EXPECT_EQ(d->getBlockAt(i)->parent, d.get());
}

TEST(DeviceDef, BlockOrderAfterInsertsRemovalsAndRenames) {
  CountedPtr<DeviceDef> d = testDevice(0);  // only "ADD"
  d->addBlock(countedBlock(BT_AV, "AV1"));
  d->addBlock(CountedPtr<FncBlkDef>(new DIFncBlkDef("DI1", 1)));
  d->addBlock(CountedPtr<FncBlkDef>(new AIFncBlkDef("AI5", 5)));
  d->addBlock(countedBlock(BT_AV, "AV2"));
  d->addBlock(CountedPtr<FncBlkDef>(new AIFncBlkDef("AI2", 2)));
  // Physical inputs come first, analog before digital and sorted by channel, so AI2 goes ahead of
  // the earlier AI5. Blocks of equal rank, such as AV1 and AV2, keep the order in which they were
  // added, and "ADD" stays last.
  EXPECT_EQ(blockNames(*d), (Names{"AI2", "AI5", "DI1", "AV1", "AV2", "ADD"}));
  EXPECT_EQ(d->indexOfBlockDef(d->getBlockByName("AV2").get()), 4);

  d->removeBlock(1);
  d->removeBlock(7);  // outside: nothing
  d->removeBlock(-1);
  EXPECT_EQ(blockNames(*d), (Names{"AI2", "DI1", "AV1", "AV2", "ADD"}));
  d->getBlockAt(2)->setBlockName("ZZ");  // names do not move blocks
  // The new AV block goes behind its equals, after AV2, even though the first of them is now
  // called "ZZ". A sort by name would have put it elsewhere.
  d->addBlock(countedBlock(BT_AV, "AV3"));
  EXPECT_EQ(blockNames(*d), (Names{"AI2", "DI1", "ZZ", "AV2", "AV3", "ADD"}));
  // insertBlock returns the index where the block landed. Channel 1 sorts ahead of channel 2,
  // hence 0.
  EXPECT_EQ(d->insertBlock(CountedPtr<FncBlkDef>(new AIFncBlkDef("AI1", 1))), 0);
}

// A removed block that someone still holds no longer points at the device,
// which may be freed before it.
TEST(DeviceDef, RemovedBlockForgetsItsDevice) {
  // Declared outside the inner scope so that the block outlives the device.
  CountedPtr<FncBlkDef> kept;
  {
    CountedPtr<DeviceDef> d = testDevice(0);
    d->addBlock(countedBlock(BT_AV, "AV1"));
    const int32_t at = d->findBlock("AV1");
    ASSERT_GE(at, 0);
    kept = d->getBlockAt(at);
    ASSERT_EQ(kept->parent, d.get());
    d->removeBlock(at);
    EXPECT_EQ(kept->parent, nullptr);
  }
  DefCord cord;
  kept->getCord(cord);  // asks no freed device: a block-only address
  // Level 4 marks a block cord. With no device to search, the index is -1 and the name alone
  // identifies the block.
  EXPECT_EQ(cord.level, 4);
  EXPECT_EQ(cord.blockIndex, -1);
  EXPECT_STREQ(cord.blockName, "AV1");
}

TEST(DeviceDef, CountsAndNames) {
  CountedPtr<DeviceDef> d = testDevice(19);
  d->addBlock(remoteRead("R1", "comm1", 3, "X"));
  // The four default blocks of type 19 plus R1. A mask of 0 matches no block, and three of the
  // five are physical inputs.
  EXPECT_EQ(d->countBlocks(kAllBlocksMask), 5);
  EXPECT_EQ(d->countBlocks(0), 0);
  EXPECT_EQ(d->countBlocks(BF_REMOTE_READ), 1);
  EXPECT_EQ(d->countBlocks(BF_PHYSICAL_INPUT), 3);
  std::vector<const char*> names;
  // The first mask selects and the second excludes: the analog inputs Tint and PCL drop out, which
  // leaves ADD and R1 in list order.
  d->collectBlockNames(names, BF_ANALOG, BF_PHYSICAL_INPUT);
  ASSERT_EQ(names.size(), 2u);
  EXPECT_STREQ(names[0], "ADD");
  EXPECT_STREQ(names[1], "R1");
  EXPECT_EQ(names[0], d->getBlockByName("ADD")->getName());  // pointers into the blocks
}

TEST(DeviceDef, CanvasRowsOfPhysicalIo) {
  CountedPtr<DeviceDef> d = testDevice(0);
  CountedPtr<FncBlkDef> first(new AIFncBlkDef("AI1", 1));
  first->canvasX = 7;
  d->addBlock(first);
  EXPECT_EQ(first->canvasY, 1);
  // Adding a physical block overrides the position it came with: column 7 becomes 0 and the row is
  // the next free one on its side.
  EXPECT_EQ(first->canvasX, 0);
  d->addBlock(CountedPtr<FncBlkDef>(new AIFncBlkDef("AI2", 2)));
  d->addBlock(CountedPtr<FncBlkDef>(new DIFncBlkDef("DI1", 1)));
  CountedPtr<FncBlkDef> out(new AOFncBlkDef("AO1", 1));
  d->addBlock(out);
  EXPECT_EQ(out->canvasY, 1);  // outputs count apart from inputs
  // Analog and digital inputs share one row count, so DI1 follows AI1 and AI2 on row 3.
  EXPECT_EQ(d->getBlockByName("DI1")->canvasY, 3);
  CountedPtr<FncBlkDef> av = countedBlock(BT_AV, "AV1");
  av->canvasY = 40;
  d->addBlock(av);
  // An AV block is no physical point, so the position set before adding is kept.
  EXPECT_EQ(av->canvasY, 40);
}

TEST(DeviceDef, FixedRegisters) {
  CountedPtr<DeviceDef> d = testDevice(0);
  CountedPtr<FncBlkDef> ao8(new AOFncBlkDef("AO8", 8));
  d->addBlock(ao8);
  EXPECT_EQ(ao8->reg, 102);
  CountedPtr<FncBlkDef> second(new AOFncBlkDef("AO8b", 8));
  d->addBlock(second);
  EXPECT_EQ(second->reg, kUnsetRegister);  // 102 is taken
  CountedPtr<FncBlkDef> ao13(new AOFncBlkDef("AO13", 13));
  d->addBlock(ao13);
  EXPECT_EQ(ao13->reg, 103);
  CountedPtr<FncBlkDef> ao4(new AOFncBlkDef("AO4", 4));
  d->addBlock(ao4);
  // Channel 4 gets no fixed register here, while channels 8 and 13 get 102 and 103.
  EXPECT_EQ(ao4->reg, kUnsetRegister);
  CountedPtr<FncBlkDef> dom8(new DOFncBlkDef("DOm8", -8));
  d->addBlock(dom8);
  EXPECT_EQ(dom8->reg, 121);

  struct PidCase {
    double constant;
    bool dynamic;
    int32_t reg;
  };
  // A constant action of 1 selects register 104 and one of 0 selects 105. A dynamic action or
  // another constant, such as 0.5, leaves the block's own register 77 alone.
  for (const PidCase& c : {PidCase{1.0, false, 104}, PidCase{0.0, false, 105}, PidCase{1.0, true, 77},
                           PidCase{0.5, false, 77}}) {
    // A new device for each case keeps a register taken by an earlier PID block from affecting the
    // next one.
    CountedPtr<DeviceDef> e = testDevice(0);
    CountedPtr<FncBlkDef> pid = countedBlock(BT_PID, "PID");
    auto* p = static_cast<PIDFncBlkDef*>(pid.get());
    // The action must be set before addBlock, because that is where the register is chosen.
    p->action.constant = c.constant;
    p->action.dynamic = c.dynamic;
    pid->reg = 77;
    e->addBlock(pid);
    EXPECT_EQ(pid->reg, c.reg) << c.constant << " " << c.dynamic;
  }
  // A Float32 block on 101 also holds 102.
  CountedPtr<DeviceDef> f = testDevice(0);
  CountedPtr<FncBlkDef> av = countedBlock(BT_AV, "AV");
  av->reg = 101;
  av->registerFormat = 1;
  f->addBlock(av);
  CountedPtr<FncBlkDef> ao2(new AOFncBlkDef("AO2", 2));
  f->addBlock(ao2);
  EXPECT_EQ(ao2->reg, kUnsetRegister);
  // The two lookups differ on a register pair: findBlockByRegister also matches the second
  // register of a Float32 block, while indexOfRegister matches the first one alone.
  EXPECT_EQ(f->findBlockByRegister(102).get(), av.get());
  EXPECT_EQ(f->indexOfRegister(102), -1);
  EXPECT_EQ(f->indexOfRegister(101), f->indexOfBlockDef(av.get()));
  EXPECT_EQ(f->indexOfRegister(-5), -1);
}

TEST(DeviceDef, FindBlockByName) {
  CountedPtr<DeviceDef> d = testDevice(0);
  d->addBlock(countedBlock(BT_AV, "SupplyAirTempSP"));  // 15 characters
  EXPECT_EQ(d->findBlock("supplyairtempsp"), 0);
  EXPECT_EQ(d->findBlock("SupplyAirTempSPExtra"), 0);  // its first 15 characters
  // Just the first 15 characters are compared, but a shorter name is no prefix match:
  // "SupplyAirTemp" ends after 13.
  EXPECT_EQ(d->findBlock("SupplyAirTemp"), -1);
  EXPECT_EQ(d->findBlock(nullptr), -1);
  EXPECT_TRUE(d->getBlockByName("nothing").isEmpty());
  EXPECT_TRUE(d->getBlockAt(99).isEmpty());
}

TEST(DeviceDef, UniqueAndDefaultIoNames) {
  CountedPtr<DeviceDef> d = testDevice(0);
  d->addBlock(countedBlock(BT_AV, "AV1"));
  d->addBlock(countedBlock(BT_AV, "av2"));
  // Names in use are compared without regard to case, so "av2" blocks "AV2" and the next free
  // number is 3.
  EXPECT_STREQ(d->uniqueBlockName("AV"), "AV3");
  EXPECT_STREQ(d->uniqueBlockName("DV"), "DV1");
  // A base too long to differ in 15 characters still ends.
  d->addBlock(countedBlock(BT_AV, "ABCDEFGHIJKLMNO"));
  // The base has 16 characters, so an appended number falls outside the 15 that are compared and
  // each candidate looks taken. The search must give up instead of running forever, and the number
  // it ends with is left open here.
  EXPECT_EQ(std::string(d->uniqueBlockName("ABCDEFGHIJKLMNOP")).substr(0, 16), "ABCDEFGHIJKLMNOP");

  CountedPtr<DeviceDef> e = testDevice(3);
  e->addBlock(CountedPtr<FncBlkDef>(new AIFncBlkDef("AI1", 0)));
  e->addBlock(CountedPtr<FncBlkDef>(new AIFncBlkDef("AI1-1", 1)));
  // The plain name "AI1" and the first suffix "AI1-1" are both taken, so the suffix counts on to
  // 2.
  EXPECT_STREQ(e->defaultIoName(3, BT_AI, 0, -1), "AI1-2");
  EXPECT_STREQ(e->defaultIoName(3, BT_AI, 1, -1), "AI2");
  // Default names depend on the device type and need not start at 1: channel 0 of type 8 is "CI9".
  EXPECT_STREQ(e->defaultIoName(8, BT_CI, 0, -1), "CI9");
  // A type without such inputs and a type outside the tables both give an empty string, not a null
  // pointer.
  EXPECT_STREQ(e->defaultIoName(1, BT_AI, 0, -1), "");
  EXPECT_STREQ(e->defaultIoName(99, BT_AI, 0, -1), "");
}

TEST(DeviceDef, SettingsAndTheirNotifications) {
  CountedPtr<DeviceDef> d = testDevice(21, 7);  // no blocks: a zero stamp
  FakeComm comm;
  d->setParent(&comm);

  d->setPassword("secret");
  ASSERT_EQ(comm.calls.size(), 1u);
  // Flags of 0 mean that the comm is told while no time in the stamp moves, as the zero stamp
  // below confirms.
  EXPECT_EQ(comm.calls[0].flags, 0u);
  EXPECT_EQ(comm.calls[0].address, 7);
  d->setPassword("secret");  // the same text: nothing
  EXPECT_EQ(comm.calls.size(), 1u);
  EXPECT_EQ(stampOf(*d), std::vector<uint8_t>(16, 0));
  d->setPassword("ABCDEFGHIJKLMNOPQRST");
  // The field holds 15 characters and a terminator, so 20 letters are cut after 'O'. A null
  // pointer clears the password.
  EXPECT_STREQ(d->getPassword(), "ABCDEFGHIJKLMNO");
  d->setPassword(nullptr);
  EXPECT_STREQ(d->getPassword(), "");

  comm.calls.clear();
  d->setAddress(7);  // the same address still tells the comm
  ASSERT_EQ(comm.calls.size(), 1u);
  EXPECT_EQ(comm.calls[0].flags, CF_DEVICE_LIST);
  EXPECT_EQ(d->getAddress(), 7);

  comm.calls.clear();
  // Both values equal the defaults, so nothing changes and nothing is sent.
  d->setSettingB(100000);
  d->setSettingC(0);
  EXPECT_TRUE(comm.calls.empty());
  d->setSettingB(5);
  d->setSettingC(6);
  EXPECT_EQ(comm.calls.size(), 2u);
  EXPECT_EQ(d->getSettingB(), 5);
  EXPECT_EQ(d->getSettingC(), 6);

  comm.calls.clear();
  // The state byte and the plain scan mode setter store their value silently. The notifying
  // variant reports a device list change with address -1 instead of this device's 7.
  d->setStateByte(9);
  EXPECT_EQ(d->getStateByte(), 9);
  d->setScanMode(SCAN_ON);
  EXPECT_TRUE(comm.calls.empty());
  d->setScanModeNotify(SCAN_OFF);
  ASSERT_EQ(comm.calls.size(), 1u);
  EXPECT_EQ(comm.calls[0].flags, CF_DEVICE_LIST);
  EXPECT_EQ(comm.calls[0].address, -1);
  EXPECT_EQ(d->getScanMode(), SCAN_OFF);

  CountedPtr<DeviceDef> lone = testDevice(0);
  lone->setScanModeNotify(SCAN_ON);
  // With no comm attached the notifying setter leaves the mode as it was, so SCAN_AUTO stays. The
  // plain setter works without a parent.
  EXPECT_EQ(lone->getScanMode(), SCAN_AUTO);
  lone->setScanMode(SCAN_ON);
  EXPECT_EQ(lone->getScanMode(), SCAN_ON);
}

TEST(DeviceDef, ChangeFlagsSetTheirTimes) {
  struct Case {
    uint32_t flags;
    bool edit, program, config;
  };
  const Case cases[] = {
      {0, false, false, false},  {CF_NAME, true, false, false}, {CF_PROGRAM, false, true, true},
      {CF_CONFIG_A, false, false, true}, {CF_CONFIG_B, false, false, true}, {CF_DEVICE_LIST, false, false, false},
  };
  for (const Case& c : cases) {
    // Type 21 has no default blocks, so its stamp starts at zero and any byte that is not zero
    // comes from the flags under test.
    CountedPtr<DeviceDef> d = testDevice(21);
    FakeComm comm;
    // Tells the fake comm whose stamp to record at the moment it is called.
    comm.watched = d.get();
    d->setParent(&comm);
    d->changed(c.flags);
    const std::vector<uint8_t> s = stampOf(*d);
    auto nonZero = [&](size_t from, size_t n) {
      for (size_t i = from; i < from + n; ++i) {
        if (s[i] != 0) return true;
      }
      return false;
    };
    EXPECT_EQ(nonZero(0, 8), c.edit) << c.flags;
    EXPECT_EQ(nonZero(8, 4), c.program) << c.flags;
    EXPECT_EQ(nonZero(12, 4), c.config) << c.flags;
    // One notification goes out for each flag value in the table, including 0 and the device list
    // flag, which move no time.
    ASSERT_EQ(comm.calls.size(), 1u);
    EXPECT_EQ(comm.calls[0].stampSeen, std::vector<uint8_t>(16, 0));  // told before the times move
  }
  CountedPtr<DeviceDef> d = testDevice(0);
  FakeComm comm;
  d->setParent(&comm);
  d->setName("Renamed");
  EXPECT_STREQ(d->getName(), "Renamed");
  EXPECT_EQ(comm.calls.back().flags, CF_NAME);
  d->markProgramChanged();
  EXPECT_EQ(comm.calls.back().flags, CF_PROGRAM);
  const size_t before = comm.calls.size();
  d->removeBlock(0);
  EXPECT_EQ(comm.calls.size(), before + 1);
  EXPECT_EQ(comm.calls.back().flags, CF_PROGRAM);
  EXPECT_EQ(d->countBlocks(kAllBlocksMask), 0);
}

TEST(DeviceDef, AuxItems) {
  CountedPtr<DeviceDef> d = testDevice(0);
  FakeComm comm;
  d->setParent(&comm);
  int32_t size = -1;
  EXPECT_EQ(d->getAux("Notes", size), nullptr);
  // When the item does not exist, size is left untouched, so callers must test the returned
  // pointer before using it.
  EXPECT_EQ(size, -1);
  d->setAux("Notes", "hello", 5, 4);
  ASSERT_EQ(comm.calls.size(), 1u);
  EXPECT_EQ(comm.calls[0].flags, 4u);
  d->setAux("Notes", "hello", 5, 4);  // the same bytes: nothing
  EXPECT_EQ(comm.calls.size(), 1u);
  const uint8_t* data = d->getAux("Notes", size);
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(data), 5), "hello");
  EXPECT_EQ(size, 5);
  // Same length but one different byte: the comparison covers the contents, so this counts as a
  // change.
  d->setAux("Notes", "hellO", 5, 0);
  EXPECT_EQ(comm.calls.size(), 2u);
  // A null pointer with size 0 still creates an item. The first call is therefore reported and the
  // identical second one is not, which brings the total to 3.
  d->setAux("Empty", nullptr, 0, 0);
  d->setAux("Empty", nullptr, 0, 0);
  EXPECT_EQ(comm.calls.size(), 3u);
}

TEST(DeviceDef, CordsAndDisplayNames) {
  CountedPtr<DeviceDef> d = testDevice(19, 7);
  DefCord c;
  d->getCord(c);
  EXPECT_EQ(c.level, 3);
  EXPECT_EQ(c.deviceAddress, 7);
  EXPECT_EQ(d->cordLevel(), 3);

  CountedPtr<FncBlkDef> pcl = d->getBlockByName("PCL");
  DefCord b;
  pcl->getCord(b);
  EXPECT_EQ(b.level, 4);
  EXPECT_EQ(b.blockIndex, 1);
  EXPECT_STREQ(b.blockName, "PCL");
  // The address is padded to two digits, so 7 shows as 07. A block cord adds a dot and the block
  // name.
  EXPECT_STREQ(d->getDisplayName(c), "Dev(07)");
  EXPECT_STREQ(d->getDisplayName(b), "Dev(07).PCL");

  // A block cord whose index the device does not have shows the cord's name.
  DefCord stale = b;
  stale.blockIndex = 40;
  EXPECT_STREQ(d->getDisplayName(stale), "Dev(07).PCL");
  stale.blockIndex = -3;
  std::strcpy(stale.blockName, "Gone");
  EXPECT_STREQ(d->getDisplayName(stale), "Dev(07).Gone");

  // A 300-character name does not fit the display text, which must stop at 255 characters.
  std::string longName(300, 'n');
  d->setName(longName.c_str());
  EXPECT_EQ(std::string(d->getDisplayName(b)).size(), 255u);

  FakeComm comm;
  d->setParent(&comm);
  // With a comm attached, the same call also fills in the comm and controller names, while the
  // index within the device stays 1.
  pcl->getCord(b);
  EXPECT_STREQ(b.commName, "comm1");
  EXPECT_STREQ(b.controllerName, "Ctrl");
  EXPECT_EQ(b.blockIndex, 1);
}

TEST(DeviceDef, BlocksOutliveTheirDevice) {
  CountedPtr<FncBlkDef> kept;
  {
    CountedPtr<DeviceDef> d = testDevice(19);
    kept = d->getBlockByName("Tint");
  }
  // Here the block was never removed. The device's own destruction has to clear the parent
  // pointer, or getCord below would follow it into freed memory.
  EXPECT_EQ(kept->parent, nullptr);
  DefCord c;
  kept->getCord(c);
  EXPECT_EQ(c.blockIndex, -1);
}

}  // namespace
