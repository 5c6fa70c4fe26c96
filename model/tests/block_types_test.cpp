// The type table, the factory, block order, registers, cords and the
// helpers of the individual block types.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "model/tests/block_helpers.h"

namespace {

TEST(BlockTypes, TableCodesAndFlags) {
  struct Row {
    int32_t type;
    const char* code;
    int32_t flags;
  };
  // The flags are bit sums: AI's 9 is 8 + 1 and DI's 5 is 4 + 1. Types 17 and 18 share the code
  // "SEL" and differ only in having 8 or 4, so a code alone does not identify a type.
  const Row rows[] = {
      {0, "NULL", 0},      {1, "AI", 9},     {2, "AO", 10},      {3, "DI", 5},      {4, "DO", 6},
      {7, "FX", 24},       {14, "RAV", 88},  {15, "RDV", 84},    {17, "SEL", 8},    {18, "SEL", 4},
      {24, "DSP", 10},     {29, "TXT", 56},  {31, "FX", 20},     {39, "Admin", 6},  {40, "LBR", 10},
  };
  for (const Row& r : rows) {
    EXPECT_STREQ(blockTypeCodes[r.type], r.code);
    EXPECT_EQ(blockTypeFlagsOf(r.type), r.flags) << r.type;
  }
  // Numbers outside the table are accepted by the lookup functions and give no flags and the code
  // "NULL". The array itself has no such check, so it is indexed only with known types here.
  EXPECT_EQ(blockTypeFlagsOf(41), 0);
  EXPECT_EQ(blockTypeFlagsOf(-1), 0);
  EXPECT_STREQ(blockTypeCodeOf(99), "NULL");
  EXPECT_TRUE(isDigitalType(BT_SCH));
  EXPECT_FALSE(isDigitalType(BT_RTC));
}

TEST(BlockTypes, FactoryMakesTheNonPhysicalTypes) {
  // The factory returns null for the I/O types 1 to 4, 34 and 35, as it does for numbers outside
  // the table. Callers must check the result.
  for (int32_t t : {0, 1, 2, 3, 4, 34, 35, 41, -1, 1000}) EXPECT_EQ(newBlockDef(t, "X", 0), nullptr) << t;
  for (int32_t t = 5; t < kBlockTypeCount; ++t) {
    if (t == 34 || t == 35) continue;
    std::unique_ptr<FncBlkDef> b(newBlockDef(t, "A-name-of-twenty-chars", 1));
    ASSERT_NE(b, nullptr) << t;
    EXPECT_EQ(b->blockType(), t);
    EXPECT_EQ(b->getKind(), 1);
    // Types 24, 39 and 40 ignore the given name and use a fixed one. Other names are cut to 15
    // characters.
    EXPECT_STREQ(b->getName(), t == 24 ? "LCD" : t == 39 ? "Admin" : t == 40 ? "LBR" : "A-name-of-twent");
    EXPECT_EQ(b->reg, kUnsetRegister);
    EXPECT_EQ(b->parent, nullptr);
    // A block whose flags mark it as physical starts at canvasY -1, the others at 0.
    EXPECT_EQ(b->canvasY, (blockTypeFlagsOf(t) & (BF_PHYSICAL_INPUT | BF_PHYSICAL_OUTPUT)) ? -1 : 0) << t;
    EXPECT_EQ(blockChannelOf(b.get()), -1);
  }
  std::unique_ptr<FncBlkDef> dsp(newBlockDef(BT_DSP, "whatever", 0));
  EXPECT_STREQ(dsp->getName(), "LCD");
  // A null name is allowed and stored as empty text. The qualified call asks the base class
  // directly, so an override cannot hide a different stored name.
  std::unique_ptr<FncBlkDef> av(newBlockDef(BT_AV, nullptr, 0));
  EXPECT_STREQ(av->getName(), "");
  EXPECT_STREQ(av->QVDef::getName(), "");
}

TEST(BlockTypes, DefaultScalesAndUnits) {
  struct Row {
    int32_t type;
    const char* units;
    int32_t format;
    float low;
    float high;
  };
  const Row rows[] = {
      {BT_AV, "", 0, 0.0f, 100.0f},   {BT_DV, "", 0, 0.0f, 1.0f},       {BT_PID, "%", 0, 0.0f, 100.0f},
      {BT_PIR, "m/sec", 1, 0.0f, 100.0f}, {BT_RTC, "Yr", 0, 2000.0f, 2050.0f}, {BT_SYS, "", 0, 1.0f, 254.0f},
      {BT_CI, "Cnts", 0, 0.0f, 10000.0f}, {BT_FI, "Hz", 0, 0.0f, 500.0f},   {BT_SCH, "", 0, 0.0f, 1.0f},
  };
  for (const Row& r : rows) {
    // The blocks come from makeBlock because the factory does not make CI and FI. RTC's "Yr" and
    // 2000 to 2050 belong to its default item 0, the year.
    std::unique_ptr<FncBlkDef> b(makeBlock(r.type, "X"));
    EXPECT_STREQ(b->units.unitsText, r.units) << r.type;
    EXPECT_EQ(b->units.format, r.format) << r.type;
    EXPECT_EQ(b->units.low, r.low) << r.type;
    EXPECT_EQ(b->units.high, r.high) << r.type;
  }
}

TEST(BlockTypes, NewBlocksGetDistinctStamps) {
  std::unique_ptr<FncBlkDef> a(newBlockDef(BT_AV, "A", 0));
  std::unique_ptr<FncBlkDef> b(newBlockDef(BT_AV, "B", 0));
  EXPECT_NE(a->stamp, b->stamp);
}

// The third argument is a bit mask of allowed input types. Type 2 is chosen when its bit is set,
// as in 1023 and 0x0C (bits 2 and 3). With 0x400, where only bit 10 is set, the type falls back to
// 0 and the mask is kept as given.
TEST(BlockTypes, AnalogInputMask) {
  AIFncBlkDef a("AI1", 0);
  EXPECT_EQ(a.inputType, 2);
  EXPECT_EQ(a.inputTypeMask, 1023);
  AIFncBlkDef b("AI1", 0, 0x0C);
  EXPECT_EQ(b.inputType, 2);
  AIFncBlkDef c("AI1", 0, 0x400);
  EXPECT_EQ(c.inputType, 0);
  EXPECT_EQ(c.inputTypeMask, 0x400);
  EXPECT_STREQ(c.filter.source, "--none--");
  EXPECT_FALSE(c.filter.dynamic);
  // The filter's source is not dynamic, so it gives no link.
  EXPECT_TRUE(c.getInputLinks().empty());
}

// Type decides first, so AI on channel 5 comes before DI on channel 0; the channel decides within
// a type. Two AV blocks have no channel and neither is less, which a sort needs from equal
// elements.
TEST(BlockTypes, BlockOrder) {
  std::unique_ptr<FncBlkDef> ai5(new AIFncBlkDef("a", 5));
  std::unique_ptr<FncBlkDef> ai2(new AIFncBlkDef("b", 2));
  std::unique_ptr<FncBlkDef> di0(new DIFncBlkDef("c", 0));
  std::unique_ptr<FncBlkDef> av1(newBlockDef(BT_AV, "d", 0));
  std::unique_ptr<FncBlkDef> av2(newBlockDef(BT_AV, "e", 0));
  EXPECT_TRUE(blockOrderLess(ai5.get(), di0.get()));
  EXPECT_FALSE(blockOrderLess(di0.get(), ai5.get()));
  EXPECT_TRUE(blockOrderLess(ai2.get(), ai5.get()));
  EXPECT_FALSE(blockOrderLess(ai5.get(), ai2.get()));
  EXPECT_FALSE(blockOrderLess(av1.get(), av2.get()));
  EXPECT_FALSE(blockOrderLess(av2.get(), av1.get()));
}

TEST(BlockTypes, Registers) {
  std::unique_ptr<FncBlkDef> av(newBlockDef(BT_AV, "A", 0));
  // A block with no register set uses none, not even numbers at the ends of the integer range.
  for (int32_t r : {0, 1, -2147483646, 2147483647}) EXPECT_FALSE(av->usesRegister(r));
  av->reg = 10;
  // Register format 1 takes two consecutive registers and format 0 takes one, so the same block
  // covers 10 and 11 or just 10.
  av->registerFormat = 1;
  EXPECT_TRUE(av->usesRegister(10));
  EXPECT_TRUE(av->usesRegister(11));
  EXPECT_FALSE(av->usesRegister(9));
  EXPECT_FALSE(av->usesRegister(12));
  // getRegisters counts from the start it is given and not from the block's own register, which is
  // still 10 here.
  EXPECT_EQ(av->getRegisters(20), (std::vector<int32_t>{20, 21}));
  av->registerFormat = 0;
  EXPECT_FALSE(av->usesRegister(11));
  EXPECT_EQ(av->getRegisters(20), (std::vector<int32_t>{20}));

  SCHFncBlkDef sch("S");
  EXPECT_FALSE(sch.usesRegister(100));
  // A schedule takes 15 registers, so from 100 it covers 100 to 114.
  sch.reg = 100;
  EXPECT_TRUE(sch.usesRegister(100));
  EXPECT_TRUE(sch.usesRegister(114));
  EXPECT_FALSE(sch.usesRegister(115));
  EXPECT_FALSE(sch.usesRegister(99));
  EXPECT_EQ(sch.getRegisters(1).size(), 15u);
  EXPECT_EQ(sch.getRegisters(1).back(), 15);

  std::unique_ptr<FncBlkDef> b(makeFilledBlock(BT_SNP));
  auto* snp = dynamic_cast<SNPFncBlkDef*>(b.get());
  // The filled block's points are replaced by a list of three, as the number of registers depends
  // on how many points there are.
  CountedPtr<MutableNameList> three(newMutableNameList());
  for (const char* n : {"A", "B", "C"}) three->Add(n);
  snp->points = three;
  snp->maxRecords = 10;
  snp->reg = 200;
  EXPECT_TRUE(snp->usesRegister(200));
  EXPECT_TRUE(snp->usesRegister(290));
  EXPECT_FALSE(snp->usesRegister(291));
  // Three points and ten records give 90 registers, nine for each record. Counted from 200, the
  // last is 289.
  std::vector<int32_t> regs = snp->getRegisters(200);
  ASSERT_EQ(regs.size(), 90u);
  EXPECT_EQ(regs.back(), 289);
  // A count read from a file never makes the list run away.
  snp->maxRecords = 2000000000;
  // The list is capped at 65536 entries however large the record count is. A negative count gives
  // an empty list.
  EXPECT_EQ(snp->getRegisters(1).size(), 65536u);
  snp->maxRecords = -5;
  EXPECT_TRUE(snp->getRegisters(1).empty());
}

// A parent that answers with fixed values no block would produce alone, so the cord test can tell
// whether the block asked its parent.
class FakeDevice : public FncBlkDefParent {
 public:
  DefCord& getBlockCord(DefCord& out, FncBlkDef* block) override {
    out = DefCord::forController("Ctrl");
    out.level = 4;
    out.blockIndex = 7;
    copyString(out.blockName, block->getName(), sizeof out.blockName);
    return out;
  }
};

TEST(BlockTypes, Cords) {
  // Without a parent the block fills the cord itself: it replaces the earlier level 2 with 4, sets
  // the index to -1 and copies its name. With a parent set, the parent's answer is used, which
  // brings index 7 and the controller name.
  std::unique_ptr<FncBlkDef> av(newBlockDef(BT_AV, "AV1", 0));
  DefCord cord;
  cord.level = 2;
  av->getCord(cord);
  EXPECT_EQ(cord.level, 4);
  EXPECT_EQ(cord.blockIndex, -1);
  EXPECT_STREQ(cord.blockName, "AV1");
  EXPECT_EQ(av->cordLevel(), 4);
  FakeDevice device;
  av->parent = &device;
  av->getCord(cord);
  EXPECT_EQ(cord.blockIndex, 7);
  EXPECT_STREQ(cord.controllerName, "Ctrl");
  EXPECT_EQ(av->alwaysZero(), 0);
}

// setItem turns a number outside the table into item 0 and replaces the units to match. Loading is
// different: a stored 77 is kept. Item 7 counts minutes, hence the upper limit of 24 * 60 = 1440.
TEST(BlockTypes, ClockItems) {
  RTCFncBlkDef rtc("R");
  rtc.setItem(9);
  EXPECT_EQ(rtc.item, 0);
  EXPECT_STREQ(rtc.units.unitsText, "Yr");
  rtc.setItem(-1);
  EXPECT_EQ(rtc.item, 0);
  rtc.setItem(7);
  EXPECT_EQ(rtc.item, 7);
  EXPECT_STREQ(rtc.units.unitsText, "Min");
  EXPECT_EQ(rtc.units.low, 0.0f);
  EXPECT_EQ(rtc.units.high, 1440.0f);
  EXPECT_STREQ(rtcItemName(6), "Day Of The Week");
  EXPECT_STREQ(rtcItemName(9), "Year");
  EXPECT_STREQ(rtcItemName(-4), "Year");
}

// Days start at Monday. Neighbouring set days are joined into a range, even when there are only
// two, and ranges are separated by commas: 1, 1, 1, 0, 1, 0, 0 gives "Mon:Wed, Fri". Any nonzero
// byte counts as set, as the 2 for Sunday shows.
TEST(BlockTypes, WeekdayTexts) {
  struct Case {
    uint8_t days[7];
    const char* text;
  };
  const Case cases[] = {
      {{1, 1, 1, 0, 1, 0, 0}, "Mon:Wed, Fri"}, {{0, 0, 0, 0, 0, 1, 0}, "Sat"},
      {{1, 1, 1, 1, 1, 1, 1}, "Mon:Sun"},      {{0, 0, 0, 0, 0, 0, 0}, ""},
      {{1, 0, 1, 0, 1, 1, 0}, "Mon, Wed, Fri:Sat"}, {{0, 0, 0, 0, 0, 1, 2}, "Sat:Sun"},
  };
  for (const Case& c : cases) {
    char buf[64];
    EXPECT_STREQ(weekdaysText(c.days, buf, sizeof buf), c.text);
  }
  // Four bytes hold "Mon" and the NUL, so the text must be cut to fit and still be terminated.
  char small[4];
  EXPECT_STREQ(weekdaysText(cases[0].days, small, sizeof small), "Mon");
}

// A line needs both a day and a slot to count as filled. Slots without a day, or a day without
// slots, leave it empty.
TEST(BlockTypes, ClockLineEmptiness) {
  ClockLine line;
  line.slots.clear();
  EXPECT_TRUE(line.isEmpty());
  line.days[2] = 1;
  EXPECT_TRUE(line.isEmpty());
  line.slots.setRange(4, 8);
  EXPECT_FALSE(line.isEmpty());
  line.days[2] = 0;
  EXPECT_TRUE(line.isEmpty());
}

TEST(BlockTypes, SystemValues) {
  // The argument selects a table: 1 and 14 have eight items, while 19, 20 and 22 have nineteen.
  EXPECT_EQ(sysItemCount(1), 8);
  EXPECT_EQ(sysItemCount(14), 8);
  EXPECT_EQ(sysItemCount(19), 19);
  EXPECT_EQ(sysItemCount(20), 19);
  EXPECT_EQ(sysItemCount(22), 19);
  EXPECT_STREQ(sysItemEntry(19, 9).name, "PCL Delta");
  EXPECT_STREQ(sysItemEntry(22, 18).name, "AI10 Delta");
  EXPECT_STREQ(sysItemEntry(14, 3).name, "RAM usage");
  EXPECT_EQ(sysItemEntry(14, 3).units.format, 2);
  // Index 8 is one past the end of an eight-item table. The entry returned has index -1, which
  // marks it as missing, while the name lookup falls back to the first item.
  EXPECT_EQ(sysItemEntry(1, 8).index, -1);
  EXPECT_STREQ(sysItemName(1, 8), "Device Address");
  EXPECT_STREQ(sysItemName(1, -1), "Device Address");

  SYSFncBlkDef sys("S");
  // The states are set beforehand to show that setSource replaces the units text, format and range
  // but leaves the states alone.
  stateListParse(sys.units, "0,a\r\n5,b");
  sys.setSource(sysItemEntry(1, 5));
  EXPECT_EQ(sys.item, 5);
  EXPECT_STREQ(sys.units.unitsText, "oC");
  EXPECT_EQ(sys.units.format, 1);
  EXPECT_EQ(sys.units.low, -50.0f);
  EXPECT_EQ(sys.units.high, 50.0f);
  EXPECT_EQ(sys.units.states.size(), 2u);
  // An entry that does not exist is ignored, so the block keeps item 5.
  sys.setSource(sysItemEntry(1, 99));
  EXPECT_EQ(sys.item, 5);
}

TEST(BlockTypes, WeatherTexts) {
  EXPECT_STREQ(weatherItemName(5), "Wind Speed");
  EXPECT_STREQ(weatherItemName(6), "Temperature");
  EXPECT_STREQ(forecastItemName(2), "Conditions");
  EXPECT_STREQ(forecastItemName(-1), "Temperature High");
  EXPECT_STREQ(forecastDayName(2), "The day after tomorrow");
  // A day outside the table falls back to the first text. The expected spelling must match the
  // table's letter for letter.
  EXPECT_STREQ(forecastDayName(3), "Todays Forcast");
}

// A pair may be split by a space or a comma. Lines without two numbers are dropped, a repeated x
// is kept once, and the points are sorted by x, so five lines leave (5, 1) and (10, 20).
TEST(BlockTypes, PointTables) {
  CurvePoints points;
  curvePointsParse(points, "10 20\r\n5,1\r\n10,20\r\nx,3\r\n7\r\n");
  ASSERT_EQ(points.points.size(), 2u);
  EXPECT_EQ(points.points[0].x, 5.0f);
  EXPECT_EQ(points.points[0].y, 1.0f);
  EXPECT_EQ(points.points[1].x, 10.0f);
  curvePointsText(points);
  EXPECT_STREQ(points.text, "5.000000,  1.000000\r\n10.000000,  20.000000\r\n");

  LabelTable labels;
  // For a repeated number the first label wins, so "One" stays and "Uno" is dropped. Blanks around
  // a label are trimmed but those inside it are kept, which lets the two spaces written after the
  // comma disappear on reading.
  tablePointsParse(labels, "2,Two\r\n1,One\r\n1,Uno\r\nz,Zed\r\n3,  Three words  \r\n");
  ASSERT_EQ(labels.entries.size(), 3u);
  EXPECT_STREQ(labels.entries[0].label, "One");
  EXPECT_STREQ(labels.entries[2].label, "Three words");
  tablePointsText(labels);
  EXPECT_STREQ(labels.text, "1.000000,  One\r\n2.000000,  Two\r\n3.000000,  Three words\r\n");
  LabelTable again;
  tablePointsParse(again, labels.text);
  EXPECT_STREQ(again.entries[2].label, "Three words");
}

// The states are rebuilt in order of value and the scale takes its limits from the lowest and
// highest, here 1 and 4. The line without a number is skipped, and the units text and format are
// left as they were.
TEST(BlockTypes, ScalePointsFromLabelLines) {
  TXTFncBlkDef txt("T");
  txt.units.setUnitsText("lvl");
  txt.units.format = 2;
  scalePointsParse(txt, "4,Highest\r\n1,Lowest\r\nnone\r\n2,Low\r\n");
  ASSERT_EQ(txt.units.states.size(), 3u);
  EXPECT_STREQ(txt.units.states[0].name, "Lowest");
  EXPECT_STREQ(txt.units.states[2].name, "Highest");
  EXPECT_EQ(txt.units.low, 1.0f);
  EXPECT_EQ(txt.units.high, 4.0f);
  EXPECT_STREQ(txt.units.unitsText, "lvl");
  EXPECT_EQ(txt.units.format, 2);
  // Text without any valid line clears the states and puts the upper limit back to 100.
  scalePointsParse(txt, "");
  EXPECT_TRUE(txt.units.states.empty());
  EXPECT_EQ(txt.units.high, 100.0f);
}

TEST(BlockTypes, TextBlockRebuildsItsUnitsFromItsLabels) {
  TXTFncBlkDef txt("T");
  tablePointsParse(txt.labels, "-2,Cold\r\n0,Mild\r\n7,A label longer than nineteen\r\n");
  // These two values are set only to be lost: on load a text block rebuilds its units from its
  // labels, so the text returns empty and the format 0.
  txt.units.setUnitsText("degC");
  txt.units.format = 5;
  std::unique_ptr<FncBlkDef> back(readBlock(blockBytes(&txt)));
  auto* t = dynamic_cast<TXTFncBlkDef*>(back.get());
  ASSERT_NE(t, nullptr);
  ASSERT_EQ(t->units.states.size(), 3u);
  EXPECT_STREQ(t->units.states[0].name, "Cold");
  // A state name holds 19 characters, fewer than a label does, so it is cut while the label itself
  // stays whole.
  EXPECT_STREQ(t->units.states[2].name, "A label longer than");
  EXPECT_STREQ(t->labels.entries[2].label, "A label longer than nineteen");
  EXPECT_EQ(t->units.low, -2.0f);
  EXPECT_EQ(t->units.high, 7.0f);
  EXPECT_EQ(t->units.format, 0);
  EXPECT_STREQ(t->units.unitsText, "");
  char buf[32];
  // The value need not equal a state's number: 0.2 is shown as "Mild", the state at 0.
  EXPECT_STREQ(blockValueText(t->units, buf, sizeof buf, 0.2f, true), "Mild");
}

TEST(BlockTypes, RemoteReferences) {
  RAVFncBlkDef rav("R");
  rav.units.format = 3;
  rav.source.kind = 1;
  rav.source.setComm("c1");
  rav.source.deviceAddress = 4;
  rav.source.reg = 40;
  RemoteRef ref = rav.sourceRef();
  EXPECT_EQ(ref.kind(), 1);
  EXPECT_EQ(ref.function(), 3);
  EXPECT_EQ(ref.format(), 3);
  EXPECT_EQ(ref.reg(), 40);
  RDVFncBlkDef rdv("D");
  // The same source data gives function 3 on RAV and 2 on RDV, so the block's type has a say in
  // it. When RDV's source asks for function 1, that is used.
  rdv.source = rav.source;
  EXPECT_EQ(rdv.sourceRef().function(), 2);
  rdv.source.function = 1;
  EXPECT_EQ(rdv.sourceRef().function(), 1);

  rav.source.kind = 0;
  rav.source.setBlock("AV1");
  EXPECT_EQ(rav.sourceRef().kind(), 0);
  EXPECT_EQ(rav.sourceRef().address(), 4);
  // This comm name makes the reference internal: its kind becomes 2 and its address 0, although
  // the source still holds address 4.
  rav.source.setComm("InternalComm");
  EXPECT_EQ(rav.sourceRef().kind(), 2);
  EXPECT_EQ(rav.sourceRef().address(), 0);
  EXPECT_STREQ(rav.sourceRef().blockName(), "AV1");

  WAVFncBlkDef wav("W");
  wav.target.setComm("c2");
  wav.target.setBlock("AV2");
  // No device address has been set on the target yet, so the reference is internal. Setting
  // address 5 turns it into kind 0 even though the comm name stays the same.
  EXPECT_EQ(wav.targetRef().kind(), 2);
  wav.target.deviceAddress = 5;
  EXPECT_EQ(wav.targetRef().kind(), 0);
  EXPECT_EQ(wav.targetRef().address(), 5);
  wav.target.kind = 3;
  EXPECT_EQ(wav.targetRef().function(), 3);
}

TEST(BlockTypes, SourcesFollowRenamedPaths) {
  RAVFncBlkDef rav("R");
  rav.source.setComm("comm1");
  rav.source.deviceAddress = 3;
  rav.source.setBlock("AV1");
  // The cord's level says how much of the path must match and be replaced: 2 is the comm name, 3
  // adds the device address and 4 adds the block name.
  auto cord = [](int32_t level, const char* comm, int32_t address, const char* block) {
    DefCord c;
    c.level = level;
    copyString(c.commName, comm, sizeof c.commName);
    c.deviceAddress = address;
    copyString(c.blockName, block, sizeof c.blockName);
    return c;
  };
  rav.renameCordRef(cord(2, "COMM1", 0, ""), cord(2, "x", 0, ""));  // case-sensitive: no match
  EXPECT_STREQ(rav.source.comm, "comm1");
  rav.renameCordRef(cord(2, "comm1", 0, ""), cord(2, "comm2", 0, ""));
  EXPECT_STREQ(rav.source.comm, "comm2");
  rav.renameCordRef(cord(3, "comm2", 4, ""), cord(3, "comm3", 9, ""));  // other device
  EXPECT_EQ(rav.source.deviceAddress, 3);
  rav.renameCordRef(cord(3, "comm2", 3, ""), cord(3, "comm3", 9, ""));
  EXPECT_STREQ(rav.source.comm, "comm3");
  EXPECT_EQ(rav.source.deviceAddress, 9);
  // At level 4 all three parts match and are replaced together. The new texts are cut to their
  // fields, 31 characters for the comm name and 15 for the block name.
  rav.renameCordRef(cord(4, "comm3", 9, "AV1"), cord(4, "a-comm-name-that-is-longer-than-31", 2, "A-block-name-longer"));
  EXPECT_STREQ(rav.source.comm, "a-comm-name-that-is-longer-than");
  EXPECT_EQ(rav.source.deviceAddress, 2);
  EXPECT_STREQ(rav.source.block, "A-block-name-lo");
  // A level 1 cord is above the comm name, so nothing is replaced even though the name and address
  // match.
  rav.renameCordRef(cord(1, "a-comm-name-that-is-longer-than", 2, ""), cord(1, "z", 0, ""));
  EXPECT_EQ(rav.source.deviceAddress, 2);

  WAVFncBlkDef wav("W");
  wav.target.setComm("comm1");
  // WAV does not follow path renames, so its target keeps the old comm name where RAV's source
  // would change.
  wav.renameCordRef(cord(2, "comm1", 0, ""), cord(2, "comm2", 0, ""));
  EXPECT_STREQ(wav.target.comm, "comm1");
}

// The own record is written by hand so that it holds only a message of 5000 characters, longer
// than the block's field. Loading must cut it to 4045 and leave the fields missing from the record
// empty.
TEST(BlockTypes, EmailMessageIsCut) {
  EMFncBlkDef em("E");
  std::string longText(5000, 'm');
  vlString text(longText.c_str());
  std::vector<uint8_t> bytes = recordBytes([&](pStreamW& top) {
    pStreamWChild block(top, 1100 + BT_EM, 120);
    em.FncBlkDef::save(block);
    pStreamWChild own(block, 1138, 120);
    text.Save(own);
  });
  std::unique_ptr<FncBlkDef> back(readBlock(bytes));
  auto* e = dynamic_cast<EMFncBlkDef*>(back.get());
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(std::strlen(e->message), 4045u);
  EXPECT_STREQ(e->to, "");
}

}  // namespace

namespace {

TEST(BlockTypes, PointTextsReadBackTheirNumbers) {
  CurvePoints points;
  // Signs, fractions and exponents are all accepted, so 1e3 is written back as 1000.000000.
  // Sorting puts -3.75 first, which is why the 2.25 is looked up at index 1 below.
  curvePointsParse(points, "1.5,2.25\r\n-3.75 1e3\r\n");
  curvePointsText(points);
  EXPECT_STREQ(points.text, "-3.750000,  1000.000000\r\n1.500000,  2.250000\r\n");
  CurvePoints again;
  curvePointsParse(again, points.text);
  ASSERT_EQ(again.points.size(), 2u);
  EXPECT_EQ(again.points[1].y, 2.25f);
}

}  // namespace
