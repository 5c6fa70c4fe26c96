/*
 * Checks the tree path type: its text form, its depth limit and that navigation leaves the source
 * path alone. locPath builds expected paths by pushing levels root first, and == compares them
 * with the results. The cases share no state.
 */
#include <gtest/gtest.h>

#include "forms_src/treeloc.h"

namespace {
TreeLoc locPath(std::initializer_list<int> levels) {
  TreeLoc t;
  for (int l : levels) t.Push(l);
  return t;
}
}  // namespace

TEST(TreeLoc, TextOfPaths) {
  TreeLoc empty;
  EXPECT_STREQ(empty.Text(), "[ ]");
  TreeLoc p = locPath({0, 2, 1});
  EXPECT_STREQ(p.Text(), "[ 0 2 1 ]");
  TreeLoc one = locPath({4});
  TreeLoc parent = one.Parent();
  EXPECT_EQ(parent.Depth(), 0);
  EXPECT_STREQ(parent.Text(), "[ ]");
}

TEST(TreeLoc, DepthIsLimitedTo31) {
  TreeLoc t;
  // Levels 0 to 30 fill the path, so the push of 99 is dropped and Last still gives 30.
  for (int i = 0; i < 31; ++i) t.Push(i);
  EXPECT_EQ(t.Depth(), 31);
  t.Push(99);
  EXPECT_EQ(t.Depth(), 31);
  EXPECT_EQ(t.Last(), 30);
  EXPECT_EQ(t.Child(5).Depth(), 31);
}

TEST(TreeLoc, LongTextIsCutInsideItsField) {
  TreeLoc t;
  // Each index takes 8 characters with its space. Nine fit after the opening "[ ": 2 + 72 + 5 for
  // the cut mark make 79.
  for (int i = 0; i < 31; ++i) t.Push(1000000 + i);
  std::string s = t.Text();
  EXPECT_LT(s.size(), 80u);
  EXPECT_EQ(s.substr(s.size() - 5), "... ]");
  EXPECT_EQ(s.rfind("[ 1000000 1000001 ", 0), 0u);
}

TEST(TreeLoc, NavigationMakesCopies) {
  TreeLoc p = locPath({2, 5, 7});
  TreeLoc tail = p.Tail(1);
  EXPECT_TRUE(tail == locPath({5, 7}));
  EXPECT_EQ(p.Tail(3).Depth(), 0);
  EXPECT_EQ(p.Tail(10).Depth(), 0);
  TreeLoc next = p.NextSibling();
  EXPECT_TRUE(next == locPath({2, 5, 8}));
  EXPECT_TRUE(p == locPath({2, 5, 7}));
  EXPECT_EQ(TreeLoc().NextSibling().Depth(), 0);
  TreeLoc c = p.Child(3);
  EXPECT_EQ(c.Depth(), 4);
  EXPECT_EQ(c.At(3), 3);
  EXPECT_EQ(p.Depth(), 3);
  TreeLoc copy(p);
  copy.Pop();
  EXPECT_EQ(p.Depth(), 3);
  EXPECT_EQ(copy.Depth(), 2);
  TreeLoc assigned;
  assigned.Assign(p);
  EXPECT_TRUE(assigned == p);
  EXPECT_EQ(TreeLoc().Pop(), 0);
  assigned.Clear();
  EXPECT_EQ(assigned.Depth(), 0);
  EXPECT_EQ(assigned.Last(), 0);
}
