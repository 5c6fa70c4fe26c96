// The whole image of a small device, byte by byte, worked out by hand.
#include <gtest/gtest.h>

#include "model/tests/prog_helpers.h"

namespace {

// Device type 3 "Dev1", project "Proj", format 14, seven blocks (kept in
// type order) and one display point (plus one naming no block):
//   0 AI  "Temp" ch 0, reg 1, input type 0, units "degF" format 1,
//         -40..120, 0..100 input, filter 70
//   1 DI  "Sw"   ch 4, normally open
//   2 AV  "Set"  reg 10, broadcasts, format 3, initial 21.5
//   3 DV  "Mode" initial on
//   4 FX  "Calc" "Temp*2"
//   5 AND "Both" A = "sw" (other case), B = constant 1
//   6 DLY "Wait" input "Both", on 1.5 h, off from "Set" in minutes, edge 1
struct Example {
  std::unique_ptr<DeviceDefImpl> device = newDevice(3, "Dev1");

  Example() {
    auto* ai = addTo(*device, new AIFncBlkDef("Temp", 0), 1);
    ai->inputType = 0;
    ai->units.setUnitsText("degF");
    ai->units.format = 1;
    ai->units.low = -40.0f;
    ai->units.high = 120.0f;
    ai->inputLow = 0.0;
    ai->inputHigh = 100.0;
    ai->filter = BlkParm::typed(70.0);
    auto* di = addTo(*device, new DIFncBlkDef("Sw", 4));
    di->normallyOpen = 1;
    auto* av = addTo(*device, new AVFncBlkDef("Set"), 10);
    av->acceptBroadcasts = true;
    av->units.format = 3;
    av->useInitial = true;
    av->initialValue = 21.5f;
    auto* dv = addTo(*device, new DVFncBlkDef("Mode"));
    dv->useInitial = true;
    dv->initialState = true;
    auto* fx = addTo(*device, new FXFncBlkDef("Calc"));
    fx->units.format = 0;
    fx->setExpression("Temp*2");
    auto* both = addTo(*device, new ANDFncBlkDef("Both"));
    both->inputA = BlkParm::make("sw", 0.0, true);
    both->inputB = BlkParm::typed(1.0);
    both->outputEdge = 0;
    auto* wait = addTo(*device, new DLYFncBlkDef("Wait"));
    wait->input = BlkParm::make("Both", 0.0, true);
    wait->onDelay = BlkParm::typed(1.5);
    wait->onDelayUnit = kUnitHours;
    wait->offDelay = BlkParm::make("Set", 0.0, true);
    wait->offDelayUnit = kUnitMinutes;
    wait->outputEdge = 1;

    DispParmList& d = device->getDispParms();
    d.blankEnabled = 0;
    d.blankSeconds = 300;
    d.backlightEnabled = 1;
    d.backlightSeconds = 10;
    d.rotateEnabled = 0;
    d.rotateSeconds = 5;
    d.returnEnabled = 1;
    d.returnSeconds = 7;
    d.ensureSize(1);
    std::strcpy(d.at(0)->blockName, "Temp");
    std::strcpy(d.at(0)->code, "T1");
    d.at(0)->monitor = 1;
    d.at(0)->tempUnit = 1;
    std::strcpy(d.at(1)->blockName, "Nope");
    std::strcpy(d.at(1)->code, "XX");
  }
};

std::vector<uint8_t> expectedImage(const uint8_t stamp[8]) {
  std::vector<uint8_t> e = {
      // offset 0: header
      0x00, 0x00,  // 0-1   0
      0x18, 0x00,  // 2-3   identification record at 24
      0x55, 0x00,  // 4-5   block table at 85
      0x09,        // 6     block record length
      0x94, 0x00,  // 7-8   code area at 85 + 7 x 9 = 148
      0xDF, 0x00,  // 9-10  code end 148 + 75 = 223
      0xE8, 0x00,  // 11-12 display table at 223 + 9 = 232
      0x16,        // 13    display record length 22
      0xFF,        // 14
      0xFE, 0x00,  // 15-16 input table at 232 + 22 = 254
      0x02,        // 17    input record length
      0x80, 0x01,  // 18-19 image length 258 rounded up to 384
      0x00, 0x00,  // 20-21 no snapshot storage
      0x03,        // 22    device type
      0x0E,        // 23    format 14
  };
  // offset 24: identification record; 24-31 stamp bytes 8..15 of the device
  e.insert(e.end(), stamp, stamp + 8);
  const uint8_t id[] = {
      'P', 'r', 'o', 'j', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  // 32-47 project name
      'D', 'e', 'v', '1', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  // 48-63 device name
      '4', '.', '5', '0', 0, 0, 0, 0,                          // 64-71 version
      7,     // 72 blocks
      4,     // 73 digital bytes: 4 x ((4 + 31) / 32)
      3,     // 74 analog words (AI, AV, FX)
      22,    // 75 work bytes: AI 10 + DI 8 + DLY 4
      0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,  // 76-83 password not set
      2,     // 84 input entries
  };
  e.insert(e.end(), id, id + sizeof id);
  const uint8_t table[] = {
      // fmt   type  dix  register    code offset  NV index
      0x10, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0xFF, 0xFF,  //  85 AI: format 1, reg 1 -> 0
      0x80, 0x03, 0x00, 0xFF, 0xFF, 0x0C, 0x00, 0xFF, 0xFF,  //  94 DI: digital
      0x21, 0x05, 0x01, 0x09, 0x00, 0x0F, 0x00, 0x00, 0x00,  // 103 AV: broadcasts, format 3 -> 2; NV 0
      0x80, 0x06, 0x01, 0xFF, 0xFF, 0x13, 0x00, 0x04, 0x00,  // 112 DV: NV 4
      0x00, 0x07, 0x02, 0xFF, 0xFF, 0x14, 0x00, 0x05, 0x00,  // 121 FX: NV 5
      0x80, 0x14, 0x02, 0xFF, 0xFF, 0x36, 0x00, 0xFF, 0xFF,  // 130 AND
      0x80, 0x16, 0x03, 0xFF, 0xFF, 0x3B, 0x00, 0xFF, 0xFF,  // 139 DLY
  };
  e.insert(e.end(), table, table + sizeof table);
  const uint8_t code[] = {
      // 148 AI: type 0 | "F" bit, port 3, 0.0, 100.0, filter 70 & 63, work offset 0
      0x80, 0x03, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xC8, 0x42, 0x06, 0x00,
      // 160 DI: port 11 (type 3, channel 4), work offset 10, normally open
      0x0B, 0x0A, 0x01,
      // 163 AV: 21.5
      0x00, 0x00, 0xAC, 0x41,
      // 167 DV: on
      0x01,
      // 168 FX: 2 instructions, 2 temporaries
      0x02, 0x02,
      // 170 t1 = Temp * 2: MUL, temp 1, variable block 0, constant 2.0
      0x03, 0x01, 0x01, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x40,
      // 186 t0 = t1: ASSIGN, temp 0, temp 1, unused source (operand 0 = temp 0)
      0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x01, 0x01, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00,
      // 202 AND: source A = block 1, B constant, edge 0, A dynamic, B = 1
      0x01, 0xFF, 0x00, 0xFF, 0x01,
      // 207 DLY: source 5; on 5400.0 s; off from block 2 in minutes (flag 2);
      //      work offset 18; input dynamic; edge 1
      0x05, 0x00, 0xC0, 0xA8, 0x45, 0x00, 0xFF, 0x00, 0x00, 0x00, 0x00, 0x02, 0x02, 0x12, 0xFF, 0x01,
      // 223 settings: blank off, 1 display point, backlight 10, rotate off, return 7
      0x00, 0x00, 0x01, 0x0A, 0x00, 0x00, 0x00, 0x07, 0x00,
      // 232 display point: block 0, "T1" as segments, monitor + temperature in F,
      //     units "degF", -40.0, 120.0
      0x00, 0xF8, 0xF9, 0xFF, 0x00, 0x00, 0x00, 0x00, 0x00, 0x0A, 'd', 'e', 'g', 'F',
      0x00, 0x00, 0x20, 0xC2, 0x00, 0x00, 0xF0, 0x42,
      // 254 input table: {port 3, block 0}, {port 11, block 1}
      0x03, 0x00, 0x0B, 0x01,
  };
  e.insert(e.end(), code, code + sizeof code);
  return e;
}

TEST(ProgramImage, SmallDeviceByteByByte) {
  Example ex;
  ImagePtr image = compile(*ex.device);
  ASSERT_TRUE(image);
  uint8_t stamp[16];
  ex.device->getStamp(stamp);
  const std::vector<uint8_t> expected = expectedImage(stamp + 8);
  const std::vector<uint8_t> actual = bytesOf(*image);
  ASSERT_EQ(actual.size(), 258u);
  ASSERT_EQ(expected.size(), 258u);
  for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(actual[i], expected[i]) << "offset " << i;

  EXPECT_EQ(image->deviceType(), 3);
  EXPECT_EQ(image->formatNumber(), 14);
  EXPECT_EQ(image->getStamp(), loadLE64(stamp + 8));
  EXPECT_EQ(image->analogCount(), 3);
  EXPECT_EQ(image->digitalCount(), 4);
  EXPECT_EQ(image->workBytes(), 22 + 4 * 2);  // two FX temporaries behind the blocks
}

TEST(ProgramImage, UsageAgainstTheFormatCapacities) {
  Example ex;
  ImagePtr image = compile(*ex.device);
  ASSERT_TRUE(image);
  float usage[kUsageCount];
  ASSERT_EQ(image->getUsage(usage), 4);
  EXPECT_FLOAT_EQ(usage[0], 100.0f * 3 / 60);
  EXPECT_FLOAT_EQ(usage[1], 100.0f * 4 / 128);
  EXPECT_FLOAT_EQ(usage[2], 100.0f * 258 / 5632);
  EXPECT_FLOAT_EQ(usage[3], 100.0f * 30 / 255);
}

TEST(ProgramImage, PagesForTheUpload) {
  Example ex;
  ImagePtr image = compile(*ex.device);
  ASSERT_TRUE(image);
  ASSERT_EQ(image->pageCount(), 5);  // 258 bytes: 4 x 64 + 2
  for (int32_t n = 0; n < 4; ++n) {
    EXPECT_EQ(image->pageLength(n), 64);
    EXPECT_EQ(image->pageData(n), image->data() + 64 * n);
  }
  EXPECT_EQ(image->pageLength(4), 2);
  EXPECT_EQ(image->pageData(4)[0], 0x0B);  // the second input entry
  EXPECT_EQ(image->pageData(5), nullptr);
  EXPECT_EQ(image->pageLength(-1), 0);
}

TEST(ProgramImage, PasswordCharsAndReloadThroughTheBuffer) {
  Example ex;
  ex.device->setPassword("abc");
  ImagePtr image = compile(*ex.device);
  ASSERT_TRUE(image);
  EXPECT_STREQ(image->password(), "abc");
  image->setPasswordChars("abc");
  EXPECT_EQ(span(image->data() + 76, 8), (std::vector<uint8_t>{'a', 'b', 'c', 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}));

  std::unique_ptr<HwProgBufImpl> back(newHwProgBufImpl(image->data(), image->size()));
  ASSERT_TRUE(back);
  EXPECT_EQ(back->size(), image->size());
  EXPECT_EQ(back->deviceType(), 3);
  EXPECT_EQ(back->formatNumber(), 14);
  EXPECT_EQ(back->getStamp(), image->getStamp());
  EXPECT_STREQ(back->password(), "abc");
}

TEST(ProgramImage, DisplayPointAtReadsTheBlockTable) {
  Example ex;
  std::unique_ptr<ZudavProgImpl_3> image(new ZudavProgImpl_3("", ex.device.get(), 14, 0));
  ASSERT_FALSE(image->failed());
  int32_t index = -1, area = -1;
  bool digital = true;
  ASSERT_TRUE(image->displayPointAt(2, index, area, digital));  // AV
  EXPECT_EQ(index, 1);
  EXPECT_EQ(area, 4);  // behind the 4 bytes of digital data
  EXPECT_FALSE(digital);
  ASSERT_TRUE(image->displayPointAt(5, index, area, digital));  // AND
  EXPECT_EQ(index, 2);
  EXPECT_EQ(area, 0);
  EXPECT_TRUE(digital);
  index = 99;
  EXPECT_FALSE(image->displayPointAt(7, index, area, digital));
  EXPECT_FALSE(image->displayPointAt(-1, index, area, digital));
  EXPECT_EQ(index, 99);
}

}  // namespace
