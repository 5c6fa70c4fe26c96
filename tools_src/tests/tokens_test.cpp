/*
 * Runs the two tokenizers and the number-list parser over tables of input and expected result.
 * sTokens and csvTokens are both read through ITokens by fields(), so one vector comparison checks
 * count, order and text together. The rows bring out how they differ: "a,,b" gives two fields in
 * sTokens, which skips the empty one, and three in csvTokens. Null text is valid input for both
 * and gives no fields.
 */
#include "qvtoolslib/tokens.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Stops at Count() because csvTokens returns null past the end, and a std::string cannot be built
// from null.
std::vector<std::string> fields(const ITokens& t) {
  std::vector<std::string> out;
  for (int32_t i = 0; i < t.Count(); ++i) out.emplace_back(t.Item(i));
  return out;
}

using Fields = std::vector<std::string>;

}  // namespace

TEST(STokens, Splits) {
  struct Case { const char* text; const char* seps; bool trim; Fields expect; };
  const Case cases[] = {
      {" a  b ", nullptr, false, {"a", "b"}},
      {"a,,b", nullptr, false, {"a", "b"}},
      {"\"x y\" z", nullptr, false, {"x y", "z"}},
      {"\"\"", nullptr, false, {}},
      {"ab\"c d\"e", nullptr, false, {"abc de"}},
      {"C:\\a\\b", "\\", false, {"C:", "a", "b"}},
      {"#define  NAME   12", " ", true, {"#define", "NAME", "12"}},
      {"a | b |c", "|", true, {"a", "b", "c"}},
      {"", nullptr, false, {}},
      {nullptr, nullptr, false, {}},
      {",,,", nullptr, false, {}},
      {"\"a,b\",c", nullptr, false, {"a,b", "c"}},
      {"A\"b", nullptr, false, {"Ab"}},  // an unclosed quote runs to the end
  };
  for (const auto& c : cases) {
    sTokens t(c.text, c.seps, c.trim);
    EXPECT_EQ(fields(t), c.expect) << (c.text ? c.text : "(null)");
  }
}

TEST(STokens, ItemOutOfRange) {
  sTokens t(" a  b ");
  ASSERT_EQ(t.Count(), 2);
  EXPECT_STREQ(t.Item(2), "");
  EXPECT_STREQ(t.Item(100), "");
  // A negative index gives the first field, while an index past the end gives "". With no fields
  // at all, both give "".
  EXPECT_STREQ(t.Item(-1), "a");
  sTokens none("");
  EXPECT_STREQ(none.Item(0), "");
  EXPECT_STREQ(none.Item(-3), "");
}

TEST(STokens, BlankFieldDoesNotHideLaterFields) {
  // Split at '|' with trimming: the middle field is only blanks.
  sTokens t("a|  |b", "|", true);
  ASSERT_EQ(t.Count(), 3);
  EXPECT_STREQ(t.Item(0), "a");
  EXPECT_STREQ(t.Item(1), "");
  EXPECT_STREQ(t.Item(2), "b");
  EXPECT_STREQ(t.Item(3), "");
}

TEST(CsvTokens, Splits) {
  struct Case { const char* text; bool trim; Fields expect; };
  const Case cases[] = {
      {"a,,b", false, {"a", "", "b"}},
      {"a,", false, {"a", ""}},
      {"\"1,5\",2", false, {"1,5", "2"}},
      {"say \"\"hi\"\"", false, {"say \"hi\""}},
      {"\"a \"\"b\"\"\",c", false, {"a \"b\"", "c"}},
      {" x , y ", true, {"x", "y"}},
      {" x , y ", false, {" x ", " y "}},
      {"", true, {}},
      {" , ", true, {}},
      {nullptr, false, {}},
      {"a\nb,c\r", false, {"ab", "c\r"}},
      {"a,,", false, {"a", "", ""}},
      {",", false, {}},  // comma alone is blank
      {"A,b,C", false, {"A", "b", "C"}},
  };
  for (const auto& c : cases) {
    csvTokens t(c.text, c.trim);
    EXPECT_EQ(fields(t), c.expect) << (c.text ? c.text : "(null)");
  }
}

TEST(CsvTokens, ItemOutOfRangeAndCopy) {
  csvTokens t("a,b");
  EXPECT_EQ(t.Item(-1), nullptr);
  EXPECT_EQ(t.Item(t.Count()), nullptr);
  csvTokens copy(t);
  // Compares addresses, not text: the copy must hold its own characters.
  EXPECT_NE(copy.Item(0), t.Item(0));
  EXPECT_EQ(fields(copy), (Fields{"a", "b"}));
  csvTokens other("x");
  other = t;
  EXPECT_EQ(fields(other), (Fields{"a", "b"}));
  other = csvTokens("");
  EXPECT_EQ(other.Count(), 0);
  EXPECT_EQ(other.Item(0), nullptr);
}

TEST(SplitToList, Cases) {
  struct Case { const char* text; std::vector<int32_t> expect; };
  // In "0,2,2,0-3,3" the range 0-3 is dropped whole, since otherwise 1 would appear. Zeros and the
  // second 2 are dropped too, and the 3 comes from the last field.
  const Case cases[] = {
      {"1,3,5-7", {1, 3, 5, 6, 7}},
      {"4:2", {}},
      {"0,2,2,0-3,3", {2, 3}},
      {"5-7, 6 ,1:2", {5, 6, 7, 1, 2}},
      {"", {}},
      {"x,3", {3}},
      {"1-1000000000", {}},  // too wide to be meant
      {"\"2,3\",4", {2, 4}},  // a quoted field is one field; "2,3" reads as 2
      {"1-3, 5, 7:8, abc, 0", {1, 2, 3, 5, 7, 8}},
      {"4294967297,2", {2}},  // too large for an int: never wrapped onto 1
  };
  for (const auto& c : cases) {
    std::vector<int32_t> list;
    splitToList(list, c.text);
    EXPECT_EQ(list, c.expect) << c.text;
  }
  // The list is added to, not replaced, and its old entries count as duplicates: 6 keeps its place
  // and 5-7 adds only 5 and 7.
  std::vector<int32_t> list{6};
  splitToList(list, "5-7");
  EXPECT_EQ(list, (std::vector<int32_t>{6, 5, 7}));
}
