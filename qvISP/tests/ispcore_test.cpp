// The loader's tables, the file check, the summary texts, the settings
// file and the log.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <iterator>

#include "model/commportdef.h"
#include "qvISP/flashjob.h"
#include "qvISP/isplog.h"
#include "qvISP/ispmodels.h"
#include "qvISP/ispsettings.h"
#include "testing/tempfolder.h"

namespace {

TEST(IspModels, BuiltInTablesAndTheNameRule) {
  IspOem oem;
  EXPECT_EQ(oem.applicationName, "qvISP");
  // The index is the place in the table, not the register value: the scan test reads 0x02 and gets
  // Vevoz5U, which is index 3 here. Index 23 returns its blank texts as they are, while 24 and -1
  // fall back to "Unknown Device".
  const struct {
    int32_t index;
    const char* name;
    const char* search;
  } cases[] = {{0, "Unknown Device", "Unknown Device"}, {2, "Unknown Device", "Unknown Device"},
               {3, "Vevoz5U", "ABCD"},                  {7, "Tivra5D", "ABCD"},
               {9, "R3-8OZI", "8I8O"},                  {20, "Tarvo6", "TARVO6"},
               {22, "TARVO6D", "TARVO6D"},              {23, "", ""},
               {24, "Unknown Device", "Unknown Device"}, {-1, "Unknown Device", "Unknown Device"}};
  for (const auto& c : cases) {
    EXPECT_EQ(ispModelName(oem, c.index), c.name) << c.index;
    EXPECT_EQ(ispSearchText(oem, c.index), c.search) << c.index;
  }
  // The stored entry is shorter than what ispModelName returns for index 0, so "Unknown Device"
  // comes from the lookup and not from the table.
  EXPECT_EQ(oem.names[0], "Unknown");
}

TEST(IspModels, OemListsReplaceFromTheFirstEntry) {
  IspOem oem;
  // Four names replace indexes 0 to 3, so A3 is found at 3 and index 4 keeps its built-in name.
  readIspOem("ApplicationName=Klimora Firmware Loader\nShortHwCoreNames=A0,A1,A2,A3\nHexFileSearchStr= \n", oem);
  EXPECT_EQ(oem.applicationName, "Klimora Firmware Loader");
  EXPECT_EQ(ispModelName(oem, 3), "A3");
  EXPECT_EQ(ispModelName(oem, 4), "Tivra5B");  // later entries keep theirs
  EXPECT_EQ(ispSearchText(oem, 3), "ABCD");    // a blank list changes nothing
  // Thirty names, m0 to m29, and a trailing comma: the list runs past index 23, yet m23 still
  // lands in its own place.
  std::string many = "ShortHwCoreNames=";
  for (int i = 0; i < 30; ++i) many += "m" + std::to_string(i) + ",";
  many += "\n";
  readIspOem(many.c_str(), oem);
  EXPECT_EQ(ispModelName(oem, 23), "m23");
}

TEST(IspModels, VariantByModel) {
  for (int32_t i = 0; i < kIspModelCount; ++i) {
    // Variant 2 is the command mode that the flashing tests use for model 20, and 0 is the plain
    // register mode of model 7. The loop runs to kIspModelCount, so a model added later is
    // expected to have variant 0 unless it is listed here.
    const int32_t expected = (i == 19 || i == 20 || i == 22) ? 2 : (i == 0 || i == 8 || i == 17) ? 1 : 0;
    EXPECT_EQ(ispVariantOfModel(i), expected) << i;
  }
}

TEST(IspModels, FileSuitsByNameAndRevision) {
  // The search text must occur in the file name without its folder and extension, in either case
  // of letters; an empty search text suits no file. Only index 20 looks at the revision: 3 and 6
  // need "rev2" in the name, 7 and 9 refuse it, and 0 takes both. Index 22 at revision 3 passes
  // without it.
  const struct {
    const char* path;
    const char* search;
    int32_t index, revision;
    bool suits;
  } cases[] = {
      {"/fw/dev_abcd_v2.hex", "ABCD", 7, 0, true},  {"/abcd/dev.hex", "ABCD", 7, 0, false},
      {"/fw/x.abcd", "ABCD", 7, 0, false},          {"/fw/TARVO6.hex", "TARVO6", 20, 0, true},
      {"/fw/TARVO6_rev2.hex", "TARVO6", 20, 0, true}, {"/fw/TARVO6_rev2.hex", "TARVO6", 20, 3, true},
      {"/fw/TARVO6.hex", "TARVO6", 20, 3, false},   {"/fw/Tarvo6_REV2.hex", "TARVO6", 20, 6, true},
      {"/fw/TARVO6.hex", "TARVO6", 20, 9, true},    {"/fw/TARVO6_rev2.hex", "TARVO6", 20, 9, false},
      {"/fw/TARVO6_rev2.hex", "TARVO6", 20, 7, false}, {"/fw/TARVO6D.hex", "TARVO6D", 22, 3, true},
      {"/fw/any.hex", "", 23, 0, false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(hexFileSuits(c.path, c.search, c.index, c.revision), c.suits) << c.path << " " << c.revision;
}

// The arguments are successful, skipped, failed. A zero count is left out, as in (0, 2, 1), but
// when all three are zero the text still says "0 successful".
TEST(IspTexts, SixSummaries) {
  EXPECT_EQ(flashSummaryText(3, 0, 0), "Flashing completed: 3 successful");
  EXPECT_EQ(flashSummaryText(2, 1, 0), "Flashing completed: 2 successful, 1 skipped");
  EXPECT_EQ(flashSummaryText(0, 0, 2), "Flashing completed: 2 failed");
  EXPECT_EQ(flashSummaryText(2, 0, 1), "Flashing completed: 2 successful, 1 failed");
  EXPECT_EQ(flashSummaryText(0, 2, 1), "Flashing completed: 2 skipped, 1 failed");
  EXPECT_EQ(flashSummaryText(1, 2, 1), "Flashing completed: 1 successful, 2 skipped, 1 failed");
  EXPECT_EQ(flashSummaryText(0, 0, 0), "Flashing completed: 0 successful");
}

TEST(IspSettings, RoundTripOwnerOnlyAndKinds) {
  TempFolder folder("qvispset");
  const std::string path = folder.file("Loader.dat");
  IspSettings s;
  s.comm = CountedPtr<CommDef>(newIspCommDef());
  EXPECT_STREQ(s.comm->getPortDef()->serialPort()->getPortName(), "COM1");
  EXPECT_EQ(s.comm->getPortDef()->mbGateway()->getTcpPort(), 502);
  s.commKind = kIspKindVeynet;
  // Both passwords are set although only VeyNet is the chosen kind, because the file keeps the
  // settings of every transport.
  s.comm->getPortDef()->veynet()->setPassword("vey-secret");
  s.comm->getPortDef()->serverGateway()->setPassword("gw-secret");
  std::snprintf(s.address, sizeof s.address, "1,3,5-12");
  std::snprintf(s.hexPath, sizeof s.hexPath, "/fw/TARVO6.hex");
  ASSERT_TRUE(writeIspSettings(path, s));
  struct stat st;
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  // The mask drops the file type bits, leaving read and write for the owner alone.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  std::ifstream in(path, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Stops the test here if the file is too short for the byte checks below, where substr would
  // throw on a start beyond the end.
  ASSERT_GE(bytes.size(), 16u);
  // The length is given because the text starts with a zero byte, which would otherwise end it.
  // Version 130 is 0x82, stored low byte first.
  EXPECT_EQ(bytes.substr(0, 8), std::string("\0\0\0\0\x82\0\0\0", 8));  // tag 0, version 130
  // The comm kind, 2 for VeyNet, also low byte first.
  EXPECT_EQ(bytes.substr(12, 4), std::string("\x02\0\0\0", 4));

  IspSettings back;
  back.comm = CountedPtr<CommDef>(newIspCommDef());
  ASSERT_TRUE(readIspSettings(path, back));
  EXPECT_EQ(back.commKind, kIspKindVeynet);
  EXPECT_STREQ(back.address, "1,3,5-12");
  EXPECT_STREQ(back.hexPath, "/fw/TARVO6.hex");
  EXPECT_STREQ(back.comm->getPortDef()->veynet()->getPassword(), "vey-secret");
  EXPECT_STREQ(back.comm->getPortDef()->serverGateway()->getPassword(), "gw-secret");

  IspSettings untouched;
  // Half a file must fail as a whole: the settings start without a comm definition and must still
  // have none afterwards.
  folder.write("bad.dat", bytes.substr(0, bytes.size() / 2));
  EXPECT_FALSE(readIspSettings(folder.file("bad.dat"), untouched));
  EXPECT_TRUE(untouched.comm.isEmpty());
  EXPECT_FALSE(readIspSettings(folder.file("none.dat"), untouched));
}

TEST(IspSettings, UnknownKindsCountAsSerial) {
  for (int32_t k : {-1, 0, 3, 5, 99}) EXPECT_EQ(ispKnownKind(k), kIspKindSerial) << k;
  for (int32_t k : {1, 2, 4}) EXPECT_EQ(ispKnownKind(k), k);
}

TEST(IspLogTest, WindowLogKeepsItsNewestLinesWithin4092) {
  std::string shown;
  IspLog log([&](const std::string& t) { shown = t; });
  const std::string line = log.log(kIspLogError, "Device(%d): %s", 7, "gone");
  EXPECT_NE(line.find(":E: Device(7): gone"), std::string::npos) << line;
  // Each line has at least 49 characters, so 200 of them make over 9800, more than twice the
  // limit, and the Device(7) line logged first must have been dropped.
  for (int i = 0; i < 200; ++i) log.log(kIspLogInfo, "line %03d %s", i, std::string(40, 'x').c_str());
  EXPECT_LE(log.text().size(), kIspWindowLogLimit + 2);
  EXPECT_NE(log.text().find("line 199"), std::string::npos);
  EXPECT_EQ(log.text().find("Device(7)"), std::string::npos);
  // The callback receives the whole window text after each change, not just the new line.
  EXPECT_EQ(shown, log.text());
}

TEST(IspLogTest, EachRunWritesAFileOfItsOwn) {
  TempFolder folder("qvisplog");
  IspLog log;
  log.beginRun(new AppFileLogger(folder.slashed(), "qvISP", "scan"));
  log.log(kIspLogInfo, "first");
  // Copied now, because the next beginRun puts another sink in place.
  const std::string first = log.sink()->path();
  log.beginRun(new AppFileLogger(folder.slashed(), "qvISP", "flash"));
  // A new run also empties the window text.
  EXPECT_TRUE(log.text().empty());
  log.log(kIspLogInfo, "second");
  const std::string second = log.sink()->path();
  EXPECT_NE(first, second);
  EXPECT_NE(first.find("_scan.txt"), std::string::npos) << first;
  EXPECT_NE(second.find("_flash.txt"), std::string::npos) << second;
  // Read while the log is still open, so a line has to reach the file as it is logged and not only
  // at closing.
  std::ifstream in(second);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(text.find("second"), std::string::npos);
  EXPECT_EQ(text.find("first"), std::string::npos);
}

}  // namespace
