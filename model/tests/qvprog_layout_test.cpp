// Layout rules of the image, the format dispatch and the limits of the format.
#include <gtest/gtest.h>
#include <gmock/gmock.h>

#include <string>

#include "model/tests/device_helpers.h"
#include "model/tests/prog_helpers.h"

using ::testing::HasSubstr;

namespace {

TEST(ProgramLayout, DeviceWithoutBlocks) {
  // With no blocks the tables collapse onto each other: 24 bytes of header and 61 of
  // identification end at 85, and the 9 settings bytes bring the image to 94.
  auto d = newDevice(3);
  ImagePtr image = compile(*d);
  ASSERT_TRUE(image);
  EXPECT_EQ(u16At(*image, 7), 85);
  EXPECT_EQ(u16At(*image, 9), 85);   // code end
  EXPECT_EQ(u16At(*image, 11), 94);  // display table
  EXPECT_EQ(u16At(*image, 15), 94);  // no display records
  EXPECT_EQ(image->size(), 94);
  // The length field is rounded up to a multiple of 128, while size() stays exact.
  EXPECT_EQ(u16At(*image, 18), 128);
  EXPECT_EQ(image->data()[24 + 48], 0);
  EXPECT_EQ(image->data()[24 + 60], 0);
}

TEST(ProgramLayout, DigitalDataBytes) {
  const struct {
    int32_t blocks;
    uint8_t bytes;
  } cases[] = {{0, 0}, {1, 4}, {32, 4}, {33, 8}};
  // Digital data is counted in 32-bit words: 4 x ((n + 31) / 32) bytes, so the 33rd block adds a
  // whole word.
  for (const auto& c : cases) {
    auto d = newDevice(3);
    for (int32_t i = 0; i < c.blocks; ++i) addTo(*d, new DVFncBlkDef(("D" + std::to_string(i)).c_str()));
    ImagePtr image = compile(*d);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->data()[24 + 49], c.bytes) << c.blocks << " digital blocks";
  }
}

TEST(ProgramLayout, RegistersAndNonVolatileIndexes) {
  auto d = newDevice(3);
  addTo(*d, new AVFncBlkDef("A1"), 1);
  addTo(*d, new AVFncBlkDef("A2"), 300);
  addTo(*d, new DVFncBlkDef("D1"));
  addTo(*d, new PIDFncBlkDef("P1"));  // not non-volatile
  ImagePtr image = compile(*d);
  ASSERT_TRUE(image);
  const uint8_t* t = image->data() + 85;
  // The register is at byte 3 of a 9-byte row and is stored less one, so 300 becomes 299; a block
  // without a register has 0xFFFF.
  EXPECT_EQ(loadLE16(t + 3), 0x0000);
  EXPECT_EQ(loadLE16(t + 9 + 3), 299);
  EXPECT_EQ(loadLE16(t + 18 + 3), 0xFFFF);
  // The index at byte 7 counts bytes of non-volatile data. Each analog value takes 4, so A2 starts
  // at 4 and D1 at 8; the PID block takes none and gets 0xFFFF.
  EXPECT_EQ(loadLE16(t + 7), 0);
  EXPECT_EQ(loadLE16(t + 9 + 7), 4);
  EXPECT_EQ(loadLE16(t + 18 + 7), 8);
  EXPECT_EQ(loadLE16(t + 27 + 7), 0xFFFF);
}

TEST(ProgramLayout, AnalogWordsAreLimitedByTheTypeCapacity) {
  auto d = newDevice(3);
  for (int32_t i = 0; i < 61; ++i) addTo(*d, new AVFncBlkDef(("A" + std::to_string(i)).c_str()));
  ImagePtr image = compile(*d);
  ASSERT_TRUE(image);
  // The stored field stops at the capacity of 60, while analogCount() keeps the true 61. Usage
  // follows the true count, 100 x 61 / 60, or about 101.7 percent.
  EXPECT_EQ(image->data()[24 + 50], 60);
  EXPECT_EQ(image->analogCount(), 61);
  float usage[kUsageCount];
  image->getUsage(usage);
  EXPECT_GT(usage[0], 100.0f);  // the upload refuses it
}

TEST(ProgramLayout, SettingsAndUnsetValues) {
  auto d = newDevice(3);
  DispParmList& p = d->getDispParms();
  p.blankEnabled = 1;
  p.blankSeconds = 600;
  p.backlightEnabled = 1;
  // An unset time is stored as 0 even though its setting is enabled.
  p.backlightSeconds = -2147483646;  // unset
  p.rotateEnabled = 1;
  p.rotateSeconds = 4;
  p.returnEnabled = 0;
  p.returnSeconds = 9;
  ImagePtr image = compile(*d);
  ASSERT_TRUE(image);
  // Two-byte times in the order blank, backlight, rotate, return, with the display point count as
  // byte 2 between the first two. 600 is 0x0258, and the disabled return time is stored as 0
  // despite its 9 seconds.
  EXPECT_EQ(span(image->data() + 85, 9), (std::vector<uint8_t>{0x58, 0x02, 0, 0, 0, 4, 0, 0, 0}));
}

TEST(ProgramLayout, DisplayPointUnitsLabelsAndScale) {
  auto d = newDevice(8);  // eight ASCII characters on the display
  auto* av = addTo(*d, new AVFncBlkDef("Flow"));
  av->units.setUnitsText("  l/s ");
  av->units.format = 2;
  av->units.low = -1e37f;
  av->units.high = 50.0f;
  DispParmList& p = d->getDispParms();
  p.ensureSize(0);
  std::strcpy(p.at(0)->blockName, "FLOW");
  std::strcpy(p.at(0)->code, "Flow rate");
  p.at(0)->write = 1;
  p.at(0)->tempUnit = 1;
  ImagePtr image = compile(*d);
  ASSERT_TRUE(image);
  // A display record is 22 bytes: block index, 8 label bytes, a flag byte, 4 characters of units,
  // and the low and high ends as floats.
  const uint8_t* r = image->data() + u16At(*image, 11);
  EXPECT_EQ(r[0], 0);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(r + 1), 8), "Flow rat");
  EXPECT_EQ(r[9], 0x05);  // write, temperature in C
  // The spaces around l/s are not kept as entered; the three characters end up at the right of the
  // four-byte field.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(r + 10), 4), " l/s");
  EXPECT_EQ(span(r + 14, 4), f32Bytes(0.1f));  // unset low, format not 0
  EXPECT_EQ(span(r + 18, 4), f32Bytes(50.0f));
}

TEST(ProgramDriver, FormatDispatch) {
  const struct {
    int32_t devType;
    int32_t requested;
    int32_t built;  // 0: no image
  } cases[] = {
      {3, 15, 14}, {3, 0, 14}, {3, 3, 3}, {3, 14, 14}, {3, 16, 0}, {3, 1, 0}, {3, 2, 0}, {3, -1, 0},
      {19, 10, 10}, {19, 0, 22}, {19, 16, 0}, {19, 17, 17}, {20, 14, 0}, {20, 0, 22}, {22, 14, 0},
      {22, 18, 18}, {22, 23, 0}, {21, 0, 14},
  };
  // Requesting 0 selects the default of the device type, 14 for type 3 and 22 for type 19. The
  // built number can differ from the request: type 3 answers 15 with format 14. A refusal must
  // also leave an error text.
  for (const auto& c : cases) {
    auto d = newDevice(c.devType);
    std::string error;
    ImagePtr image = compile(*d, c.requested, "P", &error);
    if (c.built == 0) {
      EXPECT_FALSE(image) << c.devType << "/" << c.requested;
      EXPECT_FALSE(error.empty());
    } else {
      ASSERT_TRUE(image) << c.devType << "/" << c.requested << ": " << error;
      EXPECT_EQ(image->formatNumber(), c.built);
      EXPECT_EQ(image->data()[23], c.built);
    }
  }
  // A null device gives no image, and the call accepts a null last argument.
  EXPECT_EQ(compileDevice("P", nullptr, 14, nullptr), nullptr);
}

TEST(ProgramDriver, CapacitiesByFormatAndType) {
  const struct {
    int32_t format, devType;
    ImageCapacity c;
  } cases[] = {
      {13, 3, {60, 128, 5632, 255}},   {14, 8, {60, 128, 5120, 255}},  {14, 15, {60, 128, 4608, 255}},
      {14, 16, {120, 128, 16384, 255}}, {6, 3, {60, 32, 3584, 255}},   {7, 3, {60, 96, 3584, 255}},
      {8, 3, {60, 96, 5632, 255}},      {12, 16, {60, 128, 5632, 255}},
  };
  // The limits depend on both keys: type 3 has 3584 bytes of code in format 7 but 5632 in format
  // 8, and type 16 rises from 5632 in format 12 to 16384 in format 14.
  for (const auto& c : cases) {
    const ImageCapacity got = imageCapacity(c.format, c.devType);
    EXPECT_EQ(got.analog, c.c.analog);
    EXPECT_EQ(got.digital, c.c.digital);
    EXPECT_EQ(got.code, c.c.code) << c.format << "/" << c.devType;
    EXPECT_EQ(got.work, c.c.work);
  }
}

// ---- limits of the format: no image and a text naming the limit ----

void expectRefused(DeviceDef& d, const char* text) {
  // Compiles in format 14 and requires both a null image and an error containing the given text,
  // so a refusal for another reason fails the test.
  std::string error;
  ImagePtr image = compile(d, 14, "P", &error);
  EXPECT_FALSE(image);
  EXPECT_THAT(error, HasSubstr(text));
}

// name+name+... of the given number of terms; name is a block of the device.
std::string sum(int32_t terms, const std::string& name) {
  // The sum has one addition fewer than terms, and the final assignment makes up for it: n terms
  // compile to n instructions.
  std::string s = name;
  for (int32_t i = 1; i < terms; ++i) s += "+" + name;
  return s;
}

TEST(ProgramLimits, Blocks) {
  auto d = newDevice(3);
  // One block over the limit. Removing one leaves indexes 0 to 254, which keeps 0xFF free as the
  // mark for no source.
  for (int32_t i = 0; i < 256; ++i) addTo(*d, new DVFncBlkDef(("D" + std::to_string(i)).c_str()));
  expectRefused(*d, "255 blocks");
  d->removeBlock(0);
  EXPECT_TRUE(compile(*d));
}

TEST(ProgramLimits, Inputs) {
  auto d = newDevice(3);
  for (int32_t i = 0; i < 43; ++i) addTo(*d, new AIFncBlkDef(("I" + std::to_string(i)).c_str(), -1));  // no work bytes
  expectRefused(*d, "42 inputs");
  // Removing one of the 43 reaches the limit exactly, which must still compile.
  d->removeBlock(0);
  EXPECT_TRUE(compile(*d));
}

TEST(ProgramLimits, ImageSize) {
  auto d = newDevice(3);
  // The expressions name F20 because the blocks removed below come from the front, so the name
  // still resolves. The 21 blocks hold 21 x 3202 = 67242 bytes of code, more than a 16-bit offset
  // can reach.
  const std::string text = sum(200, "F20");  // 200 instructions: 3202 bytes of code each
  for (int32_t i = 0; i < 21; ++i) addTo(*d, new FXFncBlkDef(("F" + std::to_string(i)).c_str()))->setExpression(text.c_str());
  expectRefused(*d, "Program image over");
  for (int32_t i = 0; i < 2; ++i) d->removeBlock(0);
  EXPECT_TRUE(compile(*d));
}

TEST(ProgramLimits, RoundedLengthField) {
  // 20 f(x) blocks of 3202 bytes and 5 tables of 2 + 8 t bytes: with t = 26
  // the image is 65409 bytes, whose length rounded up to 128 needs 17 bits.
  for (int32_t t : {25, 26}) {
    auto d = newDevice(3);
    const std::string text = sum(200, "F0");
    for (int32_t i = 0; i < 20; ++i) addTo(*d, new FXFncBlkDef(("F" + std::to_string(i)).c_str()))->setExpression(text.c_str());
    for (int32_t i = 0; i < 5; ++i) {
      auto* tbl = addTo(*d, new TBLFncBlkDef(("T" + std::to_string(i)).c_str()));
      for (int32_t k = 0; k < t; ++k) tbl->points.points.push_back({static_cast<float>(k), 0.0f});
    }
    // With 26 points the image itself still fits 16 bits, but 65409 rounds up to 65536, so the
    // compiler has to check the rounded length.
    if (t == 26) {
      expectRefused(*d, "Program image over 65408 bytes");
      continue;
    }
    ImagePtr image = compile(*d);
    ASSERT_TRUE(image);
    // 85 + 25 x 9 for the block table, 20 x 3202 + 5 x 202 of code and 9 of settings make 65369.
    // Rounded up this is 65408, or 0xFF80, the largest multiple of 128 that the field holds.
    EXPECT_EQ(image->size(), 65369);
    EXPECT_EQ(u16At(*image, 18), 0xFF80);
  }
}

TEST(ProgramLimits, FxInstructions) {
  auto d = newDevice(3);
  // The block names itself, which is allowed, so no second block is needed. 256 terms make 255
  // additions and an assignment, one instruction more than the count byte holds.
  addTo(*d, new FXFncBlkDef("Big"))->setExpression(sum(256, "Big").c_str());
  expectRefused(*d, "255 f(x) instructions in block Big");
  auto ok = newDevice(3);
  addTo(*ok, new FXFncBlkDef("Big"))->setExpression(sum(255, "Big").c_str());  // 254 additions + the result
  ImagePtr image = compile(*ok);
  ASSERT_TRUE(image);
  EXPECT_EQ(codeOf(*image, 0)[0], 255);
  EXPECT_EQ(codeOf(*image, 0)[1], 255);
}

TEST(ProgramLimits, ScanEntries) {
  // The scan block lists the Modbus points that the comm's devices read.
  FakeComm comm;
  auto d = newDevice(3, "Dev1", 1);
  auto e1 = newDevice(21, "E1", 2);
  auto e2 = newDevice(21, "E2", 3);
  for (DeviceDef* x : {static_cast<DeviceDef*>(d.get()), static_cast<DeviceDef*>(e1.get()),
                       static_cast<DeviceDef*>(e2.get())}) {
    // The comm's list holds plain pointers; the devices stay owned by the unique pointers above.
    x->setParent(&comm);
    comm.devices.push_back(x);
  }
  addTo(*d, new SCANFncBlkDef("Scan"));
  // 200 points here and 56 on the other device make 256, so the limit applies to the total over
  // the devices, not to each one.
  for (int32_t i = 0; i < 200; ++i) e1->addBlock(modbusRead(("M" + std::to_string(i)).c_str(), 9, 100 + i, 0));
  for (int32_t i = 0; i < 56; ++i) e2->addBlock(modbusRead(("N" + std::to_string(i)).c_str(), 10, 100 + i, 0));
  expectRefused(*d, "255 scan entries in block Scan");
  e2->removeBlock(0);
  ImagePtr image = compile(*d);
  ASSERT_TRUE(image);
  EXPECT_EQ(codeOf(*image, 0)[18], 255);
  // Detaches the devices from the local comm before the test's objects are destroyed.
  for (DeviceDef* x : comm.devices) x->setParent(nullptr);
}

TEST(ProgramLimits, SnapshotBytes) {
  auto d = newDevice(3);
  addTo(*d, new SNPFncBlkDef("Snap"))->maxRecords = 10923;  // 10923 x 3 x 2 = 65538
  expectRefused(*d, "65535 bytes of snapshot storage");
  auto ok = newDevice(3);
  // The largest count that fits: 10922 x 3 x 2 = 65532 bytes, within the two-byte header field.
  addTo(*ok, new SNPFncBlkDef("Snap"))->maxRecords = 10922;
  ImagePtr image = compile(*ok);
  ASSERT_TRUE(image);
  EXPECT_EQ(u16At(*image, 20), 65532);
}

TEST(ProgramLimits, WorkArea) {
  auto d = newDevice(3);
  // The last of these blocks starts at 15 x 17 = 255, which still fits its offset byte, so it is
  // the total that is refused.
  for (int32_t i = 0; i < 16; ++i) addTo(*d, new PIDFncBlkDef(("P" + std::to_string(i)).c_str()));
  expectRefused(*d, "Work area over 255 bytes");  // 16 x 17 = 272 in the one-byte total
  addTo(*d, new PIDFncBlkDef("P16"));
  expectRefused(*d, "Work area offset over 255 in block P16");  // its offset is 272
  auto ok = newDevice(3);
  // 15 x 17 = 255 fills the work area exactly.
  for (int32_t i = 0; i < 15; ++i) addTo(*ok, new PIDFncBlkDef(("P" + std::to_string(i)).c_str()));
  ImagePtr image = compile(*ok);
  ASSERT_TRUE(image);
  EXPECT_EQ(image->data()[24 + 51], 255);
}

TEST(ProgramLimits, FxSyntaxErrorNamesTheBlock) {
  auto d = newDevice(3);
  // A valid block comes first, so the message has to name the block that failed and not simply the
  // first one.
  addTo(*d, new FXFncBlkDef("Good"))->setExpression("1+2");
  addTo(*d, new FXDFncBlkDef("Broken"))->setExpression("1+");
  expectRefused(*d, "Syntax error in block Broken");
  auto empty = newDevice(3);
  // A block whose expression was never set is refused like a malformed one.
  addTo(*empty, new FXFncBlkDef("Blank"));
  expectRefused(*empty, "Syntax error in block Blank");
}

}  // namespace
