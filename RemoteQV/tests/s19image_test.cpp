// S-record firmware files made by objcopy from binary images: layout from
// the first record's address, zero-filled gaps, padding to whole words,
// refusal of records that go back, and checked record sums.
#include <gtest/gtest.h>

#include <numeric>
#include <string>
#include <vector>

#include "RemoteQV/s19image.h"
#include "testing/srecfile.h"
#include "testing/tempfolder.h"

namespace {

std::vector<uint8_t> counting(size_t n, uint8_t first) {
  std::vector<uint8_t> v(n);
  std::iota(v.begin(), v.end(), first);
  return v;
}

class S19Files : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!haveObjcopy()) GTEST_SKIP() << "objcopy is not installed";
  }
  std::vector<std::string> records(const std::vector<uint8_t>& bytes, uint32_t address) {
    return objcopySRecords(folder_.path(), bytes, address);
  }
  S19Result read(const std::string& text, S19Image& image, int32_t& line) {
    folder_.write("fw.s19", text);
    return readS19Image(folder_.file("fw.s19").c_str(), image, line);
  }
  TempFolder folder_;
};

TEST_F(S19Files, AGapOfTenBytesBecomesTenZeroBytes) {
  const auto a = counting(16, 1);
  const auto b = counting(12, 0x80);
  // Two- and three-byte addresses both lay out from the first record.
  for (uint32_t base : {0x1000u, 0x12340u, 0x01000000u}) {
    S19Image image;
    int32_t line = 0;
    ASSERT_EQ(read(joinSRecordFiles({records(a, base), records(b, base + 16 + 10)}), image, line), S19Result::kOk)
        << base;
    std::vector<uint8_t> expected = a;
    expected.insert(expected.end(), 10, 0);
    expected.insert(expected.end(), b.begin(), b.end());
    expected.insert(expected.end(), 2, 0);  // 38 bytes padded to 40
    EXPECT_EQ(image.bytes, expected) << base;
    EXPECT_EQ(image.loadAddress, base);
  }
}

TEST_F(S19Files, SevenBytesArePaddedToEightAndSummedAsBigEndianWords) {
  S19Image image;
  int32_t line = 0;
  auto lines = records({0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07}, 0x2000);
  ASSERT_EQ(read(joinSRecordFiles({lines}), image, line), S19Result::kOk);
  EXPECT_EQ(image.bytes, (std::vector<uint8_t>{1, 2, 3, 4, 5, 6, 7, 0}));
  EXPECT_EQ(image.sum, 0x01020304u + 0x05060700u);
  // objcopy ends a file of 16-bit addresses with S9, which is skipped.
  EXPECT_FALSE(image.hasStart);
}

TEST_F(S19Files, ARecordBelowThePreviousEndGivesNothing) {
  S19Image image;
  int32_t line = 0;
  const auto a = counting(16, 1);
  EXPECT_EQ(read(joinSRecordFiles({records(a, 0x1000), records(a, 0x100F)}), image, line), S19Result::kNothing);
  EXPECT_EQ(read(joinSRecordFiles({records(a, 0x1000), records(a, 0x0800)}), image, line), S19Result::kNothing);
  // Right after the end is no gap.
  EXPECT_EQ(read(joinSRecordFiles({records(a, 0x1000), records(a, 0x1010)}), image, line), S19Result::kOk);
  EXPECT_EQ(image.bytes.size(), 32u);
}

TEST_F(S19Files, AGapLongerThanTheTextReadSoFarGivesNothing) {
  S19Image image;
  int32_t line = 0;
  const auto a = counting(8, 1);
  EXPECT_EQ(read(joinSRecordFiles({records(a, 0x1000), records(a, 0x00F00000)}), image, line), S19Result::kNothing);
}

TEST_F(S19Files, AWrongRecordSumRefusesTheFileWithItsLine) {
  auto lines = records(counting(64, 0), 0x4000);
  ASSERT_GE(lines.size(), 4u);  // header, data..., start
  struct Case {
    size_t line;
    size_t column;
  };
  for (const Case c : {Case{1, 10}, Case{2, 8}, Case{lines.size() - 1, 4}}) {
    auto bad = lines;
    char& digit = bad[c.line][c.column];
    digit = digit == '0' ? '1' : '0';
    S19Image image;
    int32_t line = 0;
    EXPECT_EQ(read(joinSRecordFiles({bad}), image, line), S19Result::kBadChecksum) << c.line;
    EXPECT_EQ(line, static_cast<int32_t>(c.line) + 1);
  }
}

TEST_F(S19Files, StartRecordsAndCountRecordsAreReadOrSkipped) {
  // Written by hand: S1 at 0x0100 with 2 bytes, an S5 count, an S8 start.
  const std::string text =
      "S00600004844521B\n"
      "S1050100AABB94\n"
      "S5030001FB\n"
      "S80401234592\n";
  S19Image image;
  int32_t line = 0;
  ASSERT_EQ(read(text, image, line), S19Result::kOk);
  EXPECT_EQ(image.bytes, (std::vector<uint8_t>{0xAA, 0xBB, 0, 0}));
  EXPECT_EQ(image.loadAddress, 0x0100u);
  EXPECT_TRUE(image.hasStart);
  EXPECT_EQ(image.startAddress, 0x012345u);
}

TEST(S19Image, NoFileOrNoDataGivesNothing) {
  S19Image image;
  int32_t line = 0;
  EXPECT_EQ(readS19Image("/nonexistent/fw.s19", image, line), S19Result::kNothing);
  EXPECT_EQ(parseS19Image("S00600004844521B\nS9030000FC\n", 28, image, line), S19Result::kNothing);
  EXPECT_EQ(parseS19Image("", 0, image, line), S19Result::kNothing);
}

}  // namespace
