// PIC18 image rules: non-volatile and manual-override allocation, the code
// of the family's own block types, f(x) layout by format, port tables,
// remote references and the capacities.
#include <gtest/gtest.h>
#include <gmock/gmock.h>

#include <string>

#include "model/blk_clock.h"
#include "model/program/qvPIC18_compiler.h"
#include "model/tests/device_helpers.h"
#include "model/tests/prog_helpers.h"

using ::testing::HasSubstr;

namespace {

using Bytes = std::vector<uint8_t>;

// Block records are 15 bytes long, so record 3 starts 45 bytes into the table. The tests read the
// code offset at byte 5, the non-volatile index at byte 7 and the manual-override pair at byte 9.
// The index is not checked against the block count.
const uint8_t* record(HwProgBuf& image, int32_t i) { return image.data() + kPic18BlockTableOffset + 15 * i; }
// The offset in a record counts from the start of the code area, whose position is the word at
// header byte 7. With a code area at 149 and an offset of 0x13 the block's code begins at 168.
const uint8_t* code18(HwProgBuf& image, int32_t i) {
  return image.data() + u16At(image, 7) + loadLE16(record(image, i) + 5);
}
// The image stores no code lengths, so a length is the distance to the next block's code. The last
// block has no successor and ends at the code end from header byte 9, made relative to the code
// area. This holds because code is laid out in block order.
int32_t codeLength18(HwProgBuf& image, int32_t i) {
  const int32_t blocks = image.data()[24 + 48];
  const int32_t start = loadLE16(record(image, i) + 5);
  const int32_t end = i + 1 < blocks ? loadLE16(record(image, i + 1) + 5) : u16At(image, 9) - u16At(image, 7);
  return end - start;
}
std::string name(const char* base, int32_t i) { return base + std::to_string(i); }

// Up to format 20 the two f(x) blocks take 8 bytes each at 0 and 8, although they come later in
// the block table. The digital values follow at 16, 5 bytes apart. 0xFFFF marks a block without
// storage.
TEST(Pic18Rules, DigitalNonVolatileBytesFollowTheAnalogOnes) {
  auto d = newDevice(20);
  addTo(*d, new DVFncBlkDef("D1"));
  addTo(*d, new DVFncBlkDef("D2"));
  addTo(*d, new FXFncBlkDef("F1"))->setExpression("1");
  addTo(*d, new FXFncBlkDef("F2"))->setExpression("2");
  addTo(*d, new PIDFncBlkDef("P"));  // not non-volatile
  ImagePtr image = compile(*d, 20);
  ASSERT_TRUE(image);
  EXPECT_EQ(loadLE16(record(*image, 0) + 7), 16);  // 16 analog bytes, then digital 0
  EXPECT_EQ(loadLE16(record(*image, 1) + 7), 21);  // digital 5
  EXPECT_EQ(loadLE16(record(*image, 2) + 7), 0);
  EXPECT_EQ(loadLE16(record(*image, 3) + 7), 8);
  EXPECT_EQ(loadLE16(record(*image, 4) + 7), 0xFFFF);

  // From format 21 on only the blocks' own non-volatile setting counts.
  image = compile(*d, 21);
  ASSERT_TRUE(image);
  EXPECT_EQ(loadLE16(record(*image, 0) + 7), 0);  // DV is non-volatile by type
  EXPECT_EQ(loadLE16(record(*image, 2) + 7), 0xFFFF);
  // Block 3 is F2. Once it is non-volatile its 8 analog bytes go first and push D1 from 0 to 8,
  // while F1 stays without storage.
  static_cast<FXFncBlkDef*>(d->getBlockAt(3).get())->nonVolatile = true;
  image = compile(*d, 21);
  ASSERT_TRUE(image);
  EXPECT_EQ(loadLE16(record(*image, 3) + 7), 0);
  EXPECT_EQ(loadLE16(record(*image, 0) + 7), 8);
}

// The two bytes at record offset 9 are a byte index and a bit mask, handed out in block order.
// Block 2 gets byte 0, mask 4; block 8 is the ninth and starts byte 1 with mask 1. A block without
// override has index 0xFF and mask 0.
TEST(Pic18Rules, ManualOverrideBits) {
  auto d = newDevice(19);
  for (int32_t i = 0; i < 9; ++i) addTo(*d, new DVFncBlkDef(name("D", i).c_str()))->manualOverride = true;
  addTo(*d, new PIDFncBlkDef("P"));  // no override; 17 work bytes
  ImagePtr image = compile(*d, 18);
  ASSERT_TRUE(image);
  EXPECT_EQ(span(record(*image, 0) + 9, 2), (Bytes{0, 1}));
  EXPECT_EQ(span(record(*image, 2) + 9, 2), (Bytes{0, 4}));
  EXPECT_EQ(span(record(*image, 8) + 9, 2), (Bytes{1, 1}));
  EXPECT_EQ(span(record(*image, 9) + 9, 2), (Bytes{0xFF, 0}));
  const uint8_t* id = image->data() + 24;
  // Nine bits need two bytes, but the area is 4 bytes long, one whole word. It starts behind the
  // 17 work bytes of the PID, which makes 21 in total.
  EXPECT_EQ(id[64], 4);
  const int32_t manualOffset = loadLE16(id + 62);
  EXPECT_EQ(manualOffset, 17);
  EXPECT_EQ(loadLE16(id + 51), manualOffset);  // no f(x) temporaries
  EXPECT_EQ(image->workBytes(), manualOffset + 4);
}

TEST(Pic18Rules, ScheduleTimes) {
  auto d = newDevice(19);
  auto* s = addTo(*d, new SCHFncBlkDef("S"));
  // Covers both sides of the 0 to 1440 range: 1500 and 1441 are cut to 1440 and -5 is raised to 0.
  // -2147483646 is not clamped like other negatives but stored as 0xFFFF.
  const int32_t starts[7] = {1500, -2147483646, -5, 600, 0, 1440, 1441};
  for (int32_t i = 0; i < 7; ++i) {
    s->startMinutes[i] = starts[i];
    s->endMinutes[i] = 60 * i;
  }
  ImagePtr image = compile(*d, 17);
  ASSERT_TRUE(image);
  // Seven 16-bit starts followed by seven 16-bit ends make 28 bytes, so the ends begin at byte 14.
  // The end times used here, 0 to 360, lie within the day and do not exercise the clamping.
  ASSERT_EQ(codeLength18(*image, 0), 28);
  const uint8_t* c = code18(*image, 0);
  const int32_t expectedStarts[7] = {1440, 0xFFFF, 0, 600, 0, 1440, 1440};
  for (int32_t i = 0; i < 7; ++i) {
    EXPECT_EQ(loadLE16(c + 2 * i), expectedStarts[i]) << "start " << i;
    EXPECT_EQ(loadLE16(c + 14 + 2 * i), 60 * i) << "end " << i;
  }
}

TEST(Pic18Rules, FxInstructionsStartByFormat) {
  for (int32_t format : {17, 18, 19, 22}) {
    auto d = newDevice(20);
    // The two blocks refer to each other, so F1 names a block added after it; a name must resolve
    // whatever the order of the blocks.
    addTo(*d, new FXFncBlkDef("F1"))->setExpression("F2*2");
    addTo(*d, new FXFncBlkDef("F2"))->setExpression("F1*2");
    ImagePtr image = compile(*d, format);
    ASSERT_TRUE(image) << format;
    const int32_t start = format >= 19 ? 4 : 2;
    // Two instructions of 16 bytes follow the header. The header grows from 2 to 4 bytes at format
    // 19, when a work offset is added, and the positions checked below shift with it.
    EXPECT_EQ(codeLength18(*image, 0), start + 32) << format;
    const uint8_t* c = code18(*image, 1);
    EXPECT_EQ(c[0], 2);
    EXPECT_EQ(c[start], 0x03) << format;      // MUL
    EXPECT_EQ(c[start + 6], 2) << format;     // a variable
    EXPECT_EQ(c[start + 7], 0) << format;     // block F1
    if (format >= 19) {
      EXPECT_EQ(loadLE16(c + 2), 2);  // behind the first block's 2 bytes
    }
    // The temporaries, 2 bytes for each of the two blocks, count as block work bytes from format
    // 19 on. Before that this word stays 0.
    EXPECT_EQ(loadLE16(image->data() + 24 + 51), format >= 19 ? 4 : 0);
  }
}

TEST(Pic18Rules, InputBlocksOfTheFamily) {
  auto d = newDevice(20);
  auto* ai = addTo(*d, new AIFncBlkDef("A", 12));
  ai->filter = BlkParm::wired();  // dynamic filter, no source chosen
  addTo(*d, new AIFncBlkDef("B", 4));          // filter 0: no work bytes
  auto* ci = addTo(*d, new CIFncBlkDef("C", 5));
  ci->unitsPerPulse = 2.5f;
  // The reset source is named here but stored as a block index. The index is the one after
  // sorting: A was added first, yet ends up as block 1 behind B.
  std::strcpy(ci->reset, "A");
  ci->resetEdge = 1;
  addTo(*d, new CIFncBlkDef("N", -1));
  addTo(*d, new FIFncBlkDef("H", 6))->unitsPerHz = 0.5f;
  ImagePtr image = compile(*d, 22);
  ASSERT_TRUE(image);
  // Physical inputs are kept in channel order: B, A, N, C, H.
  const uint8_t* b = code18(*image, 0);
  // On this device type the analog input ports used here are the channel plus 8, so 4 gives 12 and
  // 12 gives 20.
  EXPECT_EQ(b[1], 12);  // channel 4
  EXPECT_EQ(b[10], 0);
  EXPECT_EQ(loadLE16(b + 11), 0);
  const uint8_t* a = code18(*image, 1);
  EXPECT_EQ(a[1], 20);  // channel 12
  EXPECT_EQ(a[10], 2);
  EXPECT_EQ(loadLE16(a + 11), 0);
  EXPECT_EQ(span(a + 13, 6), (Bytes{0, 0, 0, 0, 1, 0xFF}));  // no source
  EXPECT_EQ(codeLength18(*image, 2), 9);
  EXPECT_EQ(span(code18(*image, 2), 9), (Bytes{0, 0, 0, 0x80, 0x3F, 0xFF, 0, 19, 0}));  // byte 0 not written
  // port 13, 2.5, reset A (block 1), edge 1, work 22
  EXPECT_EQ(span(code18(*image, 3), 9), (Bytes{13, 0, 0, 0x20, 0x40, 1, 1, 22, 0}));
  // Port 14 for channel 6, then 0.5 as a little-endian float. The 5 bytes hold no work offset, and
  // the sum below has no share for this block.
  EXPECT_EQ(span(code18(*image, 4), 5), (Bytes{14, 0, 0, 0, 0x3F}));
  // A takes 19 bytes, N and C take 3 each. B has filter 0 and adds nothing, so N starts at 19 and
  // C at 22.
  EXPECT_EQ(loadLE16(image->data() + 24 + 51), 19 + 3 + 3);
  // Input table: the AIs and the CIs, in block order.
  EXPECT_EQ(image->data()[24 + 61], 4);
  // Pairs of port and block index. N keeps its entry with port 0 although it has no physical
  // channel, and the FI block H is left out, hence 4 entries for 5 blocks.
  EXPECT_EQ(span(image->data() + u16At(*image, 15), 8), (Bytes{12, 0, 20, 1, 0, 2, 13, 3}));
}

TEST(Pic18Rules, CodeLengthsOfTheOtherTypes) {
  auto d = newDevice(22);
  addTo(*d, new PIDFncBlkDef("PID"));
  addTo(*d, new PWMFncBlkDef("PWM"));
  addTo(*d, new PULFncBlkDef("PUL"));
  addTo(*d, new CTRFncBlkDef("CTR"));
  addTo(*d, new TSTFncBlkDef("TST"));
  addTo(*d, new DLYFncBlkDef("DLY"));
  addTo(*d, new SNPFncBlkDef("SNP"));
  addTo(*d, new WVFncBlkDef("WV"));
  addTo(*d, new WFVFncBlkDef("WFV"));
  addTo(*d, new EMFncBlkDef("EM"));
  addTo(*d, new LCDADMINFncBlkDef());
  addTo(*d, new LCDBRIGHTNESSFncBlkDef());
  ImagePtr image = compile(*d, 22);
  ASSERT_TRUE(image);
  // PWM: 15 and an empty f(x) code with its work offset.
  const int32_t lengths[] = {59, 19, 12, 6, 35, 17, 9, 6, 0, 0, 6, 0};
  // The lengths come from neighbouring code offsets, so a wrong size in one block shows up at that
  // block alone and not at the ones behind it.
  for (int32_t i = 0; i < 12; ++i) EXPECT_EQ(codeLength18(*image, i), lengths[i]) << "block " << i;
  // Work offsets: PID 0 (17), PWM 17 (9) and its f(x) 26 (2), PUL 28 (5),
  // CTR 33 (2), TST 35 (4), DLY 39 (4), SNP 43 (1), WV 44 (2).
  EXPECT_EQ(loadLE16(code18(*image, 0) + 31), 0);
  EXPECT_EQ(loadLE16(code18(*image, 1) + 12), 17);
  // The f(x) code inside the PWM block begins at byte 15, and its work offset is 2 bytes further
  // in, at 17.
  EXPECT_EQ(loadLE16(code18(*image, 1) + 17), 26);
  EXPECT_EQ(loadLE16(code18(*image, 2) + 9), 28);
  EXPECT_EQ(loadLE16(code18(*image, 3) + 4), 33);
  EXPECT_EQ(loadLE16(code18(*image, 4) + 25), 35);
  EXPECT_EQ(loadLE16(code18(*image, 5) + 13), 39);
  EXPECT_EQ(loadLE16(code18(*image, 6) + 6), 43);
  EXPECT_EQ(loadLE16(code18(*image, 7) + 4), 44);
  // The total equals the end of WV, 44 + 2, so the four blocks behind it take no work bytes.
  EXPECT_EQ(loadLE16(image->data() + 24 + 51), 46);
}

TEST(Pic18Rules, PortTables) {
  // Columns are device type, channel, then the expected AI, AO, DI and DO codes; 0 means the
  // channel cannot serve that way. Channel 13 of type 20 can be AO 1, DI 50 or DO 21, but not an
  // analog input. The rows sit mostly at the edges of the port ranges, where an off-by-one would
  // show.
  const struct {
    int32_t type, channel, ai, ao, di, dout;
  } cases[] = {
      {19, 0, 3, 0, 0, 0},     {19, 6, 11, 0, 11, 0},   {19, 13, 18, 0, 18, 0},  {19, 14, 0, 0, 0, 0},
      {19, 17, 0, 0, 0, 31},   {19, 21, 0, 0, 0, 35},   {19, 22, 0, 1, 0, 21},   {19, 23, 0, 0, 0, 0},
      {19, 24, 0, 2, 0, 22},   {19, 26, 0, 4, 0, 24},   {20, 0, 0, 0, 0, 0},     {20, 3, 11, 0, 11, 0},
      {20, 12, 20, 0, 20, 0},  {20, 13, 0, 1, 50, 21},  {20, 16, 0, 4, 53, 24},  {20, 17, 0, 0, 54, 31},
      {20, 24, 0, 0, 61, 38},  {20, 25, 0, 0, 0, 0},    {22, 5, 13, 0, 13, 0},   {22, 24, 0, 0, 61, 38},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(pic18AiPortCode(c.type, c.channel), c.ai) << c.type << "/" << c.channel;
    EXPECT_EQ(pic18AoPortCode(c.type, c.channel), c.ao) << c.type << "/" << c.channel;
    EXPECT_EQ(pic18DiPortCode(c.type, c.channel), c.di) << c.type << "/" << c.channel;
    EXPECT_EQ(pic18DoPortCode(c.type, c.channel), c.dout) << c.type << "/" << c.channel;
  }
}

TEST(Pic18Rules, OutputsAndDigitalInputChannels) {
  auto d = newDevice(20);
  addTo(*d, new AOFncBlkDef("O", 14));
  addTo(*d, new DIFncBlkDef("I1", 1005));  // table at 5, plus 20
  // A negative channel sorts ahead of 1005, so I2 becomes block 1 and I1 block 2. The sign is
  // dropped here, -4 giving port 4.
  addTo(*d, new DIFncBlkDef("I2", -4));
  addTo(*d, new DOFncBlkDef("Q1", 18));
  addTo(*d, new DOFncBlkDef("Q2", -2));
  ImagePtr image = compile(*d, 22);
  ASSERT_TRUE(image);
  // Kept in channel order within each type.
  EXPECT_EQ(code18(*image, 0)[0], 2);
  EXPECT_EQ(code18(*image, 1)[0], 4);
  EXPECT_EQ(code18(*image, 2)[0], 13 + 20);
  // Q2 with channel -2 comes first and gives 7, so negative output channels are not just stripped
  // of their sign as the input above is.
  EXPECT_EQ(code18(*image, 3)[0], 7);
  EXPECT_EQ(code18(*image, 4)[0], 32);
}

// Device 1 (type 20) reads blocks of device 7 (30 analog values V0..V29 and
// one digital value Dg), a block of the controller's own device and a
// Modbus register, and writes to the own device and to a Modbus point.
struct Comm {
  // Declared before the devices and therefore destroyed after them. It holds plain pointers to
  // them, while the unique_ptr members keep the ownership.
  FakeComm comm;
  std::unique_ptr<DeviceDefImpl> own = newDevice(20, "Own", 0);
  std::unique_ptr<DeviceDefImpl> sibling = newDevice(20, "Sib", 7);
  std::unique_ptr<DeviceDefImpl> device = newDevice(20, "Dev", 1);

  Comm() {
    addTo(*own, new AVFncBlkDef("X0"));
    // The halves of this stamp add up to 0x10002, which overflows 16 bits. The read of X1 is
    // expected to hold 2, the sum with its carry dropped.
    addTo(*own, new AVFncBlkDef("X1"))->stamp = 0x0003FFFF;
    for (int32_t i = 0; i < 30; ++i) addTo(*sibling, new AVFncBlkDef(name("V", i).c_str()));
    // An analog display format of 9 sets bit 7 of the record's flags.
    sibling->getBlockAt(3)->units.format = 9;
    addTo(*sibling, new DVFncBlkDef("Dg"));
    device->addBlock(remoteRead("R3", "comm1", 7, "V3"));
    // Written in lower case on purpose, like x1 further down: block names must be matched without
    // regard to case.
    device->addBlock(remoteRead("R29", "comm1", 7, "v29"));
    device->addBlock(remoteRead("RI", kInternalCommName, 0, "X1"));
    device->addBlock(modbusRead("RM", 9, 40, 0));
    device->addBlock(remoteRead("RD", "comm1", 7, "Dg", true));
    addTo(*device, new SCANFncBlkDef("S"));
    device->addBlock(remoteWrite("WI", kInternalCommName, 0, "x1"));
    device->addBlock(remoteWrite("WM", "comm1", 9, "", true, 1));
    // Block 7 is the Modbus write WM. Its register 100 appears in the image as 99, just as
    // register 40 of the read RM appears as 39.
    static_cast<WRVFncBlkDef*>(device->getBlockAt(7).get())->target.reg = 100;
    comm.internal = own.get();
    for (DeviceDef* d : {static_cast<DeviceDef*>(device.get()), static_cast<DeviceDef*>(sibling.get())}) {
      d->setParent(&comm);
      comm.devices.push_back(d);
    }
  }
  ~Comm() {
    // Detaches both devices while everything is still alive, so neither points to the
    // communication object during the destruction of the members.
    for (DeviceDef* d : comm.devices) d->setParent(nullptr);
  }
};

TEST(Pic18Rules, RemoteReferences) {
  Comm c;
  ImagePtr image = compile(*c.device, 22);
  ASSERT_TRUE(image);
  // A remote read has the same length whether its source is another device, the controller's own
  // device or Modbus.
  for (int32_t i = 0; i < 5; ++i) EXPECT_EQ(codeLength18(*image, i), 19) << i;
  EXPECT_EQ(span(code18(*image, 0), 5), (Bytes{5, 7, 16, 0, 0}));  // V3: analog word 3 behind 4 digital bytes
  EXPECT_EQ(span(code18(*image, 1), 5), (Bytes{70, 7, 4, 0, 0}));  // V29
  EXPECT_EQ(span(code18(*image, 2), 5), (Bytes{6, 0, 2, 0, 0}));   // own device: stamp fold 0xFFFF + 3
  EXPECT_EQ(span(code18(*image, 3), 5), (Bytes{3, 9, 39, 0, 0}));  // Modbus
  EXPECT_EQ(span(code18(*image, 4), 5), (Bytes{5, 7, 0, 1, 0}));   // digital bit 0
  const uint8_t* scan = code18(*image, 5);
  // Three reads from device 7 and one from Modbus address 9; the read from the own device gets no
  // entry. Entries are grouped by device, not in block order, and R3 and RD keep separate, equal
  // entries. The count is asserted first because the 16 bytes compared next are four entries of 4.
  ASSERT_EQ(scan[18], 4);
  EXPECT_EQ(span(scan + 21, 16), (Bytes{7, 5, 0, 0, 7, 5, 0, 0, 7, 70, 0, 0, 9, 3, 39, 0}));
  // The five reads in front of the scan block use 7 work bytes each. The scan block takes another
  // 7, so the write WI starts at 42.
  EXPECT_EQ(loadLE16(scan + 19), 5 * 7);
  const uint8_t* wi = code18(*image, 6);
  EXPECT_EQ(span(wi + 24, 4), (Bytes{0, 0, 1, 0}));  // own device, block X1
  EXPECT_EQ(loadLE16(wi + 28), 6 * 7);
  const uint8_t* wm = code18(*image, 7);
  EXPECT_EQ(span(wm + 24, 4), (Bytes{2, 9, 99, 0}));
  EXPECT_EQ(codeLength18(*image, 7), 30);
}

// A remote read, a scan entry or a remote write naming a block its device
// does not have fails the build with a text naming both.
TEST(Pic18Rules, MissingRemoteSourceBlockFailsTheBuild) {
  struct Case {
    bool onSibling;  // the remote read sits in device 7 and reads device 1
    // The block is created once with the table and shared by reference count with the device it is
    // added to.
    CountedPtr<FncBlkDef> reader;
    const char* error;
  } cases[] = {
      {false, remoteRead("Bad", "comm1", 7, "V99"), "No block V99 in device Sib, read by block Bad"},
      {false, remoteRead("Bad", kInternalCommName, 0, "X9", true), "No block X9 in device Own, read by block Bad"},
      {true, remoteRead("Bad", "comm1", 1, "Nope"), "No block Nope in device Dev, read by block S"},
      {false, remoteWrite("Bad", "comm1", 7, "V99"), "No block V99 in device Sib, written by block Bad"},
      {false, remoteWrite("Bad", kInternalCommName, 0, "X9"), "No block X9 in device Own, written by block Bad"},
  };
  for (Case& k : cases) {
    // A fresh set of devices for each case keeps the failing block of one case from causing the
    // error of the next.
    Comm c;
    (k.onSibling ? c.sibling : c.device)->addBlock(k.reader);
    std::string error;
    // It is device 1 that gets built in every case. In the third one the bad read sits in device
    // 7, but the scan block S of device 1 also covers the reads of other devices, so the message
    // names S and not Bad.
    ImagePtr image = compile(*c.device, 22, "Proj", &error);
    EXPECT_FALSE(image) << k.error;
    EXPECT_EQ(error, k.error);
  }
}

TEST(Pic18Rules, DisplayPointsOfAnalogBlocksWithWideFormats) {
  Comm c;
  PIC18ProgImpl image("", c.sibling.get(), 22, 1);
  ASSERT_FALSE(image.failed());
  // Confirms that the flag bit is really set on V3. The checks below then show that an analog
  // block with this bit is not mistaken for a digital one.
  EXPECT_EQ(record(image, 3)[0] & 0x80, 0x80);
  int32_t index = -1, offset = -1;
  // Starts with the opposite of the expected answer, and the indexes with -1, so that an output
  // left unwritten is noticed.
  bool digital = true;
  ASSERT_TRUE(image.displayPointAt(3, index, offset, digital));
  EXPECT_EQ(index, 3);
  EXPECT_EQ(offset, 4);
  EXPECT_FALSE(digital);
  // Block 30 is Dg. Analog and digital values are numbered separately, so it has index 0 and
  // offset 0, while analog values lie behind the 4 digital bytes. Index 31 is one past the last
  // block and is refused.
  ASSERT_TRUE(image.displayPointAt(30, index, offset, digital));
  EXPECT_EQ(index, 0);
  EXPECT_EQ(offset, 0);
  EXPECT_TRUE(digital);
  EXPECT_FALSE(image.displayPointAt(31, index, offset, digital));
}

TEST(Pic18Rules, OmittedRemoteTables) {
  Comm c;
  // The same device as in RemoteReferences, built with 1 as the last argument. The references stay
  // unresolved: a read keeps its device address 7 but has zeros elsewhere, the scan block lists no
  // entries, and the write to X1 holds 0xFF in place of block index 1.
  PIC18ProgImpl image("", c.device.get(), 22, 1);
  ASSERT_FALSE(image.failed());
  EXPECT_EQ(span(code18(image, 0), 5), (Bytes{0, 7, 0, 0, 0}));
  EXPECT_EQ(span(code18(image, 2), 5), (Bytes{0, 0, 0, 0, 0}));
  EXPECT_EQ(code18(image, 5)[18], 0);
  EXPECT_EQ(span(code18(image, 6) + 24, 4), (Bytes{0, 0, 0xFF, 0}));
}

TEST(Pic18Rules, CapacitiesAndLimits) {
  float usage[kUsageCount];
  {
    auto d = newDevice(20);
    // One block more than the 120 analog values the image can count. The build still succeeds: the
    // stored count stops at 120 and the excess is visible in the usage figure alone.
    for (int32_t i = 0; i < 121; ++i) addTo(*d, new AVFncBlkDef(name("A", i).c_str()));
    ImagePtr image = compile(*d, 21);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->data()[24 + 50], 120);
    image->getUsage(usage);
    EXPECT_GT(usage[0], 100.0f);
    EXPECT_FLOAT_EQ(usage[4], 100.0f);  // 121 x 8 of 968 bytes
  }
  {
    auto d = newDevice(20);
    for (int32_t i = 0; i < 93; ++i) addTo(*d, new AVFncBlkDef(name("A", i).c_str()));
    ImagePtr image = compile(*d, 20);
    ASSERT_TRUE(image);
    image->getUsage(usage);
    EXPECT_LE(usage[0], 100.0f);
    EXPECT_GT(usage[4], 100.0f);  // 744 of 736 bytes
    image = compile(*d, 21);
    ASSERT_TRUE(image);
    image->getUsage(usage);
    EXPECT_LE(usage[4], 100.0f);  // 744 of 968
  }
  {
    auto d = newDevice(22);
    // The filter gives each input 19 work bytes, so 41 inputs need 779 of 768. This too is
    // reported as usage above 100 and does not fail the build.
    for (int32_t i = 0; i < 41; ++i) addTo(*d, new AIFncBlkDef(name("A", i).c_str(), i))->filter = BlkParm::typed(1.0);
    ImagePtr image = compile(*d, 22);
    ASSERT_TRUE(image);
    image->getUsage(usage);
    EXPECT_FLOAT_EQ(usage[3], 100.0f * 41 * 19 / 768);
    EXPECT_GT(usage[3], 100.0f);
  }
  {
    auto d = newDevice(19);
    // Unlike the capacities above, the number of inputs is a hard limit: the 43rd one makes the
    // build fail with a text.
    for (int32_t i = 0; i < 43; ++i) addTo(*d, new DIFncBlkDef(name("I", i).c_str(), i));
    std::string error;
    EXPECT_FALSE(compile(*d, 17, "P", &error));
    EXPECT_THAT(error, HasSubstr("42 inputs"));
  }
}

}  // namespace
