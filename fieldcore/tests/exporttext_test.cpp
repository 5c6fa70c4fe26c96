// The three export texts against golden files, and the writers' files.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <vector>

#include "fieldcore/exporttext.h"
#include "testing/fixtures/exportfixture.h"
#include "testing/tempfolder.h"

namespace {

// 2070-01-01 UTC: the configuration time has its top bit set, so the
// program id prints as a negative number.
constexpr uint64_t k2070 = 116444736000000000ULL + 3155760000ULL * 10000000ULL;

// The clock is replaced before the device is built, so the time in the exported text is fixed and
// can be compared with the golden file byte for byte.
TEST(ExportText, BlockListMatchesGolden) {
  FakeClock clock(k2070);
  CountedPtr<DeviceDef> d = exportFixtureDevice();
  EXPECT_EQ(blockListText(d.get(), "comm1"), exportGolden("AHU1_BLOCKS.txt"));
}

TEST(ExportText, ModbusListMatchesGolden) {
  FakeClock clock(k2070);
  CountedPtr<DeviceDef> d = exportFixtureDevice();
  EXPECT_EQ(modbusAddressText(d.get(), "comm1"), exportGolden("comm1_AHU1_12_Modbus.txt"));
}

// Complements the golden tests, whose 2070 clock gives a negative id: here the top bit is clear,
// so the signed number in the text and the unsigned one built below print alike.
TEST(ExportText, ProgramIdIsSignedStampHalves) {
  FakeClock clock;  // 2020: both halves small and positive
  CountedPtr<DeviceDef> d = exportFixtureDevice();
  uint8_t stamp[16];
  d->getStamp(stamp);
  // Bytes 8 to 15 of the stamp, lowest byte first, make up the expected 64-bit number.
  const uint64_t id = static_cast<uint64_t>(stamp[8]) | static_cast<uint64_t>(stamp[9]) << 8 |
                      static_cast<uint64_t>(stamp[10]) << 16 | static_cast<uint64_t>(stamp[11]) << 24 |
                      static_cast<uint64_t>(stamp[12]) << 32 | static_cast<uint64_t>(stamp[13]) << 40 |
                      static_cast<uint64_t>(stamp[14]) << 48 | static_cast<uint64_t>(stamp[15]) << 56;
  // The line ends in the searched text require the id to stand on a line of its own, followed by
  // an empty one.
  EXPECT_NE(blockListText(d.get(), "c").find("\r\nPROCID:" + std::to_string(id) + "\r\n\r\n"), std::string::npos);
}

// With register format 0 a BT_AV block's text follows its display format, and formats 0 and 7 have
// no scale. Register format 1 gives Float32 in place of the X10 that display format 1 gives
// otherwise. The two BT_DV rows set each field in turn to show that neither changes the text.
TEST(ExportText, ModbusFormats) {
  struct Case {
    int32_t type;
    int32_t format;
    int32_t registerFormat;
    const char* text;
  } cases[] = {
      {BT_AV, 0, 0, ""},       {BT_AV, 1, 0, "X10"},           {BT_AV, 2, 0, "X100"},
      {BT_AV, 6, 0, "X1000"},  {BT_AV, 14, 0, "X10000"},       {BT_AV, 7, 0, ""},
      {BT_AV, 1, 1, "Float32"}, {BT_DV, 1, 0, "(0)Off/(1)On"}, {BT_DV, 0, 1, "(0)Off/(1)On"},
  };
  for (const Case& c : cases) {
    CountedPtr<FncBlkDef> b(newBlockDef(c.type, "B", 0));
    b->units.format = c.format;
    b->registerFormat = c.registerFormat;
    EXPECT_EQ(modbusFormatText(b.get()), c.text) << c.type << " " << c.format;
  }
}

// The width is a minimum: three characters get two blanks to reach 5, while seven come back whole.
TEST(ExportText, PadRightNeverCuts) {
  EXPECT_EQ(padRight("ab,", 5), "ab,  ");
  EXPECT_EQ(padRight("abcdef,", 5), "abcdef,");
  EXPECT_EQ(padRight("", 2), "  ");
}

TEST(ExportText, ProgramHexLines) {
  std::vector<uint8_t> image(128);
  // The first two bytes are A0 and A7, so the check of the first digits also shows that letters
  // are written in upper case. Later values wrap around at 256.
  for (size_t i = 0; i < image.size(); ++i) image[i] = static_cast<uint8_t>(i * 7 + 0xA0);
  const std::string text = programHexText(image.data(), 128);
  // 128 bytes are 256 digits plus one CR LF. The line end stands between lines and not after the
  // last one, hence the single carriage return at 128.
  ASSERT_EQ(text.size(), 258u);
  EXPECT_EQ(text.substr(0, 4), "A0A7");
  EXPECT_EQ(text.substr(128, 2), "\r\n");
  EXPECT_EQ(text.find('\r'), 128u);
  EXPECT_EQ(text.find('\r', 129), std::string::npos);
  EXPECT_EQ(text.find_first_not_of("0123456789ABCDEF\r\n"), std::string::npos);
  // The edges of a line: 64 bytes fill it and get no line end, and a 65th byte opens a second
  // line, 130 digits and 2 characters of line end.
  EXPECT_EQ(programHexText(image.data(), 64).size(), 128u);
  EXPECT_EQ(programHexText(image.data(), 65).size(), 132u);
  EXPECT_EQ(programHexText(image.data(), 0), "");
}

TEST(ExportText, ProposedNames) {
  CountedPtr<DeviceDef> d = exportFixtureDevice();
  EXPECT_EQ(proposedBlockListName("plant", d.get()), "plantAHU1_BLOCKS.txt");
  EXPECT_EQ(proposedModbusListName("comm1", d.get()), "comm1_AHU1_12_Modbus.txt");
  EXPECT_EQ(proposedProgramName("plant", d.get()), "plantAHU1_PROG.txt");
  EXPECT_EQ(withTextExtension("/tmp/x/list"), "/tmp/x/list.txt");
  EXPECT_EQ(withTextExtension("/tmp/x/list.csv"), "/tmp/x/list.csv");
  // A dot in a folder's name is no extension, and neither is the dot that begins a file name, so
  // both paths still get ".txt".
  EXPECT_EQ(withTextExtension("/tmp/x.d/list"), "/tmp/x.d/list.txt");
  EXPECT_EQ(withTextExtension("/tmp/x/.hidden"), "/tmp/x/.hidden.txt");
}

TEST(ExportText, WritersWriteTheTextsAndKeepTheProgramPrivate) {
  TempFolder folder("qvexport");
  FakeClock clock(k2070);
  CountedPtr<DeviceDef> d = exportFixtureDevice();
  char error[kExportErrorSize] = {};
  const std::string blocks = folder / "b.txt";
  ASSERT_TRUE(writeBlockList(blocks.c_str(), d.get(), "comm1", error)) << error;
  EXPECT_EQ(readFile(blocks), exportGolden("AHU1_BLOCKS.txt"));
  const std::string modbus = folder / "m.txt";
  ASSERT_TRUE(writeModbusAddresses(modbus.c_str(), d.get(), "comm1", error)) << error;
  EXPECT_EQ(readFile(modbus), exportGolden("comm1_AHU1_12_Modbus.txt"));

  // Includes a zero byte, which must keep both its digits. Three bytes stay on one line, so the
  // file holds six characters and no line end.
  const uint8_t image[] = {0x00, 0x7F, 0xFF};
  const std::string prog = folder / "p.txt";
  ASSERT_TRUE(writeProgramText(prog.c_str(), image, 3, error)) << error;
  EXPECT_EQ(readFile(prog), "007FFF");
  struct stat st {};
  ASSERT_EQ(stat(prog.c_str(), &st), 0);
  // The mask drops the file type bits that st_mode also carries, leaving the permissions: read and
  // write for the owner alone.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST(ExportText, AFailedWriteNamesTheFileAndTheReason) {
  TempFolder folder("qvexport");
  CountedPtr<DeviceDef> d = exportFixtureDevice();
  // The parent folder does not exist, so the file cannot be created. The whole path is looked for
  // in the message, so path and reason together must fit into kExportErrorSize bytes.
  const std::string missing = folder / "no-such-folder/b.txt";
  char error[kExportErrorSize] = {};
  EXPECT_FALSE(writeBlockList(missing.c_str(), d.get(), "comm1", error));
  EXPECT_NE(std::string(error).find(missing), std::string::npos) << error;
  EXPECT_NE(std::string(error).find("No such file or directory"), std::string::npos) << error;
  const uint8_t image[] = {1};
  // Emptied so that the first call's message, which names the same path, cannot satisfy the check
  // of the second.
  error[0] = '\0';
  EXPECT_FALSE(writeProgramText(missing.c_str(), image, 1, error));
  EXPECT_NE(std::string(error).find(missing), std::string::npos) << error;
}

}  // namespace
