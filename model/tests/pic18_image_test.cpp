// Whole PIC18 images of a small device, byte by byte, worked out by hand for
// each device type of the family.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "model/qvPIC18_compiler.h"
#include "model/tests/prog_helpers.h"

namespace {

// Device "Dev1", project "Proj", four blocks and one display point (plus
// one naming no block):
//   0 AI "Temp" reg 1, input type 2, units " F" format 1, -40..120, input
//        0..100, filter 3; channel 6 on type 19, 3 on types 20 and 22
//   1 DI "Sw" normally open, manual override; channel 7 on type 19, 14 else
//   2 AV "Set" reg 10, broadcasts, display format 9, 32-bit float register,
//        initial 21.5, manual override
//   3 FX "Calc" "Temp*2"
struct Example {
  std::unique_ptr<DeviceDefImpl> device;

  explicit Example(int32_t devType) : device(newDevice(devType, "Dev1")) {
    const bool t19 = devType == 19;
    auto* ai = addTo(*device, new AIFncBlkDef("Temp", t19 ? 6 : 3), 1);
    ai->inputType = 2;
    ai->units.setUnitsText(" F");
    ai->units.format = 1;
    ai->units.low = -40.0f;
    ai->units.high = 120.0f;
    ai->inputLow = 0.0;
    ai->inputHigh = 100.0;
    ai->filter = BlkParm::typed(3.0);
    ai->stamp = 0x11223344;
    auto* di = addTo(*device, new DIFncBlkDef("Sw", t19 ? 7 : 14));
    di->normallyOpen = 1;
    di->manualOverride = true;
    di->stamp = 0x00010002;
    auto* av = addTo(*device, new AVFncBlkDef("Set"), 10);
    av->acceptBroadcasts = true;
    av->units.format = 9;
    av->registerFormat = 1;
    av->useInitial = true;
    av->initialValue = 21.5f;
    av->manualOverride = true;
    av->stamp = 0xA0B0C0D0;
    auto* fx = addTo(*device, new FXFncBlkDef("Calc"));
    fx->setExpression("Temp*2");
    fx->stamp = 0;

    DispParmList& d = device->getDispParms();
    d.blankEnabled = 0;
    d.backlightEnabled = 1;
    d.backlightSeconds = 10;
    d.rotateEnabled = 0;
    d.returnEnabled = 1;
    d.returnSeconds = 7;
    d.autoBargraph = 1;
    d.ensureSize(1);
    std::strcpy(d.at(0)->blockName, "Temp");
    std::strcpy(d.at(0)->code, "T1");
    d.at(0)->monitor = 1;
    d.at(0)->user = 1;
    d.at(0)->tempUnit = 1;
    std::strcpy(d.at(1)->blockName, "Nope");
  }
};

// What differs between the three images.
struct Variant {
  int32_t devType, format;
  uint8_t diPort;      // DI channel 7 on type 19 -> 12; channel 14 on 20, 22 -> 51
  uint8_t fmtDi, fmtAv;  // format flags: format 17 keeps bit 7 / min(format, 2)
  uint8_t fxNv;        // FX non-volatile only up to format 20
  uint8_t codeEnd;     // FX code is 2 bytes longer from format 19 on
  uint8_t workBytes;   // id 51: AI 19 + DI 8 (+ FX 2 from format 19)
  uint8_t inputTable;  // code end + 10 settings + 22 or 26 display bytes
};

const Variant kVariants[] = {
    // type fmt  DI    fmtDI fmtAV FX NV code end work inputs
    {19, 17, 0x0C, 0x80, 0x21, 0x08, 210, 27, 242},
    {20, 19, 0x33, 0xF0, 0x93, 0x08, 212, 29, 244},
    {22, 22, 0x33, 0xF0, 0x93, 0xFF, 212, 29, 248},
};

void add(std::vector<uint8_t>& e, std::initializer_list<uint8_t> bytes) { e.insert(e.end(), bytes); }

std::vector<uint8_t> expectedImage(const Variant& v, const uint8_t stamp[8]) {
  const uint8_t code = v.codeEnd;
  const int32_t size = v.inputTable + 4;
  std::vector<uint8_t> e;
  add(e, {
             0x00, 0x00,            // 0-1   0
             0x18, 0x00,            // 2-3   identification record at 24
             0x59, 0x00,            // 4-5   block table at 89
             0x0F,                  // 6     block record length 15
             0x95, 0x00,            // 7-8   code area at 89 + 4 x 15 = 149
             code, 0x00,            // 9-10  code end
             uint8_t(code + 10), 0x00,  // 11-12 display table behind 10 settings bytes
             uint8_t(v.devType == 22 ? 26 : 22),  // 13 display record length
             0xFF,                  // 14
             v.inputTable, 0x00,    // 15-16 input table
             0x02,                  // 17    input record length
             0x00, 0x01,            // 18-19 image length rounded up to 256
             0x00, 0x00,            // 20-21 no snapshot storage
             uint8_t(v.devType), uint8_t(v.format),
         });
  // 24: identification record, 24-31 stamp bytes 8..15 of the device
  e.insert(e.end(), stamp, stamp + 8);
  add(e, {'P', 'r', 'o', 'j', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  // 32-47 project
          'D', 'e', 'v', '1', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  // 48-63 device
          '4', '.', '5', '0', 0, 0, 0, 0,                          // 64-71 version
          4,                                                       // 72 blocks
          4,                                                       // 73 digital bytes
          3,                                                       // 74 analog words
          v.workBytes, 0x00,                                       // 75-76 blocks' work bytes
          0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,          // 77-84 password not set
          2,                                                       // 85 input entries
          uint8_t(v.workBytes + 8), 0x00,  // 86-87 manual bits behind 2 FX temporaries
          4});                             // 88 one word of manual bits
  // 89: block table
  // fmt type dix  register   code off  NV index  manual    stamp
  add(e, {0x10, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0x00, 0x44, 0x33, 0x22, 0x11});
  add(e, {v.fmtDi, 0x03, 0x00, 0xFF, 0xFF, 0x13, 0x00, 0xFF, 0xFF, 0x00, 0x01, 0x02, 0x00, 0x01, 0x00});
  add(e, {v.fmtAv, 0x05, 0x01, 0x09, 0x00, 0x17, 0x00, 0x00, 0x00, 0x00, 0x02, 0xD0, 0xC0, 0xB0, 0xA0});
  add(e, {0x00, 0x07, 0x02, 0xFF, 0xFF, 0x1B, 0x00, v.fxNv, uint8_t(v.fxNv == 0xFF ? 0xFF : 0x00), 0xFF, 0x00,
          0x00, 0x00, 0x00, 0x00});
  // 149 AI: type 2, port 11, 0.0, 100.0, filter 2 x 3, work 0 (19 bytes),
  //     filter operand 3.0 constant
  add(e, {0x02, 0x0B, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xC8, 0x42, 0x06, 0x00, 0x00, 0x00, 0x00, 0x40, 0x40,
          0x00, 0xFF});
  // 168 DI: port, work 19 (8 bytes), normally open
  add(e, {v.diPort, 0x13, 0x00, 0x01});
  // 172 AV: 21.5
  add(e, {0x00, 0x00, 0xAC, 0x41});
  // 176 FX: 2 instructions, 2 temporaries, from format 19 a work offset 27
  add(e, {0x02, 0x02});
  if (v.format >= 19) add(e, {0x1B, 0x00});
  add(e, {0x03, 0x01, 0x01, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x40,    // MUL
          0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x01, 0x01, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00});  // =
  // settings: blank off, 1 display point, backlight 10, rotate off, return 7,
  // automatic bar graph
  add(e, {0x00, 0x00, 0x01, 0x0A, 0x00, 0x00, 0x00, 0x07, 0x00, 0x01});
  // display point: block 0, label, flags monitor + user + F, units, -40.0, 120.0
  if (v.devType == 22) {
    add(e, {0x00, 'T', '1', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', 0x1A, ' ', 'F', ' ', ' ', ' ', ' '});
  } else {
    add(e, {0x00, 'T', '1', ' ', ' ', ' ', ' ', ' ', ' ', 0x1A, ' ', ' ', ' ', 'F'});
  }
  add(e, {0x00, 0x00, 0x20, 0xC2, 0x00, 0x00, 0xF0, 0x42});
  // input table: {port 11, block 0}, {DI port, block 1}
  add(e, {0x0B, 0x00, v.diPort, 0x01});
  EXPECT_EQ(static_cast<int32_t>(e.size()), size);
  return e;
}

TEST(Pic18Image, SmallDeviceOfEachTypeByteByByte) {
  for (const Variant& v : kVariants) {
    SCOPED_TRACE("device type " + std::to_string(v.devType));
    Example ex(v.devType);
    ImagePtr image = compile(*ex.device, v.format == 22 ? 0 : v.format);
    ASSERT_TRUE(image);
    uint8_t stamp[16];
    ex.device->getStamp(stamp);
    const std::vector<uint8_t> expected = expectedImage(v, stamp + 8);
    const std::vector<uint8_t> actual = bytesOf(*image);
    ASSERT_EQ(actual.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(actual[i], expected[i]) << "offset " << i;

    EXPECT_EQ(image->deviceType(), v.devType);
    EXPECT_EQ(image->formatNumber(), v.format);
    EXPECT_EQ(image->getStamp(), loadLE64(stamp + 8));
    EXPECT_EQ(image->analogCount(), 3);
    EXPECT_EQ(image->digitalCount(), 1);
    EXPECT_EQ(image->workBytes(), v.workBytes + 8 + 4);  // FX temporaries, manual bits
  }
}

TEST(Pic18Image, UsageAgainstTheFamilyCapacities) {
  Example ex(20);
  ImagePtr image = compile(*ex.device, 19);
  ASSERT_TRUE(image);
  float usage[kUsageCount];
  ASSERT_EQ(image->getUsage(usage), 5);
  EXPECT_FLOAT_EQ(usage[0], 100.0f * 3 / 120);
  EXPECT_FLOAT_EQ(usage[1], 100.0f * 1 / 128);
  EXPECT_FLOAT_EQ(usage[2], 100.0f * 248 / 16384);
  EXPECT_FLOAT_EQ(usage[3], 100.0f * 41 / 768);
  EXPECT_FLOAT_EQ(usage[4], 100.0f * 16 / 736);  // AV and FX, 8 bytes each
}

TEST(Pic18Image, PasswordAndStampFoundByTheImageBuffer) {
  Example ex(22);
  ImagePtr image = compile(*ex.device, 0);
  ASSERT_TRUE(image);
  image->setPasswordChars("abc");
  const uint8_t* id = image->data() + 24;
  EXPECT_EQ(span(id + 53, 9), (std::vector<uint8_t>{'a', 'b', 'c', 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 2}));

  std::unique_ptr<HwProgBufImpl> loaded(newHwProgBufImpl(image->data(), image->size()));
  ASSERT_TRUE(loaded);
  EXPECT_STREQ(loaded->password(), "abc");
  EXPECT_EQ(loaded->getStamp(), image->getStamp());
  EXPECT_EQ(loaded->deviceType(), 22);
  EXPECT_EQ(loaded->formatNumber(), 22);

  image->setPasswordChars("12345678");
  loaded.reset(newHwProgBufImpl(image->data(), image->size()));
  EXPECT_STREQ(loaded->password(), "12345678");
  EXPECT_EQ(id[61], 2);  // the input count after the password is untouched
}

TEST(Pic18Image, ListingReadsTheLongerRecords) {
  Example ex(19);
  ImagePtr image = compile(*ex.device, 17);
  ASSERT_TRUE(image);
  FILE* f = std::tmpfile();
  ASSERT_NE(f, nullptr);
  image->dump(f);
  std::rewind(f);
  std::string text;
  char buf[512];
  while (std::fgets(buf, sizeof buf, f) != nullptr) text += buf;
  std::fclose(f);
  EXPECT_EQ(text.rfind("Program V3\n", 0), 0u);
  EXPECT_NE(text.find("Number of blocks:4\n"), std::string::npos);
  // A 15-byte block record at 89 = 0xE059 and its fields.
  EXPECT_NE(text.find("E059(57434) [ 10 01 00 00 00 00 00 FF FF FF 00 44 33 22 11 ] 10,1,00,65535,0000,0000 (Temp):AI\n"),
            std::string::npos);
  EXPECT_NE(text.find("21,5,01,00,0009,0023 (Set):AV\n"), std::string::npos);
  // Two input entries, counted by identification byte 61.
  EXPECT_NE(text.find("Input Def table\nport, blk\n11, 0\n12, 1\n\n"), std::string::npos);
}

}  // namespace
