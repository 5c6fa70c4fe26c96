// The code of the block types: operands, work offsets, port codes, tables.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <string>

#include "model/blk_clock.h"
#include "model/fxcompiler.h"
#include "qvtoolslib/bstream.h"
#include "model/tests/device_helpers.h"
#include "model/tests/prog_helpers.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Builds the six bytes expected for an analog operand: a little-endian float, a flag and a source
// block index. A constant has flag 0 and source 0xFF; a wired operand has value 0 and the index of
// its source.
Bytes operand(float value, uint8_t flag, uint8_t source) {
  Bytes b = f32Bytes(value);
  b.push_back(flag);
  b.push_back(source);
  return b;
}

// The code of the only block of interest (block index i) of a compiled device.
Bytes codeBytes(HwProgBuf& image, int32_t i) {
  // Byte 48 of the identification record, which starts at offset 24, is the number of blocks.
  const int32_t blocks = image.data()[24 + 48];
  return span(codeOf(image, i), codeLength(image, i, blocks));
}

TEST(BlockEncoders, AnalogOperands) {
  auto d = newDevice(3);
  addTo(*d, new AVFncBlkDef("Level"));
  auto* a = addTo(*d, new LVDFncBlkDef("L1"));
  // An unset constant and a wired operand without a source encode alike: value 0, flag 1, source
  // 0xFF. With the edge byte the code is 6 + 6 + 1 = 13 bytes.
  a->input = BlkParm::typed(-1e37);                      // unset constant
  a->threshold = BlkParm::wired();                       // no source chosen
  a->outputEdge = 3;
  auto* b = addTo(*d, new LVDFncBlkDef("L2"));
  b->input = BlkParm::make("LEVEL", 0.0, true);          // other letter case
  b->threshold = BlkParm::typed(2.5);
  ImagePtr image = compile(*d);
  ASSERT_TRUE(image);
  Bytes first = operand(0, 1, 0xFF);
  Bytes t = operand(0, 1, 0xFF);
  first.insert(first.end(), t.begin(), t.end());
  first.push_back(3);
  EXPECT_EQ(codeBytes(*image, 1), first);
  // Names are matched without regard to case, so LEVEL finds block 0. The last byte is the output
  // edge, which this block leaves at 0.
  Bytes second = operand(0, 1, 0);
  t = operand(2.5f, 0, 0xFF);
  second.insert(second.end(), t.begin(), t.end());
  second.push_back(0);
  EXPECT_EQ(codeBytes(*image, 2), second);
}

TEST(BlockEncoders, TimedOperands) {
  const struct {
    BlkParm parm;
    int32_t unit;
    Bytes expected;
  } cases[] = {
      {BlkParm::typed(1.5), kUnitHours, operand(5400.0f, 0, 0xFF)},
      {BlkParm::typed(2.0), kUnitMinutes, operand(120.0f, 0, 0xFF)},
      {BlkParm::typed(7.0), kUnitSeconds, operand(7.0f, 0, 0xFF)},
      {BlkParm::typed(7.0), 3, operand(0.0f, 0, 0xFF)},  // stored 3: factor 0
      {BlkParm::make("Src", 0, true), kUnitHours, operand(0, 3, 0)},
      {BlkParm::make("Src", 0, true), kUnitMinutes, operand(0, 2, 0)},
      {BlkParm::make("Src", 0, true), kUnitSeconds, operand(0, 1, 0)},
      {BlkParm::make("Src", 0, true), 3, operand(0, 0, 0)},
      {BlkParm::typed(-1e37), kUnitHours, operand(0, 1, 0xFF)},
  };
  // A constant is converted to seconds, so 1.5 hours becomes 1.5 x 3600 = 5400. A wired operand
  // cannot be converted at compile time, so its flag carries the unit instead: 3 for hours, 2 for
  // minutes, 1 for seconds.
  for (const auto& c : cases) {
    auto d = newDevice(3);
    addTo(*d, new AVFncBlkDef("Src"));
    auto* p = addTo(*d, new PULFncBlkDef("P"));
    p->pulseWidth = c.parm;
    p->pulseWidthUnit = c.unit;
    ImagePtr image = compile(*d);
    ASSERT_TRUE(image);
    // Byte 0 is the source of the pulse input; the width operand takes bytes 1 to 6.
    EXPECT_EQ(span(codeOf(*image, 1) + 1, 6), c.expected);
  }
}

TEST(BlockEncoders, DigitalOperandsOfPulse) {
  auto d = newDevice(3);
  addTo(*d, new DVFncBlkDef("Go"));
  auto* p = addTo(*d, new PULFncBlkDef("P"));
  p->input = BlkParm::make("go", 0, true);
  p->slope = 1;
  p->shape = 2;
  auto* q = addTo(*d, new PULFncBlkDef("Q"));
  q->input = BlkParm::typed(0.0);
  ImagePtr image = compile(*d);
  ASSERT_TRUE(image);
  const Bytes first = codeBytes(*image, 1);
  ASSERT_EQ(first.size(), 11u);
  EXPECT_EQ(first[0], 0);       // source: block 0
  EXPECT_EQ(first[7], 1);
  EXPECT_EQ(first[8], 2);
  EXPECT_EQ(first[9], 0);       // work offset
  EXPECT_EQ(first[10], 0xFF);   // dynamic
  const Bytes second = codeBytes(*image, 2);
  // A constant input has no source block, so byte 0 is 0xFF and the last byte holds its state,
  // here 0 for off. A wired input has 0xFF there instead.
  EXPECT_EQ(second[0], 0xFF);
  EXPECT_EQ(second[9], 5);      // behind the first pulse's 5 bytes
  EXPECT_EQ(second[10], 0);
}

TEST(BlockEncoders, AnalogInputFilterAndPorts) {
  auto d = newDevice(3);
  auto* a = addTo(*d, new AIFncBlkDef("A", 2));
  // With units F, input type 9 gets the 0x80 bit and becomes 0x89, while type 2 on the next input
  // stays 0x02.
  a->inputType = 9;
  a->units.setUnitsText("F");
  auto* b = addTo(*d, new AIFncBlkDef("B", 3));
  b->filter = BlkParm::typed(70.0);
  b->inputType = 2;
  b->units.setUnitsText("F");
  auto* c = addTo(*d, new AIFncBlkDef("C", -1));
  auto* e = addTo(*d, new AIFncBlkDef("E", -7));
  (void)c;
  (void)e;
  ImagePtr image = compile(*d);
  ASSERT_TRUE(image);
  // Blocks are kept by channel: E (-7), C (-1), A (2), B (3).
  ASSERT_EQ(d->findBlock("A"), 2);
  EXPECT_EQ(codeOf(*image, 2)[0], 0x89);
  EXPECT_EQ(codeOf(*image, 2)[1], 2);
  EXPECT_EQ(codeOf(*image, 2)[10], 0);
  EXPECT_EQ(codeOf(*image, 3)[0], 0x02);
  EXPECT_EQ(codeOf(*image, 3)[1], 1);
  // The filter keeps its low six bits: 70 & 63 = 6.
  EXPECT_EQ(codeOf(*image, 3)[10], 6);
  EXPECT_EQ(codeOf(*image, 3)[11], 0);
  EXPECT_EQ(image->data()[24 + 51], 10);  // only the filtered input claims
  EXPECT_EQ(image->data()[24 + 60], 4);
  // The word at offset 15 locates the input table. Its entries are two bytes, port code then block
  // index, in block order, so E with channel -7 comes first as {7, 0}.
  const uint8_t* inputs = image->data() + u16At(*image, 15);
  std::vector<Bytes> got;
  for (int32_t i = 0; i < 4; ++i) got.push_back(span(inputs + 2 * i, 2));
  EXPECT_EQ(got, (std::vector<Bytes>{{7, 0}, {3, 1}, {2, 2}, {1, 3}}));
}

TEST(BlockEncoders, DigitalInputPortCodes) {
  const struct {
    int32_t devType, channel, port;
  } cases[] = {
      {9, 1003, 20}, {9, -4, 4}, {9, 105, 11}, {10, 13, 50}, {9, 1005, 31},
      {3, 4, 11}, {8, 2, 17}, {13, 40, 35}, {6, 2, 12}, {6, 4, 1}, {18, 14, 23},
  };
  // The port depends on the device type as well as the channel: channel 4 is port 11 on type 3 but
  // port 1 on type 6. Each case therefore compiles a device of its own.
  for (const auto& c : cases) {
    auto d = newDevice(c.devType);
    addTo(*d, new DIFncBlkDef("I", c.channel));
    ImagePtr image = compile(*d);
    ASSERT_TRUE(image);
    const int32_t i = d->findBlock("I");
    EXPECT_EQ(codeOf(*image, i)[0], c.port) << c.devType << "/" << c.channel;
  }
}

TEST(BlockEncoders, PortTables) {
  // The lookups are called directly, so these cases need neither a device nor an image.
  EXPECT_EQ(aiPortCode(13, 30), 29);
  EXPECT_EQ(aiPortCode(15, 13), 3);
  EXPECT_EQ(aiPortCode(4, 1), 0);
  EXPECT_EQ(aoPortCode(9, 20), 18);
  EXPECT_EQ(aoPortCode(0, 9), 4);
  EXPECT_EQ(aoPortCode(19, 25), 3);
  EXPECT_EQ(doPortCode(18, 35), 54);
  EXPECT_EQ(doPortCode(7, 14), 35);
  EXPECT_EQ(doPortCode(3, 11), 1);
  EXPECT_EQ(doPortCode(21, 8), 23);
}

TEST(BlockEncoders, OutputsWithNegativeChannels) {
  auto d = newDevice(3);
  addTo(*d, new AVFncBlkDef("V"));
  auto* ao = addTo(*d, new AOFncBlkDef("Out", -2));
  // The input name differs in case from block V but still resolves to its index, 2.
  std::strcpy(ao->input, "v");
  ao->outputType = 258;
  auto* dout = addTo(*d, new DOFncBlkDef("Relay", -2));
  std::strcpy(dout->input, "");  // no input chosen
  ImagePtr image = compile(*d);
  ASSERT_TRUE(image);
  ASSERT_EQ(d->findBlock("V"), 2);  // AO and DO come first
  // The output's code is 11 bytes: port 0, source block 2, the floats 0 and 100, and the output
  // type cut to one byte, 258 - 256 = 2.
  Bytes expected = {0, 2};
  for (float f : {0.0f, 100.0f}) {
    Bytes x = f32Bytes(f);
    expected.insert(expected.end(), x.begin(), x.end());
  }
  expected.push_back(2);  // low byte of 258
  EXPECT_EQ(codeBytes(*image, 0), expected);
  // The relay's port is 5 minus the channel, and the missing input becomes source 0xFF.
  EXPECT_EQ(codeBytes(*image, 1), (Bytes{7, 0xFF}));  // 5 - (-2)
}

TEST(BlockEncoders, TableAndTextLimits) {
  auto d = newDevice(3);
  auto* t = addTo(*d, new TBLFncBlkDef("T"));
  // One point more than the format takes: 30 are written and the 31st is dropped, giving 2 + 8 x
  // 30 = 242 bytes.
  for (int32_t i = 0; i < 31; ++i) t->points.points.push_back({static_cast<float>(i), 2.0f * i});
  auto* one = addTo(*d, new TXTFncBlkDef("One"));
  one->labels.entries.resize(1);
  std::strcpy(one->labels.entries[0].label, "8");
  auto* none = addTo(*d, new TXTFncBlkDef("None"));
  (void)none;
  ImagePtr image = compile(*d);
  ASSERT_TRUE(image);
  const Bytes table = codeBytes(*image, 0);
  ASSERT_EQ(table.size(), 2u + 8 * 30);
  EXPECT_EQ(table[1], 30);
  // The last point written has index 29, so x is 29 and y is 58, both as little-endian floats.
  EXPECT_EQ(span(table.data() + 2 + 8 * 29, 8), (Bytes{0, 0, 0xE8, 0x41, 0, 0, 0x68, 0x42}));  // 29, 58
  const Bytes text = codeBytes(*image, 1);
  // Text code is 7 bytes, then a 4-byte threshold between neighbouring labels, then 8 bytes per
  // label. One label needs no threshold, so it takes 7 + 8 = 15 bytes; without labels only the 7
  // remain.
  ASSERT_EQ(text.size(), 15u);
  EXPECT_EQ(text[6], 1);
  EXPECT_EQ(span(text.data() + 7, 8), (Bytes{0x40, 0xFF, 0xFF, 0, 0, 0, 0, 0}));  // "8" as segments
  EXPECT_EQ(codeBytes(*image, 2).size(), 7u);
  // The block table starts at 85 with 9 bytes per block, so this is the first byte of the row of
  // block 1.
  EXPECT_EQ(image->data()[85 + 9] & 0x08, 0x08);  // text blocks carry the text flag
}

TEST(BlockEncoders, TextThresholdsAndAsciiLabels) {
  auto d = newDevice(8);
  auto* t = addTo(*d, new TXTFncBlkDef("T"));
  t->labels.entries.resize(2);
  t->labels.entries[0].value = 0.0f;
  std::strcpy(t->labels.entries[0].label, "Off");
  t->labels.entries[1].value = 3.0f;
  std::strcpy(t->labels.entries[1].label, "Running fast");
  ImagePtr image = compile(*d);
  ASSERT_TRUE(image);
  const Bytes code = codeBytes(*image, 0);
  // Two labels take 7 + 4 + 2 x 8 = 27 bytes, the same as 3 + 12 x 2.
  ASSERT_EQ(code.size(), 3u + 12 * 2);
  // The threshold lies halfway between the two label values: (0 + 3) / 2 = 1.5.
  EXPECT_EQ(span(code.data() + 7, 4), f32Bytes(1.5f));
  // On this device type labels stay ASCII, padded with spaces or cut to 8 characters and without a
  // terminator.
  EXPECT_EQ(std::string(code.begin() + 11, code.begin() + 19), "Off     ");
  EXPECT_EQ(std::string(code.begin() + 19, code.begin() + 27), "Running ");
}

TEST(BlockEncoders, ClockLines) {
  auto d = newDevice(3);
  auto* c = addTo(*d, new CLKFncBlkDef("Clk"));
  // Days are indexed from Monday, but in the mask Sunday is bit 0 and Monday bit 1. Monday with
  // Sunday gives 0x03, and Wednesday, index 2, gives 0x08.
  c->lines[1].days[0] = 1;  // Monday
  c->lines[1].days[6] = 1;  // Sunday
  c->lines[1].slots.setRange(0, 0);
  // Slots are quarter hours, 96 a day, packed low bit first into 12 bytes: slot 95 is bit 7 of the
  // last byte, 0x80, and slots 8 to 15 fill the second byte.
  c->lines[1].slots.setRange(95, 95);
  c->lines[2].days[5] = 1;  // a day without slots is left out
  c->lines[4].slots.setRange(8, 15);  // slots without a day too
  c->lines[6].days[2] = 1;  // Wednesday, 02:00 to 04:00
  c->lines[6].slots.setRange(8, 15);
  ImagePtr image = compile(*d);
  ASSERT_TRUE(image);
  const Bytes code = codeBytes(*image, 0);
  // A count byte, then 13 bytes for each of the two lines that have both a day and a slot: the day
  // mask and the 12 slot bytes.
  ASSERT_EQ(code.size(), 1u + 13 * 2);
  EXPECT_EQ(code[0], 2);
  EXPECT_EQ(span(code.data() + 1, 13), (Bytes{0x03, 0x01, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x80}));
  EXPECT_EQ(span(code.data() + 14, 13), (Bytes{0x08, 0, 0xFF, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
}

TEST(BlockEncoders, SnapshotStorageAndPoints) {
  auto d = newDevice(3);
  addTo(*d, new AVFncBlkDef("A"));
  addTo(*d, new AVFncBlkDef("B"));
  auto* s1 = addTo(*d, new SNPFncBlkDef("S1"));
  s1->maxRecords = 10;
  // The trigger resolves to block 1 despite its case, as do the point names below, whose indexes
  // keep the order in which they were added: 1, then 0.
  std::strcpy(s1->trigger, "b");
  s1->triggerSlope = 1;
  static_cast<MutableNameList*>(s1->points.get())->Add("B");
  static_cast<MutableNameList*>(s1->points.get())->Add("a");
  auto* s2 = addTo(*d, new SNPFncBlkDef("S2"));
  s2->maxRecords = 4;
  ImagePtr image = compile(*d);
  ASSERT_TRUE(image);
  EXPECT_EQ(codeBytes(*image, 2), (Bytes{1, 1, 10, 0, 0, 0, 0, 2, 1, 0}));
  // Bytes 4 and 5 are the block's offset in the snapshot storage. S2 starts where the records of
  // S1 end, and its missing trigger is 0xFF.
  EXPECT_EQ(codeBytes(*image, 3), (Bytes{0xFF, 0, 4, 0, 100, 0, 1, 0}));  // 10 x (2 + 3) x 2 = 100
  // The header holds the total: 100 bytes for S1 and 24 for S2, whose records have no points but
  // still take 3 words each.
  EXPECT_EQ(u16At(*image, 20), 100 + 4 * 3 * 2);
}

TEST(BlockEncoders, PwmWithoutAndWithExpression) {
  auto d = newDevice(3);
  addTo(*d, new AVFncBlkDef("Demand"));
  auto* p = addTo(*d, new PWMFncBlkDef("P"));
  p->input = BlkParm::make("Demand", 0, true);  // a name of 8 characters or less: no expression
  p->cycleTime = BlkParm::typed(2.0);
  p->cycleTimeUnit = kUnitMinutes;
  p->outputEdge = 1;
  ImagePtr image = compile(*d);
  ASSERT_TRUE(image);
  Bytes expected = operand(0, 1, 0);
  Bytes t = operand(120.0f, 0, 0xFF);
  expected.insert(expected.end(), t.begin(), t.end());
  // The 1 is the output edge; the two zeros at the end are the counts of the empty expression.
  expected.insert(expected.end(), {0, 1, 0, 0});
  EXPECT_EQ(codeBytes(*image, 1), expected);

  // The literal is split so that the 3 is not read as part of the octal escape before it. The zero
  // after Demand still ends the name, so the same buffer holds the name and, from byte 8, the
  // expression.
  std::memcpy(p->input.source, "Demand\0\0" "3", 10);  // text from byte 8 on
  image = compile(*d);
  ASSERT_TRUE(image);
  const Bytes code = codeBytes(*image, 1);
  // Now the two count bytes at 14 and 15 are followed by one 16-byte instruction.
  ASSERT_EQ(code.size(), 14u + 2 + 16);
  EXPECT_EQ(code[14], 1);
  EXPECT_EQ(code[15], 1);
}

TEST(BlockEncoders, PidLayout) {
  auto d = newDevice(3);
  addTo(*d, new AVFncBlkDef("Run"));
  auto* p = addTo(*d, new PIDFncBlkDef("Loop"));
  p->action = BlkParm::typed(1.0);
  p->enable = BlkParm::make("Run", 0, true);
  p->rampOption = 2;
  p->rampTime = 1.5f;
  p->rampTimeInMinutes = true;
  p->derivative = BlkParm::typed(0.25);
  ImagePtr image = compile(*d);
  ASSERT_TRUE(image);
  const Bytes c = codeBytes(*image, 1);
  ASSERT_EQ(c.size(), 58u);
  EXPECT_EQ(span(c.data() + 12, 6), operand(1.0f, 0, 0xFF));  // proportional
  EXPECT_EQ(c[30], 1);
  EXPECT_EQ(c[31], 0);
  EXPECT_EQ(c[38], 0);
  EXPECT_EQ(c[39], 1);
  EXPECT_EQ(c[40], 0xFF);
  // The ramp time is stored in seconds: 1.5 minutes x 60 = 90. The derivative operand follows it
  // directly.
  EXPECT_EQ(span(c.data() + 41, 4), f32Bytes(90.0f));
  EXPECT_EQ(span(c.data() + 45, 6), operand(0.25f, 0, 0xFF));
  EXPECT_EQ(c[57], 0xFF);
  // One PID block claims 17 bytes of the work area.
  EXPECT_EQ(image->data()[24 + 51], 17);
}

TEST(BlockEncoders, WeatherValueUsesTheCounterLayout) {
  auto d = newDevice(3);
  addTo(*d, new AVFncBlkDef("Pump"));
  auto* w = addTo(*d, new WVFncBlkDef("W"));
  // The buffer is read as a record with names at 0 and 16 and single characters at 12 and 32, so
  // it is cleared first to leave the first name empty. That name gives source 0xFF, while pump
  // finds block 0.
  std::memset(w->location, 0, sizeof w->location);
  w->location[12] = 'x';
  std::strcpy(w->location + 16, "pump");
  w->location[32] = 'y';
  ImagePtr image = compile(*d);
  ASSERT_TRUE(image);
  EXPECT_EQ(codeBytes(*image, 1), (Bytes{0xFF, 'x', 0, 'y', 0}));
}

TEST(BlockEncoders, FixedSizesOfTheSmallTypes) {
  auto d = newDevice(3);
  addTo(*d, new SCHFncBlkDef("Sch"));
  addTo(*d, new EMFncBlkDef("Mail"));
  auto* sys = addTo(*d, new SYSFncBlkDef("Sys"));
  // The item is stored in one byte, so 257 becomes 1.
  sys->item = 257;
  auto* pir = addTo(*d, new PIRFncBlkDef("Pir"));
  pir->movementThreshold = 2.0;
  pir->nonMovementThreshold = 0.5;
  ImagePtr image = compile(*d);
  ASSERT_TRUE(image);
  // Blocks are looked up by name because the device keeps them in type order, not in the order
  // they were added.
  const int32_t sch = d->findBlock("Sch");
  EXPECT_EQ(codeBytes(*image, sch), Bytes(58, 0));
  EXPECT_EQ(codeBytes(*image, d->findBlock("Mail")).size(), 0u);
  EXPECT_EQ(codeBytes(*image, d->findBlock("Sys")), (Bytes{1}));
  Bytes p = f32Bytes(2.0f);
  Bytes q = f32Bytes(0.5f);
  p.insert(p.end(), q.begin(), q.end());
  EXPECT_EQ(codeBytes(*image, d->findBlock("Pir")), p);
}

TEST(BlockEncoders, SegmentLabels) {
  uint8_t out[5];
  const struct {
    const char* text;
    Bytes expected;
  } cases[] = {
      {"AB", {0x48, 0x40, 0xFF, 0xAA, 0xAA}},
      {"", {0xFF, 0xFF, 0xFF, 0xAA, 0xAA}},
      {"abcd", {0x60, 0x43, 0x67, 0xAA, 0xAA}},
      {"0-8", {0xC0, 0x7F, 0x40, 0xAA, 0xAA}},
  };
  for (const auto& c : cases) {
    // The fill pattern shows how far the function writes: three bytes change and the last two must
    // stay 0xAA. A shorter text is padded with blanks, 0xFF, and the fourth character of abcd is
    // dropped.
    std::memset(out, 0xAA, sizeof out);
    segmentLabel(out, c.text);
    EXPECT_EQ(span(out, 5), c.expected) << c.text;
  }
  // A character outside ASCII gets the same blank code as a space.
  EXPECT_EQ(segmentCodeOf('\x80'), 0xFF);
  EXPECT_EQ(segmentCodeOf(' '), 0xFF);
  uint8_t ascii[8];
  asciiLabel(ascii, "Hi");
  // The label has no terminator, so the string is built from a range of exactly 8 bytes.
  EXPECT_EQ(std::string(ascii, ascii + 8), "Hi      ");
}

TEST(BlockEncoders, StoredValuesOutOfRange) {
  auto d = newDevice(3);
  // The smallest 32-bit value, written as a difference because 2147483648 does not fit an int. Its
  // negation does not fit either, so the port code must come from wider or unsigned arithmetic.
  auto* a = addTo(*d, new AIFncBlkDef("A", -2147483647 - 1));
  a->inputHigh = 1e300;
  a->filter = BlkParm::typed(std::nan(""));
  addTo(*d, new DOFncBlkDef("O", -2147483647 - 1));
  auto* l = addTo(*d, new LVDFncBlkDef("L"));
  l->threshold = BlkParm::typed(-1e300);
  ImagePtr image = compile(*d);
  ASSERT_TRUE(image);
  EXPECT_EQ(codeOf(*image, 0)[1], 0);  // the low byte of 2^31
  // A double too large for a float is stored as the largest float, not as infinity; the NaN filter
  // below becomes 0.
  EXPECT_EQ(span(codeOf(*image, 0) + 6, 4), f32Bytes(FLT_MAX));
  EXPECT_EQ(codeOf(*image, 0)[10], 0);
  EXPECT_EQ(codeOf(*image, 1)[0], 5);  // 5 + 2^31, low byte
  EXPECT_EQ(span(codeOf(*image, 2) + 6, 6), operand(0, 1, 0xFF));  // far below the unset limit
}

TEST(FxPgDefSave, FieldByField) {
  FxPgDef def;
  std::unique_ptr<FxCompiler> c(newFxCompiler("a+1"));
  ASSERT_TRUE(c->Compile(def, nullptr));
  CountedPtr<bStreamPlus> out(newbStreamPlusMem());
  def.save(*out);
  // 4 operands of 32 bytes, 2 instructions of 16 bytes, two counts.
  ASSERT_EQ(out->StreamSize(), 4 + 4 * 32 + 4 + 2 * 16);
  const uint8_t* b = out->Data();
  EXPECT_EQ(loadLE32(b), 4u);
  EXPECT_EQ(loadLE32(b + 4), static_cast<uint32_t>(FXO_TEMP));
  EXPECT_EQ(loadLE32(b + 4 + 32), static_cast<uint32_t>(FXO_VARIABLE));
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(b + 4 + 32 + 4)), "a");
  EXPECT_EQ(loadLE32(b + 4 + 64 + 28), floatBits(1.0f));
  const uint8_t* i = b + 4 + 128;
  EXPECT_EQ(loadLE32(i), 2u);
  EXPECT_EQ(loadLE32(i + 4), static_cast<uint32_t>(FXOP_ADD));
  EXPECT_EQ(loadLE32(i + 20), static_cast<uint32_t>(FXOP_ASSIGN));
}

}  // namespace
