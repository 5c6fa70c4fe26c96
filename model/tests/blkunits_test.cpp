// Display formats, value texts, state lists and their parsing.
#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "model/blkunits.h"
#include "model/tests/record_helpers.h"
#include "testing/commalocale.h"

namespace {

// The size is passed on separately from the real buffer, so a test can ask for a shorter text; it
// must not exceed 64.
std::string valueText(const BlkUnits& u, float x, bool useStates, int32_t size = 64) {
  char buf[64];
  return blockValueText(u, buf, size, x, useStates);
}

TEST(BlkUnits, FormatTables) {
  struct Row {
    const char* picture;
    int32_t factor;
    const char* format;
  };
  // The width is the length of the picture, the precision its digits after the point, and the
  // factor ten to that precision: "##.##" gives %5.2f and 100. The last row has an empty picture
  // and a width of 8.
  const Row rows[kFormatCount] = {
      {"####", 1, "%4.0f"},       {"##.#", 10, "%4.1f"},      {"#.##", 100, "%4.2f"},
      {"#####", 1, "%5.0f"},      {"###.#", 10, "%5.1f"},     {"##.##", 100, "%5.2f"},
      {"#.###", 1000, "%5.3f"},   {"######", 1, "%6.0f"},     {"####.#", 10, "%6.1f"},
      {"###.##", 100, "%6.2f"},   {"##.###", 1000, "%6.3f"},  {"#.####", 10000, "%6.4f"},
      {"####.##", 100, "%7.2f"},  {"###.###", 1000, "%7.3f"}, {"##.####", 10000, "%7.4f"},
      {"", 1, "%8.0f"}};
  for (int32_t i = 0; i < kFormatCount; ++i) {
    EXPECT_STREQ(formatNameOf(i), rows[i].picture) << i;
    EXPECT_EQ(formatFactorOf(i), rows[i].factor) << i;
    EXPECT_STREQ(valueFormatOf(i), rows[i].format) << i;
  }
  // A stored index out of range reads as format 0.
  for (int32_t bad : {-1, 16, 1000, INT32_MIN}) {
    EXPECT_STREQ(formatNameOf(bad), "####");
    EXPECT_EQ(formatFactorOf(bad), 1);
    EXPECT_STREQ(valueFormatOf(bad), "%4.0f");
  }
}

TEST(BlkUnits, ValueTexts) {
  struct Case {
    int32_t format;
    float x;
    const char* text;
  };
  // Format 4 is %5.1f, so 23.456 is rounded to 23.5 and padded to five characters. Formats 99 and
  // -3 fall back to format 0, and values of -1e36 or below give an empty text in each format
  // tried.
  const Case cases[] = {
      {4, 23.456f, " 23.5"}, {0, 23.456f, "  23"},  {1, 3.14159f, " 3.1"},   {2, 1.5f, "1.50"},
      {3, 12345.0f, "12345"}, {5, 1.5f, " 1.50"},   {6, 2.5f, "2.500"},      {7, -12.0f, "   -12"},
      {8, 99.5f, "  99.5"},  {9, 3.25f, "  3.25"},  {10, 1.125f, " 1.125"},  {11, 0.5f, "0.5000"},
      {12, 1234.5f, "1234.50"}, {13, 12.5f, " 12.500"}, {14, 1.25f, " 1.2500"}, {15, 42.0f, "      42"},
      {99, 23.456f, "  23"}, {-3, 7.0f, "   7"},
      {4, -1e37f, ""},       {0, -1e36f, ""},       {15, -2e37f, ""},
  };
  for (const Case& c : cases) {
    BlkUnits u;
    u.format = c.format;
    EXPECT_EQ(valueText(u, c.x, false), c.text) << c.format << " " << c.x;
  }
  BlkUnits u;
  EXPECT_FALSE(valueText(u, -9.99e35f, false).empty());  // just above the missing value
}

TEST(BlkUnits, ValueTextIsCutToTheBuffer) {
  BlkUnits u;
  u.format = 12;
  // The size includes the NUL: 4 bytes hold three characters of "1234.50", and 1 byte holds just
  // the terminator.
  EXPECT_EQ(valueText(u, 1234.5f, false, 4), "123");
  char one[1] = {'x'};
  blockValueText(u, one, 1, 5.0f, false);
  EXPECT_EQ(one[0], '\0');
}

TEST(BlkUnits, StateTexts) {
  BlkUnits onOff;
  stateListParse(onOff, "0,Off\r\n1,On\r\n");
  BlkUnits errOk;
  stateListParse(errOk, "-1,Err\r\n0,Ok\r\n");
  BlkUnits empty;
  struct Case {
    const BlkUnits* units;
    float x;
    const char* text;
  };
  // A value takes the name of the nearest state: 0.7 is nearer to 1 and reads On, -0.2 is nearer
  // to 0 and reads Ok. With states in use, -1e37 snaps to the lowest state instead of giving an
  // empty text. The state at -1 shows no text although it is named Err, and a list without states
  // reads Empty.
  const Case cases[] = {
      {&onOff, 0.7f, "On"},   {&onOff, 0.5f, "Off"}, {&onOff, 5.0f, "On"}, {&onOff, -1e37f, "Off"},
      {&onOff, 0.0f, "Off"},  {&errOk, -1.0f, ""},   {&errOk, 0.0f, "Ok"}, {&errOk, -0.2f, "Ok"},
      {&empty, 1.0f, "Empty"},
  };
  for (const Case& c : cases) EXPECT_EQ(valueText(*c.units, c.x, true), c.text) << c.x;
}

TEST(BlkUnits, SnapTakesTheEarlierStateOnATie) {
  BlkUnits u;
  stateListParse(u, "0,A\r\n2,B\r\n4,C");
  // 1.0 is equally far from 0 and 2 and goes to 0. 3.1 is 1.1 from 2 but 0.9 from 4, so it goes to
  // 4. A value below the list takes the first state.
  EXPECT_EQ(u.snap(1.0f), 0.0f);
  EXPECT_EQ(u.snap(3.0f), 2.0f);
  EXPECT_EQ(u.snap(3.1f), 4.0f);
  EXPECT_EQ(u.snap(-7.0f), 0.0f);
}

TEST(BlkUnits, StateListParse) {
  BlkUnits u;
  u.setUnitsText("kW");
  u.format = 3;
  // Three of the six lines survive: the two without a leading number and the repeated 1,Low are
  // dropped. The rest are sorted by value and blanks around a name are trimmed. The ends of the
  // list become low and high, and the format and units text set above are cleared.
  stateListParse(u, "2,High\r\n1,Low\r\nabc,x\r\n1,Low\r\nonly\r\n3,  Both  ");
  ASSERT_EQ(u.states.size(), 3u);
  EXPECT_STREQ(u.states[0].name, "Low");
  EXPECT_EQ(u.states[0].value, 1.0f);
  EXPECT_STREQ(u.states[1].name, "High");
  EXPECT_STREQ(u.states[2].name, "Both");
  EXPECT_EQ(u.low, 1.0f);
  EXPECT_EQ(u.high, 3.0f);
  EXPECT_EQ(u.format, 0);
  EXPECT_STREQ(u.unitsText, "");

  stateListParse(u, "1,A-very-long-state-name-indeed");
  // A state name keeps its first 19 characters.
  EXPECT_STREQ(u.states[0].name, "A-very-long-state-n");
  // An empty text removes the states and puts high back to 100.
  stateListParse(u, "");
  EXPECT_TRUE(u.states.empty());
  EXPECT_EQ(u.high, 100.0f);
}

TEST(BlkUnits, AssignCopiesStates) {
  BlkUnits a;
  stateListParse(a, "0,a\r\n1,b\r\n2,c");
  a.setUnitsText("Cnts");
  BlkUnits b;
  b = a;
  EXPECT_EQ(b.states.size(), 3u);
  EXPECT_STREQ(b.unitsText, "Cnts");
  EXPECT_EQ(b.high, 2.0f);
  // Self-assignment must keep the states; clearing the target before copying would lose them.
  b = b;
  EXPECT_EQ(b.states.size(), 3u);
  b.reset();
  EXPECT_TRUE(b.states.empty());
  EXPECT_EQ(b.high, 100.0f);
}

TEST(BlkUnits, UnitsRecordKeepsAnOutOfRangeFormat) {
  BlkUnits u;
  // The 19 letters are cut to 15, which leaves room for the NUL in a 16-byte text.
  u.setUnitsText("ABCDEFGHIJKLMNOPQRS");
  u.format = 77;
  u.low = -3.0f;
  u.high = 3.0f;
  std::vector<uint8_t> bytes = recordBytes([&](pStreamW& w) { u.saveRecord(w); });
  BlkUnits back;
  readRecord(bytes, [&](pStreamR& r) { loadUnitsRecord(r, back); });
  EXPECT_STREQ(back.unitsText, "ABCDEFGHIJKLMNO");
  // The stored index survives the round trip unchanged; it is replaced by format 0 when a value is
  // shown, hence the width of 4 below.
  EXPECT_EQ(back.format, 77);
  EXPECT_EQ(back.low, -3.0f);
  EXPECT_EQ(valueText(back, 5.0f, false), "   5");
}

TEST(BlkUnits, UnterminatedUnitsTextIsTerminated) {
  // All 16 text bytes are used and none is a NUL, so the loader has to end the text itself, at the
  // cost of the last letter. The body stops after the format.
  std::vector<uint8_t> body(16, 'A');
  appendLE32(body, 2);
  std::vector<uint8_t> bytes = recordBytes([&](pStreamW& w) { putRawChild(w, 1002, 120, body); });
  BlkUnits u;
  readRecord(bytes, [&](pStreamR& r) { u.loadRecord(r); });
  EXPECT_EQ(std::string(u.unitsText), std::string(15, 'A'));
  EXPECT_EQ(u.format, 2);
  EXPECT_EQ(u.high, 100.0f);  // not in the record
}

}  // namespace

namespace {

// Value texts and the texts of state lists and tables use "." whatever the
// process locale is, as the files and peers that carry them expect.
TEST(BlkUnits, NumbersIgnoreProcessLocale) {
  CommaLocale comma;
  if (!comma.built()) GTEST_SKIP() << "no locale with a decimal comma can be built here";
  if (!comma.active()) GTEST_SKIP() << "the decimal-comma locale could not be set";
  BlkUnits u;
  u.format = 4;
  EXPECT_EQ(valueText(u, 23.456f, false), " 23.5");
  // A parser that followed the comma locale would stop at the point and read 0.5 as 0.
  stateListParse(u, "0.5,Half\r\n1.5,More");
  ASSERT_EQ(u.states.size(), 2u);
  EXPECT_EQ(u.states[0].value, 0.5f);
  float v = 0.0f;
  EXPECT_TRUE(readNumber("2.25", v));
  EXPECT_EQ(v, 2.25f);
}

TEST(BlkUnits, ReadNumber) {
  float v = 7.0f;
  // A failed read must leave v alone; the check for 7 after the three failures shows that it does.
  EXPECT_FALSE(readNumber("abc", v));
  EXPECT_FALSE(readNumber("", v));
  EXPECT_FALSE(readNumber(nullptr, v));
  EXPECT_EQ(v, 7.0f);
  // Leading blanks are skipped and parsing stops at the first character that cannot belong to the
  // number.
  EXPECT_TRUE(readNumber("  -3.5x", v));
  EXPECT_EQ(v, -3.5f);
}

}  // namespace
