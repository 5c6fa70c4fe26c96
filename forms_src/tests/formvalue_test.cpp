/*
 * Checks the value objects that carry an item's content and can each be read as text, as an
 * integer of either width or as a real number. A value keeps its own kind, and the readers convert
 * from it; where no number can be had, they return set markers instead of an error. Texts have
 * fixed longest lengths and are cut, not refused.
 */
#include <gtest/gtest.h>

#include "forms_src/formvalue.h"

TEST(FormValue, TextValueReadsAsNumbers) {
  struct Case {
    const char* text;
    int asInt;
    int64_t asInt64;
    double asReal;
  } cases[] = {
      {"", kFormNoInt, kFormNoInt64, kFormMissingReal},
      {"  , ", kFormNoInt, kFormNoInt64, 0.0},
      {" \t\r\n,", kFormNoInt, kFormNoInt64, 0.0},
      {"AUTO", kFormNoInt, kFormNoInt64, 0.0},
      {"Auto", kFormNoInt, kFormNoInt64, 0.0},
      {"12ab", 12, 12, 12.0},
      {"-7", -7, -7, -7.0},
      {"2.5", 2, 2, 2.5},
      {"abc", 0, 0, 0.0},
      {"9000000000", static_cast<int>(9000000000LL), 9000000000LL, 9e9},
  };
  // An empty text has no number at all, while blanks, commas and "Auto" have no integer but read
  // as 0.0. "abc" is a plain 0, not a marker. 9000000000 does not fit an int and keeps its low 32
  // bits, 410065408.
  for (const Case& c : cases) {
    TextValue v(c.text);
    EXPECT_EQ(v.Kind(), kFormValueText);
    EXPECT_EQ(v.Int(), c.asInt) << c.text;
    EXPECT_EQ(v.Int64(), c.asInt64) << c.text;
    EXPECT_DOUBLE_EQ(v.Real(), c.asReal) << c.text;
    EXPECT_STREQ(v.Text(), c.text);
  }
}

TEST(FormValue, TextIsCutAt8191Bytes) {
  TextValue v(std::string(9000, 'x'));
  EXPECT_EQ(std::string(v.Text()).size(), 8191u);
  EXPECT_EQ(v.WideText().size(), 8191u);
}

TEST(FormValue, WideTextIsTheCodePageText) {
  EXPECT_EQ(TextValue("caf\xe9").WideText(), u"caf\u00e9");
  // The bytes are read as Windows-1252: 0x80 becomes the euro sign. 0x81 has no character there
  // and passes through as U+0081.
  EXPECT_EQ(TextValue("\x80 \x84\x93\x94 \x81").WideText(), u"\u20ac \u201e\u201c\u201d \u0081");
}

TEST(FormValue, NumValueKindsAndTexts) {
  NumValue r(2.75);
  EXPECT_EQ(r.Kind(), kFormValueReal);
  EXPECT_STREQ(r.Text(), "2.750000");
  EXPECT_EQ(r.Int(), 2);
  NumValue n(-2.75);
  EXPECT_EQ(n.Int(), -2);  // toward zero
  NumValue i(42);
  EXPECT_EQ(i.Kind(), kFormValueInt);
  EXPECT_STREQ(i.Text(), "42");
  EXPECT_EQ(i.Int64(), 42);
  EXPECT_FLOAT_EQ(i.Float(), 42.0f);
  NumValue huge(1e300);
  EXPECT_EQ(huge.Int(), kFormNoInt);  // out of range is no value, not undefined
}

TEST(FormValue, OtherKinds) {
  Int64Value t(133000000000000000LL);
  EXPECT_EQ(t.Kind(), kFormValueInt64);
  EXPECT_STREQ(t.Text(), "133000000000000000");
  EXPECT_EQ(t.Int64(), 133000000000000000LL);
  SelectListValue s({1, 4});
  EXPECT_EQ(s.Kind(), kFormValueSelectList);
  ASSERT_NE(s.SelectList(), nullptr);
  EXPECT_EQ(s.SelectList()->Count(), 2);
  EXPECT_TRUE(s.SelectList()->IsSelected(4));
  EXPECT_FALSE(s.SelectList()->IsSelected(2));
  // A selection has no text of its own, so this fixed word stands for it whatever is selected.
  EXPECT_STREQ(s.Text(), "Bitmask");
  UserTypeValue u(3, 77, std::string(300, 'u'));
  EXPECT_EQ(u.Kind(), 9);
  EXPECT_EQ(u.UserData(), 77);
  // User texts are cut at 255 bytes, far shorter than the 8191 of a TextValue.
  EXPECT_EQ(std::string(u.Text()).size(), 255u);
  EXPECT_EQ(u.Int(), 0);
  EXPECT_EQ(u.Real(), 0.0);
}

TEST(FormValue, NoValueMarkers) {
  EXPECT_EQ(static_cast<uint32_t>(kFormNoInt), 0x80000002u);
  // The 64-bit marker is the 32-bit one with its sign extended, so widening the int marker gives
  // the right one.
  EXPECT_EQ(static_cast<uint64_t>(kFormNoInt64), 0xFFFFFFFF80000002ull);
  // The limit is a float; this is the float nearest to -1e36, and widening it to double is exact,
  // so a strict comparison holds.
  EXPECT_EQ(static_cast<double>(kFormNoRealLimit), -9.999999616903162e35);
}
