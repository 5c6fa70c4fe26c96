// The OEM text's model lists: the two ways the programs split a value, the
// entry length and the placement from entry 0.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "model/oemlists.h"

namespace {

using List = std::vector<std::string>;

TEST(OemLists, SplitTheWayEachProgramDoes) {
  struct Case {
    const char* value;
    List commas;
    List separators;
  };
  // Each row holds the value, then the result of kCommas, then that of kSeparators. kCommas trims
  // the fields, keeps an empty one between others and drops line feeds, so "A\r\nB" stays one
  // entry, "A\rB". kSeparators also splits at spaces, tabs and line ends and gives no empty
  // entries.
  const Case cases[] = {
      {"A,B,C", {"A", "B", "C"}, {"A", "B", "C"}},
      {"A B, C\tD", {"A B", "C\tD"}, {"A", "B", "C", "D"}},
      {" A , ,B ", {"A", "", "B"}, {"A", "B"}},
      {"A\r\nB", {"A\rB"}, {"A", "B"}},
      {"   ", {}, {}},
      {"", {}, {}},
      {", ,", {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(readOemList(c.value, OemListSplit::kCommas), c.commas);
    EXPECT_EQ(readOemList(c.value, OemListSplit::kSeparators), c.separators);
  }
  EXPECT_TRUE(readOemList(nullptr, OemListSplit::kCommas).empty());
  EXPECT_TRUE(readOemList(nullptr, OemListSplit::kSeparators).empty());
}

TEST(OemLists, EntriesAreCutTo255) {
  const std::string longer(300, 'x');
  for (OemListSplit split : {OemListSplit::kCommas, OemListSplit::kSeparators}) {
    // The 45 characters cut off do not spill into an entry of their own, so "y" is still the
    // second.
    const List list = readOemList((longer + ",y").c_str(), split);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0], std::string(255, 'x'));
    EXPECT_EQ(list[1], "y");
  }
}

// The table's size is fixed: a short list leaves the later entries alone, surplus entries are
// dropped, and an empty list changes nothing.
TEST(OemLists, EntriesReplaceFromTheFirstAndNoFurther) {
  std::array<std::string, 3> table = {"a", "b", "c"};
  replaceOemEntries(table, {"X"});
  EXPECT_EQ(table, (std::array<std::string, 3>{"X", "b", "c"}));
  replaceOemEntries(table, {"1", "2", "3", "4"});
  EXPECT_EQ(table, (std::array<std::string, 3>{"1", "2", "3"}));
  replaceOemEntries(table, {});
  EXPECT_EQ(table, (std::array<std::string, 3>{"1", "2", "3"}));
}

}  // namespace
