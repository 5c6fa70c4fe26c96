// The batch operations' lines and the rules of the commands on the
// selected lines.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Quorvel/scanlist/scanops.h"
#include "Quorvel/scanlist/tests/scanfixture.h"

namespace {

// Gives each line the address index + 1, so a result that mixed up indexes and addresses would not
// match the expected values: the line at index 1 has address 2.
ScanList linesSelected(const std::vector<bool>& selected) {
  ScanList lines(selected.size());
  for (size_t i = 0; i < selected.size(); ++i) {
    lines[i].address = static_cast<int32_t>(i) + 1;
    lines[i].selected = selected[i];
  }
  return lines;
}

TEST(ScanOps, CommandsAndTitles) {
  struct Case {
    int32_t command, op;
    const char* title;
  } cases[] = {
      {1191, 0, "Scanning devices ..."},
      {1023, 0, "Scanning devices ..."},
      {1162, 1, "Scanning devices ..."},
      {1190, 2, "Reading Non-Volatiles from devices ..."},
      {1189, 3, "Writing Non-Volatiles to devices ..."},
      {1157, 4, "Resetting devices ..."},
      {1004, 5, "Adding devices ..."},
      {1014, 6, "Setting devices scan mode..."},
      {1196, 7, "Clear Non-Volatiles to devices ..."},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(scanOperationOfCommand(c.command), c.op) << c.command;
    EXPECT_STREQ(scanOperationTitle(c.op), c.title) << c.op;
  }
  // A command outside the table gives -1, which cannot be taken for an operation because 0 is the
  // plain scan. Unknown operations and modes give an empty string instead, so a caller can print
  // the result without a null check.
  EXPECT_EQ(scanOperationOfCommand(1188), -1);
  EXPECT_STREQ(scanOperationTitle(8), "");
  EXPECT_STREQ(scanModeName(0), "AUTO");
  EXPECT_STREQ(scanModeName(1), "ON");
  EXPECT_STREQ(scanModeName(2), "OFF");
  EXPECT_STREQ(scanModeName(3), "");
}

TEST(ScanOps, BatchLines) {
  ScanList lines = linesSelected({false, true, false, true, false});
  // The result is an index into the list, 1 here, not that line's address, which is 2. With
  // nothing selected, or no lines, it is -1.
  EXPECT_EQ(firstSelectedLine(lines), 1);
  EXPECT_EQ(firstSelectedLine(linesSelected({false, false})), -1);
  EXPECT_EQ(firstSelectedLine(ScanList()), -1);
  struct Case {
    int32_t op, index, next;
  } cases[] = {
      {kScanOpScan, 0, 1}, {kScanOpScan, 3, 4}, {kScanOpScan, 4, 5},
      {kScanOpRescan, 1, 3}, {kScanOpReadNV, 3, 5}, {kScanOpScanMode, 0, 1}, {kScanOpClearNV, 4, 5},
  };
  // The plain scan steps through every line whatever is selected, so 3 goes to 4. The other
  // operations jump to the next selected line after the index: rescan goes from 1 to 3. When none
  // is left the result is the list's size, 5, which ends the batch.
  for (const Case& c : cases) EXPECT_EQ(nextBatchLine(lines, c.op, c.index), c.next) << c.op << " " << c.index;
}

class ScanCommands : public ScanFixture {
 protected:
  // A line answered with a model code, selected or not.
  void line(int32_t address, uint8_t model, bool selected) {
    ScanListEntry e;
    e.address = address;
    e.ident.model = model;
    e.selected = selected;
    // The flag is worked out when the line is built, so a test must add its devices before the
    // lines that refer to them.
    e.inProject = comm->indexOfAddress(address) >= 0;
    lines.push_back(e);
  }
  ScanList lines;
};

TEST_F(ScanCommands, ClockLines) {
  addDevice(17, "Stat", 1);
  addDevice(3, "Therm", 2);
  addDevice(15, "Panel", 3);
  line(1, 15, true);   // Vured6
  line(2, 2, true);    // type 3: no clock
  line(3, 14, false);  // not selected
  line(4, 15, true);   // not in the project
  // Address 4 is selected and has the same model as address 1, so only its absence from the
  // project keeps it out.
  EXPECT_EQ(clockLineAddresses(comm, lines), std::vector<int32_t>({1}));
  lines[2].selected = true;
  EXPECT_EQ(clockLineAddresses(comm, lines), std::vector<int32_t>({1, 3}));
  ScanList thermostats;
  thermostats.push_back(lines[1]);
  EXPECT_TRUE(clockLineAddresses(comm, thermostats).empty());
  // The types with a clock are not one unbroken range: 16 lies between 15 and 17 and has none.
  for (int32_t t : {14, 15, 17, 18, 19, 20, 21, 22}) EXPECT_TRUE(deviceTypeHasClock(t)) << t;
  for (int32_t t : {0, 3, 8, 13, 16, 23}) EXPECT_FALSE(deviceTypeHasClock(t)) << t;
}

TEST_F(ScanCommands, UploadAndFirmwareTakeSelectedProjectLines) {
  addDevice(19, "A", 1);
  addDevice(17, "B", 2);
  addDevice(19, "C", 3);
  addDevice(17, "D", 4);
  line(1, 51, true);
  line(2, 15, true);
  line(9, 51, true);  // not in the project
  line(3, 51, true);
  line(4, 15, false);
  std::vector<DeviceDef*> devices = selectedDevices(comm, lines);
  ASSERT_EQ(devices.size(), 3u);
  // Address 9 leaves no gap in the result: the devices follow the lines' order, and the third one
  // is address 3.
  EXPECT_EQ(devices[0]->getAddress(), 1);
  EXPECT_EQ(devices[2]->getAddress(), 3);
  std::vector<FirmwareGroup> groups = firmwareGroups(comm, lines);
  ASSERT_EQ(groups.size(), 2u);
  // Model 51 comes before 15, so the groups are not sorted by ascending model. Address 3 joins
  // address 1 although a line of another model stands between them.
  EXPECT_EQ(groups[0].model, 51);
  EXPECT_EQ(groups[0].addresses, std::vector<int32_t>({1, 3}));
  EXPECT_EQ(groups[1].model, 15);
  EXPECT_EQ(groups[1].addresses, std::vector<int32_t>({2}));
  EXPECT_TRUE(groups[0].text.empty());
  // The lines keep the project flag they were built with, yet the count drops from 3 to 2: the
  // devices are looked up in the comm at the time of the call.
  comm->removeDeviceAt(0);
  EXPECT_EQ(selectedDevices(comm, lines).size(), 2u);
}

TEST(ScanOps, AddedDeviceNames) {
  struct Case {
    const char* name;
    std::string expected;
  } cases[] = {{"", "IO"}, {" ,\t\r\n", "IO"}, {"AHU-1", "AHU-1"}, {" Pump ", " Pump "}};
  for (const Case& c : cases) {
    DeviceIdentRecord ident;
    std::strcpy(ident.text2, c.name);
    // A name made up only of blanks, commas and line ends counts as empty and becomes "IO". Any
    // other name is kept as it is, including the spaces around " Pump ".
    EXPECT_EQ(addedDeviceName(ident), c.expected) << c.name;
  }
  DeviceIdentRecord full;
  // Copies the sixteen characters without a terminator, unlike strcpy above, so the name has to
  // come out whole without relying on one from the copy.
  std::memcpy(full.text2, "SixteenCharsName", 16);
  EXPECT_EQ(addedDeviceName(full), "SixteenCharsName");
}

}  // namespace
