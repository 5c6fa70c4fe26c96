/*
 * Checks typed number entry and the formatter that turns page values into texts, steps, fractions
 * and named states. The Entry rows feed NumEntry one character at a time and compare the last
 * answer, the value and the text. The formatter tests build a GrItemFmtImpl through its factory
 * and compare what it shows. Two tests switch the process to a locale with a decimal comma; that
 * setting is shared by the whole process, so they put the saved one back before their last checks.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "Graphics/itemfmt/gritemfmt.h"
#include "Graphics/itemfmt/gritemfmt_impl.h"
#include "Graphics/itemfmt/numentry.h"

namespace {

// The argument order is not the factory's: here the unit comes last. The downcast is unchecked, so
// it holds only while createItemFmt builds a GrItemFmtImpl.
std::unique_ptr<GrItemFmtImpl> fmt(int index, float min, float max, const char* states = nullptr,
                                   const char* unit = "") {
  return std::unique_ptr<GrItemFmtImpl>(static_cast<GrItemFmtImpl*>(createItemFmt(unit, index, min, max, states)));
}

// Switches LC_NUMERIC to a locale whose decimal mark is a comma, compiling
// one into a private folder when the system has none; false when neither works.
bool useCommaLocale() {
  // Success leaves the comma locale switched on, so the caller must save the old one first and
  // restore it. A failed setlocale changes nothing.
  if (std::setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr) return true;
  // Made once per run and removed when the program ends.
  static struct Folder {
    // The process id keeps test programs running at the same time out of each other's folder. path
    // must stay declared before made, whose initialiser uses it.
    std::string path = (std::filesystem::temp_directory_path() / ("qv_locale_" + std::to_string(getpid()))).string();
    bool made = std::filesystem::create_directories(path) &&
                std::system(("localedef -i de_DE -f UTF-8 " + path + "/de_DE.UTF-8 >/dev/null 2>&1").c_str()) == 0;
    ~Folder() {
      std::error_code ec;
      std::filesystem::remove_all(path, ec);
    }
  } folder;
  if (!folder.made) return false;
  const std::string& dir = folder.path;
  // Only for this one look-up: other locales come from the system's folder.
  setenv("LOCPATH", dir.c_str(), 1);
  // LOCPATH is read during this call, so it must be set before and can go right after.
  const bool ok = std::setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr;
  unsetenv("LOCPATH");
  return ok;
}

std::string text(const GrItemFmt& f, float v, bool useStates = false) {
  char buf[64];
  return f.Format(buf, sizeof buf, v, useStates);
}

// ---- typed entry

struct EntryCase {
  const char* typed;  // '\r' Enter, '\x1b' Escape, '\b' Backspace
  bool ended;         // what the last character returned
  float value;
  const char* shown;  // the text after the last character
};

class Entry : public testing::TestWithParam<EntryCase> {};

// Only the answer to the last character counts, and value is compared only when that character
// ended the entry.
TEST_P(Entry, BuildsTheNumber) {
  const EntryCase& k = GetParam();
  NumEntry e;
  bool last = false;
  for (const char* p = k.typed; *p; ++p) last = e.OnChar(*p);
  EXPECT_EQ(last, k.ended);
  if (k.ended) {
    EXPECT_FLOAT_EQ(e.value, k.value);
  }
  EXPECT_STREQ(e.Text(), k.shown);
}

// A minus after the digits moves to the front and a plus removes it. A second point is dropped, so
// .5.2 reads .52. Digits stop at 19, yet a later minus still fits. Backspace clears the whole
// entry, so 12, Backspace, 3 gives 3. Escape empties the text but leaves the entry open, so Enter
// then ends it with 0, while Enter with nothing typed answers false.
INSTANTIATE_TEST_SUITE_P(Graphics, Entry,
                         testing::Values(EntryCase{"-12\r", true, -12, ""}, EntryCase{"12-\r", true, -12, ""},
                                         EntryCase{"12-", false, 0, "-12"}, EntryCase{"-12+", false, 0, "12"},
                                         EntryCase{"+5", false, 0, "5"}, EntryCase{".5\r", true, 0.5f, ""},
                                         EntryCase{".5.2", false, 0, ".52"}, EntryCase{"1.5.\r", true, 1.5f, ""},
                                         EntryCase{"12345678901234567890", false, 0, "1234567890123456789"},
                                         EntryCase{"1234567890123456789-", false, 0, "-1234567890123456789"},
                                         EntryCase{"12\x1b", false, 0, ""}, EntryCase{"12\x1b\r", true, 0, ""},
                                         EntryCase{"12\b3\r", true, 3, ""}, EntryCase{"\r", false, 0, ""},
                                         EntryCase{"7x\r", true, 7, ""}, EntryCase{"-\r", true, 0, ""}));

// Reading clears the changed flag: Text() resets it. Unlike Escape, Reset closes the entry, so the
// Enter that follows answers false.
TEST(Entry, ResetSaysWhetherAnEntryWasInProgress) {
  NumEntry e;
  EXPECT_FALSE(e.Reset());
  e.OnChar('4');
  EXPECT_TRUE(e.changed);
  EXPECT_STREQ(e.Text(), "4");
  EXPECT_FALSE(e.changed);
  EXPECT_TRUE(e.Reset());
  EXPECT_FALSE(e.editing);
  EXPECT_EQ(e.length, 0);
  EXPECT_FALSE(e.OnChar('\r'));
}

TEST(Entry, ReadsThePointWhateverTheLocale) {
  const char* old = std::setlocale(LC_NUMERIC, nullptr);
  // Copied because a later setlocale may overwrite the string that old points to.
  const std::string saved = old ? old : "C";
  if (!useCommaLocale()) GTEST_SKIP() << "no locale with a decimal comma here";
  char probe[8];
  std::snprintf(probe, sizeof probe, "%.1f", 2.5);
  EXPECT_STREQ(probe, "2,5");  // the process prints with a comma now
  NumEntry e;
  for (char c : std::string("2.5\r")) e.OnChar(c);
  std::setlocale(LC_NUMERIC, saved.c_str());
  EXPECT_FLOAT_EQ(e.value, 2.5f);
}

// ---- formatter

TEST(ItemFmt, DecimalsOfTheFormatIndex) {
  EXPECT_EQ(text(*fmt(2, 0, 100), 3.5f), "3.50");
  EXPECT_EQ(text(*fmt(3, 0, 100), 3.5f), "4");
  EXPECT_EQ(text(*fmt(6, 0, 100), 3.5f), "3.500");
  EXPECT_EQ(text(*fmt(14, 0, 100), -0.25f), "-0.250");
  // A step is one unit of the last decimal shown: two decimals give 0.01, none give 1, three give
  // 0.001.
  EXPECT_FLOAT_EQ(fmt(2, 0, 100)->StepUp(1.0f), 1.01f);
  EXPECT_FLOAT_EQ(fmt(0, 0, 100)->StepDown(5.0f), 4.0f);
  EXPECT_FLOAT_EQ(fmt(13, 0, 100)->StepUp(0.0f), 0.001f);
}

// The extreme ints would expose index arithmetic done before the range check.
TEST(ItemFmt, AFormatIndexOutsideTheListShowsNoDecimals) {
  for (int index : {-1, 15, 1000, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()}) {
    auto f = fmt(index, 0, 100);
    EXPECT_EQ(f->Decimals(), 0) << index;
    EXPECT_EQ(text(*f, 3.25f), "3") << index;
    EXPECT_FLOAT_EQ(f->StepUp(1.0f), 2.0f) << index;
  }
}

// The limit for an empty value is inclusive: -1e36 gives no text, -9.9e35 is still a number. That
// number is compared as a ratio because a float cannot hold it exactly.
TEST(ItemFmt, EmptyValues) {
  auto f = fmt(1, 0, 100);
  EXPECT_EQ(text(*f, -1e37f), "");
  EXPECT_EQ(text(*f, -1e36f), "");
  const std::string shown = text(*f, -9.9e35f);
  ASSERT_FALSE(shown.empty());
  EXPECT_EQ(shown.substr(shown.size() - 2), ".0");
  EXPECT_NEAR(std::strtod(shown.c_str(), nullptr) / -9.9e35, 1.0, 1e-6);
}

TEST(ItemFmt, NumbersUseThePointWhateverTheLocale) {
  const char* old = std::setlocale(LC_NUMERIC, nullptr);
  const std::string saved = old ? old : "C";
  if (!useCommaLocale()) GTEST_SKIP() << "no locale with a decimal comma here";
  const std::string shown = text(*fmt(2, 0, 100), 3.5f);
  auto states = fmt(0, 0, 100, "0.5,Half\r\n1.5,More");
  // Both results are made under the comma locale, and the old one is back before ASSERT_EQ can
  // leave the test. Reading 0.5 by comma rules would stop at the point and give 0.
  std::setlocale(LC_NUMERIC, saved.c_str());
  EXPECT_EQ(shown, "3.50");
  ASSERT_EQ(states->States().size(), 2u);
  EXPECT_FLOAT_EQ(states->States()[0].value, 0.5f);
}

// States replace the range and decimals passed in: -5 to 5 with two decimals becomes 0 to 2 with
// none. For 1.5 both Mid and High are 0.5 away and the lower wins; -1e37 names the lowest state
// instead of giving an empty text.
TEST(ItemFmt, StatesSortAndNameTheNearest) {
  auto f = fmt(2, -5, 5, "2,High\r\n0,Low\r\n1,Mid", "degC");
  ASSERT_EQ(f->States().size(), 3u);
  EXPECT_STREQ(f->States()[0].name, "Low");
  EXPECT_STREQ(f->States()[1].name, "Mid");
  EXPECT_STREQ(f->States()[2].name, "High");
  EXPECT_EQ(f->Min(), 0);
  EXPECT_EQ(f->Max(), 2);
  EXPECT_EQ(f->Decimals(), 0);
  EXPECT_STREQ(f->GetUnit(), "degC");  // the unit given wins over the emptied one
  EXPECT_EQ(text(*f, 1.4f, true), "Mid");
  EXPECT_EQ(text(*f, 1.5f, true), "Mid");  // the first of equally near states
  EXPECT_EQ(text(*f, 7, true), "High");
  EXPECT_EQ(text(*f, -1e37f, true), "Low");
  EXPECT_EQ(text(*f, 1.4f, false), "1");
}

TEST(ItemFmt, TwoStatesFromCrLfLines) {
  auto f = fmt(5, 3, 9, "0,Off\r\n1,On");
  ASSERT_EQ(f->States().size(), 2u);
  EXPECT_STREQ(f->States()[0].name, "Off");
  EXPECT_EQ(f->States()[0].value, 0);
  EXPECT_STREQ(f->States()[1].name, "On");
  EXPECT_EQ(f->Min(), 0);
  EXPECT_EQ(f->Max(), 1);
  EXPECT_EQ(f->Decimals(), 0);
}

struct StateCase {
  const char* text;
  std::vector<std::pair<float, std::string>> states;
};

class StateLines : public testing::TestWithParam<StateCase> {};

TEST_P(StateLines, ParsableLinesBecomeStates) {
  const StateCase& k = GetParam();
  auto f = fmt(3, 0, 100, k.text);
  ASSERT_EQ(f->States().size(), k.states.size());
  for (size_t i = 0; i < k.states.size(); ++i) {
    EXPECT_EQ(f->States()[i].value, k.states[i].first) << i;
    EXPECT_EQ(f->States()[i].name, k.states[i].second) << i;
  }
}

// A line needs a number, a comma and a name, so 5, x,Five and nan,Nothing are dropped. Blanks
// around the fields and a third field are ignored, a repeated line counts once, and names are cut
// to 19 characters.
INSTANTIATE_TEST_SUITE_P(Graphics, StateLines,
                         testing::Values(StateCase{"5\nx,Five\n3,Three", {{3, "Three"}}},
                                         StateCase{"\r\n\n\r1,A\n\n\n2,B\r\r", {{1, "A"}, {2, "B"}}},
                                         StateCase{"  4 ,\t Four  , extra\n", {{4, "Four"}}},
                                         StateCase{"1,A\n1,A\n0,Z", {{0, "Z"}, {1, "A"}}},
                                         StateCase{"1,ABCDEFGHIJKLMNOPQRSTUVWXYZ", {{1, "ABCDEFGHIJKLMNOPQRS"}}},
                                         StateCase{"2.5e1,Big\n-1,Neg", {{-1, "Neg"}, {25, "Big"}}},
                                         StateCase{"nan,Nothing\n1,One", {{1, "One"}}}));

// Text without a usable line still overrides the arguments: 10 to 20 with two decimals becomes 0
// to 100 with none.
TEST(ItemFmt, NoParsableLineLeavesNoStates) {
  auto f = fmt(2, 10, 20, "5\nx,Five\n\r\n");
  EXPECT_TRUE(f->States().empty());
  EXPECT_EQ(f->Decimals(), 0);
  EXPECT_EQ(f->Min(), 0);
  EXPECT_EQ(f->Max(), 100);
  EXPECT_EQ(text(*f, 3, true), "Empty");
  EXPECT_EQ(text(*fmt(2, 10, 20), 3, true), "Empty");
}

TEST(ItemFmt, FractionsAtAndBeyondTheEnds) {
  auto f = fmt(0, 0, 100);
  EXPECT_EQ(f->ToFraction(150), 1);
  EXPECT_EQ(f->ToFraction(100), 1);
  EXPECT_EQ(f->ToFraction(-3), 0);
  EXPECT_EQ(f->ToFraction(0), 0);
  EXPECT_FLOAT_EQ(f->ToFraction(25), 0.25f);
  EXPECT_FLOAT_EQ(f->FromFraction(0.25f), 25);
  EXPECT_EQ(f->FromFraction(1.7f), 100);
  EXPECT_EQ(f->FromFraction(-0.1f), 0);
  EXPECT_EQ(f->Clamp(101), 100);
  EXPECT_EQ(f->Clamp(-1), 0);
  EXPECT_EQ(f->Clamp(42), 42);
  // A range of no width leaves nothing to divide by: a value at the end still gives 1, one below
  // it 0.
  auto flat = fmt(0, 5, 5);
  EXPECT_EQ(flat->ToFraction(5), 1);
  EXPECT_EQ(flat->ToFraction(4), 0);
}

// Without states Nearest only limits to the range, so 42.5 is not rounded although this format
// shows no decimals.
TEST(ItemFmt, NearestWithoutStatesIsTheValue) {
  auto f = fmt(0, 0, 100);
  EXPECT_EQ(f->Nearest(42.5f), 42.5f);
  EXPECT_EQ(f->Nearest(120), 100);
  EXPECT_EQ(f->Nearest(-3), 0);
}

TEST(ItemFmt, RangeTexts) {
  char buf[64];
  auto f = fmt(1, 0, 100);
  EXPECT_STREQ(f->MinText(buf, sizeof buf), "0.0");
  EXPECT_STREQ(f->MaxText(buf, sizeof buf), "100.0");
  char small[4];
  // Four characters leave room for three and the end mark, so 100.0 is cut to 100.
  EXPECT_STREQ(f->MaxText(small, sizeof small), "100");
  EXPECT_STREQ(fmt(0, 0, 1, "0,Closed\n1,Open")->MaxText(buf, sizeof buf), "1");
}

TEST(ItemFmt, UnitIsCutToFifteen) {
  EXPECT_STREQ(fmt(0, 0, 1, nullptr, "abcdefghijklmnopqrst")->GetUnit(), "abcdefghijklmno");
  EXPECT_STREQ(fmt(0, 0, 1, nullptr, nullptr)->GetUnit(), "");
}

}  // namespace
