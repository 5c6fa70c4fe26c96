// The scan list's lines: states, scan range, line texts and pictures, and
// lines whose device left the project.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "Quorvel/scanlist/scanlist.h"
#include "Quorvel/scanlist/tests/scanfixture.h"
#include "runtime/nvlist.h"

namespace {

// Covers the five states and the value just outside each end, which must give an empty text and
// not read beyond the table.
TEST(ScanList, StatusTexts) {
  const char* expected[] = {"", "N/C", "On-Line", "In-Sync", "On-Scan"};
  for (int32_t s = 0; s <= 4; ++s) EXPECT_STREQ(scanStatusText(s), expected[s]) << s;
  EXPECT_STREQ(scanStatusText(5), "");
  EXPECT_STREQ(scanStatusText(-1), "");
}

TEST(ScanList, RangeTexts) {
  struct Case {
    const char* text;
    std::vector<int32_t> addresses;
  } cases[] = {
      {"1-3, 5, 7:8, abc, 0", {1, 2, 3, 5, 7, 8}},
      {"5-3", {}},
      {"", {}},
      {" 4\t,\r\n6 ,4", {4, 6}},
      {"3,1-4", {3, 1, 2, 4}},
      {"2-0", {}},
  };
  // "3,1-4" gives 3, 1, 2, 4 because the range skips the 3 already listed, and "2-0" adds nothing
  // because it ends at 0.
  for (const Case& c : cases) EXPECT_EQ(scanRangeAddresses(c.text), c.addresses) << c.text;
  // Null stands apart from the empty text in the table, since it must not reach the parser.
  EXPECT_TRUE(scanRangeAddresses(nullptr).empty());
}

// The addresses go in as 7 and then 2, so a list sorted by address would fail here.
TEST_F(ScanFixture, ProjectLinesFollowTheComm) {
  addDevice(19, "AHU", 7);
  addDevice(21, "Meter", 2);
  ScanList lines = projectScanLines(comm);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].address, 7);
  EXPECT_EQ(lines[1].address, 2);
  EXPECT_TRUE(lines[0].inProject && lines[1].inProject);
  EXPECT_EQ(lines[0].status, kScanNotScanned);
  EXPECT_FALSE(lines[0].selected);
  EXPECT_TRUE(projectScanLines(nullptr).empty());
}

// Just the middle address of "1-3" has a device, which checks both the flag and the lookup on
// either side of it.
TEST_F(ScanFixture, RangeLinesFindTheCommsDevices) {
  addDevice(19, "AHU", 2);
  ScanList lines = rangeScanLines(comm, "1-3");
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_FALSE(lines[0].inProject);
  EXPECT_TRUE(lines[1].inProject);
  EXPECT_EQ(lineDevice(comm, lines[1])->getAddress(), 2);
  EXPECT_EQ(lineDevice(comm, lines[0]), nullptr);
  EXPECT_TRUE(rangeScanLines(comm, "5-3").empty());
}

// A line whose device is deleted, or whose comm is gone, finds nothing.
TEST_F(ScanFixture, DeletedDeviceLeavesNothingDangling) {
  // The line is built before the removal and keeps inProject set, so the address lookup alone must
  // notice that the device is gone.
  addDevice(19, "AHU", 4);
  ScanList lines = projectScanLines(comm);
  comm->removeDeviceAt(0);
  EXPECT_EQ(lineDevice(comm, lines[0]), nullptr);
  // Unscanned, the ident's model code 0 stands for type 14.
  EXPECT_EQ(lineDevType(comm, lines[0]), 14);
  // No device and status 0 select row 2; type 14 falls through to the last column, which holds 4.
  EXPECT_EQ(lineImage(comm, lines[0]), 4);
  EXPECT_EQ(lineDevice(nullptr, lines[0]), nullptr);
  // A device added at the address later counts once the list is rebuilt.
  ScanList range = rangeScanLines(comm, "4");
  // The range line was built while address 4 was free, so its flag stays false and hides the new
  // device.
  addDevice(17, "New", 4);
  EXPECT_EQ(lineDevice(comm, range[0]), nullptr);
  EXPECT_NE(lineDevice(comm, rangeScanLines(comm, "4")[0]), nullptr);
}

// Each case gives a device type and three pictures: in the project and not connected, in the
// project with any other status, and outside the project with any other status.
TEST(ScanList, ImageTable) {
  struct Case {
    int32_t devType;
    int32_t inNC, inOther, outOther;
  } cases[] = {
      {9, 9, 8, 7},     // category 0
      {8, 3, 2, 1},     // type 8
      {15, 12, 11, 10}, // type 15
      {17, 15, 14, 13}, {19, 15, 14, 13},
      {18, 12, 5, 4},   // the DE-5D picture only in the project and not connected
      {21, 18, 17, 16}, {1, 18, 17, 16},  // generic device, category 2
      {3, 6, 5, 4},     // other category 1
  };
  for (const Case& c : cases) {
    EXPECT_EQ(scanImageIndex(true, kScanNotConnected, c.devType), c.inNC) << c.devType;
    // These four states must share a picture, as the table tells apart just connected and not
    // connected.
    for (int32_t status : {kScanNotScanned, kScanOnLine, kScanInSync, kScanOnScan}) {
      EXPECT_EQ(scanImageIndex(true, status, c.devType), c.inOther) << c.devType << " " << status;
      EXPECT_EQ(scanImageIndex(false, status, c.devType), c.outOther) << c.devType << " " << status;
    }
    // Outside the project a silent address shows picture 0 whatever its type.
    EXPECT_EQ(scanImageIndex(false, kScanNotConnected, c.devType), 0) << c.devType;
  }
  // Checks both ends of the icon table, so an entry lost or added in front shows up.
  EXPECT_EQ(kScanImageIcons[0], 2053);
  EXPECT_EQ(kScanImageIcons[18], 2112);
}

TEST_F(ScanFixture, ProjectDeviceGivesTheLineItsModelCode) {
  addDevice(17, "Stat", 3);
  ScanList lines = projectScanLines(comm);
  lines[0].ident.model = 51;  // the device answered as another model
  lines[0].status = kScanOnLine;
  // Type 17 is column 3 and an on-line project line is row 1, which gives 14.
  EXPECT_EQ(lineImage(comm, lines[0]), 14);
  // The answered 51 has been replaced by 15, the model code of type 17, as a side effect of
  // lineImage.
  EXPECT_EQ(lines[0].ident.model, 15);
  // Off the project, the answered model decides.
  ScanListEntry loose;
  loose.address = 9;
  loose.ident.model = 51;
  loose.status = kScanOnLine;
  EXPECT_EQ(lineDevType(comm, loose), 19);
  // Model 51 stands for type 19, again column 3, but without a project device the row is 2 and the
  // picture 13.
  EXPECT_EQ(lineImage(comm, loose), 13);
}

TEST_F(ScanFixture, LineTexts) {
  addDevice(17, "Stat", 3);
  ScanListEntry nc;
  nc.address = 5;
  nc.status = kScanNotConnected;
  // A model is set on purpose: the type column must stay blank all the same while the line is not
  // connected.
  nc.ident.model = 15;
  // The firmware column shows three blanks, two as its text and one that ends the column.
  EXPECT_EQ(lineText(comm, nc), " (005)\t \t \t \tN/C \t   \t");

  ScanList lines = projectScanLines(comm);
  ScanListEntry& line = lines[0];
  line.status = kScanInSync;
  std::strcpy(line.ident.text1, "Plant");
  // Copied without a NUL because 16 characters fill the field; lineText must stop at the field's
  // size and not run into the next member.
  std::memcpy(line.ident.text2, "SixteenCharsName", 16);  // fills the field, no NUL
  line.ident.versionMajor = 2;
  line.ident.versionMinor = 5;
  // The text ends in a tab because the device has no stored non-volatile list yet.
  EXPECT_EQ(lineText(comm, line), " (003)\tVured6 \tPlant \tSixteenCharsName \tIn-Sync \t2.05 \t");

  std::unique_ptr<NonVolatileWriter> writer(CreateNonVolatileWriter());
  writer->Add("SP", 21.5f);
  int32_t length = 0;
  std::unique_ptr<uint8_t[]> record = writer->Save(length);
  // Stored on the comm's device and not in the line, so the same line shows the title at its next
  // lineText.
  lineDevice(comm, line)->setAux("NVInfo", record.get(), length, 0);
  std::string title = nvListTitle(lineDevice(comm, line));
  EXPECT_FALSE(title.empty());
  // Only presence and length are checked, since the title's wording belongs to the list reader.
  EXPECT_LE(title.size(), 39u);
  EXPECT_EQ(lineText(comm, line), " (003)\tVured6 \tPlant \tSixteenCharsName \tIn-Sync \t2.05 \t" + title);
  EXPECT_EQ(nvListTitle(nullptr), "");
}

}  // namespace
