/*
 * Checks the OEM settings at three stages: the built-in values, the changes made by a text of
 * name=value lines, and the same kind of text loaded from the program's resources. The settings
 * are shared by the whole process and are read back through the oem functions, deviceTypeName and
 * hexSearchNameOf. Nothing is reset between two applyOemText calls in one test, so the second
 * works on what the first left behind.
 */
#include "model/oemconfig.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/resources.h"

namespace {

class OemConfig : public ::testing::Test {
 protected:
  // The reset before a test guards against changes made outside this fixture, and the one after it
  // keeps this test's changes from reaching others.
  void SetUp() override { resetOemConfig(); }
  void TearDown() override { resetOemConfig(); }
};

TEST_F(OemConfig, CompiledDefaults) {
  EXPECT_STREQ(oemApplicationName(), "QuorvelPro");
  EXPECT_STREQ(oemApplicationBaseName(), "Quorvel");
  EXPECT_TRUE(oemModbusRAVDevices());
  EXPECT_TRUE(oemSaveBinProgram());
  EXPECT_EQ(oemApplicationIcon(), 1999);
  EXPECT_TRUE(oemHelpMenu() && oemViewerEditorMenu() && oemCreateViewerMenuItem());
  EXPECT_TRUE(oemVeyNetCommOption() && oemLarkMeshWirelessCommOption() && oemTCPIPServerGatewayCommOption());
  // The list has 17 entries but the supported count is 16, so the last one, 2000 at index 16, can
  // be read although the count leaves it out. Index 17 is past the end and gives 0.
  const int32_t supported[] = {19, 20, 3, 4, 5, 6, 7, 8, 9, 10, 13, 16, 15, 17, 18, 21, 2000};
  for (int32_t i = 0; i < 17; ++i) EXPECT_EQ(oemSupportedDevice(i), supported[i]);
  EXPECT_EQ(oemSupportedDevice(17), 0);
  EXPECT_EQ(oemNSupportedDevices(), 16);
  EXPECT_STREQ(oemVeyNetName(), "VeyNet");
  EXPECT_STREQ(oemHwCoreName(0), "Unknown device");
  EXPECT_STREQ(oemShortHwCoreName(0), "Unknown");
  EXPECT_STREQ(oemHwCoreName(21), "Generic Modbus Device");
  EXPECT_STREQ(oemShortHwCoreName(21), "MB-Dev");
  EXPECT_STREQ(oemHexFileSearchStr(8), "5E");
  // Three ways to get an empty name: entry 23 exists but is blank, while 24 and -1 lie outside the
  // list.
  EXPECT_STREQ(oemHwCoreName(23), "");
  EXPECT_STREQ(oemHwCoreName(24), "");
  EXPECT_STREQ(oemHwCoreName(-1), "");
  EXPECT_TRUE(oemTARVO6Switches());
  EXPECT_EQ(oemRovan6Icon(), 2102);
  EXPECT_NE(std::string(oemDevelopedByMsg()).find('\n'), std::string::npos);
  EXPECT_STRNE(oemViewerDomainName(), "");
}

TEST_F(OemConfig, DeviceTypeNamesAndHexSearchTexts) {
  EXPECT_STREQ(deviceTypeName(0), "Unknown device");
  EXPECT_STREQ(deviceTypeName(0, true), "Unknown");
  EXPECT_STREQ(deviceTypeName(21, true), "MB-Dev");
  // Outside the list the long and the short form are the same "Unknown", unlike type 0, whose long
  // form is "Unknown device".
  EXPECT_STREQ(deviceTypeName(-4), "Unknown");
  EXPECT_STREQ(deviceTypeName(99, true), "Unknown");
  struct Case {
    int32_t model;
    const char* text;
  };
  // Model 23 is within the list and has an empty text, so it gives "" and not the fallback that 24
  // and -1 get.
  for (const Case& c : {Case{2, "Unknown Device"}, Case{24, "Unknown Device"}, Case{-1, "Unknown Device"},
                        Case{0, "Unknown Device"}, Case{3, "ABCD"}, Case{19, "ROVAN6"}, Case{22, "TARVO6D"},
                        Case{23, ""}}) {
    EXPECT_STREQ(hexSearchNameOf(c.model), c.text) << c.model;
  }
  // The letters a to w fill entries 0 to 22, which puts X23 at entry 23.
  applyOemText("HexFileSearchStr=a,b,c,d,e,f,g,h,i,j,k,l,m,n,o,p,q,r,s,t,u,v,w,X23\n");
  EXPECT_STREQ(hexSearchNameOf(23), "X23");
}

TEST_F(OemConfig, LineRules) {
  applyOemText(
      "ApplicationIcon=0\n"
      "! HelpMenu=false\n"
      "helpmenu = false \r\n"
      "ViewerEditorMenu=True\n"
      "CreateViewerMenuItem=\n"
      "SaveBinProgram=yes\n"
      "ModbusRAVDevices=true\n"
      "=orphan\n"
      "no equals sign here\n"
      "DevelopedByMsg=Developed For:\xBBKlimora Ltd\n"
      "VeyNetName=  Net, with comma  \n"
      "Rovan6Icon=12abc\n"
      "NSupportedDevices=abc\n"
      "ApplicationIcon=2073\n"
      "UnknownKey=1\n"
      "ViewerDomainName=last line without a line feed");
  EXPECT_EQ(oemApplicationIcon(), 2073);  // the later line wins
  EXPECT_FALSE(oemHelpMenu());            // the name matches in any case; "!" lines are skipped
  EXPECT_FALSE(oemViewerEditorMenu());    // only "true" turns a flag on
  EXPECT_TRUE(oemCreateViewerMenuItem()); // a blank value keeps the default
  EXPECT_FALSE(oemSaveBinProgram());
  EXPECT_TRUE(oemModbusRAVDevices());
  // The byte 0xBB in a value stands for a line feed.
  EXPECT_STREQ(oemDevelopedByMsg(), "Developed For:\nKlimora Ltd");
  // Spaces at the ends are trimmed, but a comma inside a plain text is kept, since only list
  // values are split.
  EXPECT_STREQ(oemVeyNetName(), "Net, with comma");
  // Numbers are read from their leading digits: "12abc" gives 12, and "abc" gives 0 instead of
  // keeping the default.
  EXPECT_EQ(oemRovan6Icon(), 12);
  EXPECT_EQ(oemNSupportedDevices(), 0);
  // A last line that lacks its line feed is not applied.
  EXPECT_STRNE(oemViewerDomainName(), "last line without a line feed");
}

TEST_F(OemConfig, ListFields) {
  applyOemText(
      "HwCoreNames=First, \"Second, with comma\"\n"
      "ShortHwCoreNames=,\"say \"\"hi\"\"\",,Klim5A\n"
      "SupportedDevices=19, 20,x7\n"
      "NSupportedDevices=2\n");
  EXPECT_STREQ(oemHwCoreName(0), "First");
  EXPECT_STREQ(oemHwCoreName(1), "Second, with comma");
  EXPECT_STREQ(oemHwCoreName(2), "Brackwen Fennick Board");  // entries past the fields keep theirs
  EXPECT_STREQ(oemHwCoreName(22), "Tarvo6D");
  // Commas are separators that the value's trimming removes at its ends,
  // so the leading empty field goes.
  EXPECT_STREQ(oemShortHwCoreName(0), "say \"hi\"");
  // An empty field between two commas still takes its place and blanks the entry, so Klim5A lands
  // at index 2.
  EXPECT_STREQ(oemShortHwCoreName(1), "");
  EXPECT_STREQ(oemShortHwCoreName(2), "Klim5A");
  EXPECT_STREQ(oemShortHwCoreName(3), "Vevoz5U");
  EXPECT_EQ(oemSupportedDevice(0), 19);
  EXPECT_EQ(oemSupportedDevice(1), 20);
  // "x7" is not a number, so it stores 0 over the default 3. Entry 3 has no field and keeps its 4.
  EXPECT_EQ(oemSupportedDevice(2), 0);
  EXPECT_EQ(oemSupportedDevice(3), 4);
  EXPECT_EQ(oemNSupportedDevices(), 2);
  EXPECT_STREQ(deviceTypeName(0), "First");

  // More fields than the list holds: the extra ones are dropped.
  std::string many = "HwCoreNames=";
  // Makes n0 to n29 for a list of 24 entries, so n23 is the last one stored.
  for (int i = 0; i < 30; ++i) many += "n" + std::to_string(i) + ",";
  applyOemText((many + "\nSupportedDevices=1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19\n").c_str());
  EXPECT_STREQ(oemHwCoreName(23), "n23");
  EXPECT_EQ(oemSupportedDevice(16), 17);

  // Line feeds inside a list value (from 0xBB) are dropped.
  applyOemText("HexFileSearchStr=AB\xBB" "CD,EF\n");
  // The literal above is split after \xBB because C++ would otherwise read the C and D as more hex
  // digits.
  EXPECT_STREQ(oemHexFileSearchStr(0), "ABCD");
  EXPECT_STREQ(oemHexFileSearchStr(1), "EF");
}

TEST_F(OemConfig, LongTextsAreCut) {
  const std::string name(400, 'a');
  applyOemText(("ApplicationName=" + name + "\n").c_str());
  EXPECT_EQ(std::string(oemApplicationName()).size(), 255u);
}

// The program's own RCDATA 124: missing first, then present (padded with
// NULs after the text).
TEST_F(OemConfig, ReadsTheProgramResource) {
  // The starting text shows that a failed load really writes its message.
  char error[256] = "untouched";
  EXPECT_FALSE(loadOemConfig(error, sizeof error));
  EXPECT_STREQ(error, "Read OEM RCData Error:");

  // The NULs in the middle end the text for the reader, although the size given covers the icon
  // line behind them.
  static const uint8_t text[] =
      "ApplicationName=Klimora\nApplicationBaseName=Klimora\nHelpMenu=false\n\0\0\0ApplicationIcon=5\n";
  static const platform::ResourceEntry table[] = {{platform::kResRCData, kOemResourceId, text, sizeof text}};
  // Nothing here undoes the registration, so the check for the missing resource has to come before
  // it.
  platform::registerCompiledResources(table, 1);
  error[0] = '\0';
  EXPECT_TRUE(loadOemConfig(error, sizeof error));
  EXPECT_STREQ(oemApplicationName(), "Klimora");
  EXPECT_STREQ(oemApplicationBaseName(), "Klimora");
  EXPECT_FALSE(oemHelpMenu());
  EXPECT_EQ(oemApplicationIcon(), 1999);  // after the first NUL nothing is read
  EXPECT_STREQ(error, "");
}

}  // namespace
