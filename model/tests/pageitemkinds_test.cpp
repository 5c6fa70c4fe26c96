// The page-item kind table: what other libraries ask of an item by its kind.
#include <gtest/gtest.h>

#include <cstring>

#include "model/pageitemdef.h"
#include "model/pageitemkinds.h"

namespace {

// strncpy stops one byte short of the field, so an overlong name is cut and the closing zero has
// to come from DefCord's own initialisation.
DefCord kindsTestCord(const char* block) {
  DefCord c;
  c.level = kCordBlock;
  std::strncpy(c.blockName, block, sizeof c.blockName - 1);
  return c;
}

}  // namespace

TEST(PageItemKinds, EveryStoredKindHasARow) {
  // A new kind means moving this bound, the row 10 check below and the bound in the LED test
  // together. The null check is an ASSERT because the next line reads through the row.
  for (int32_t kind = 1; kind <= 9; ++kind) {
    const PageItemKindRow* row = pageItemKindRow(kind);
    ASSERT_NE(row, nullptr) << kind;
    EXPECT_EQ(row->kind, kind);
  }
  EXPECT_EQ(pageItemKindRow(0), nullptr);
  EXPECT_EQ(pageItemKindRow(10), nullptr);
  EXPECT_EQ(pageItemKindRow(-1), nullptr);
}

TEST(PageItemKinds, PointItemsAndTheirCords) {
  BarGraphItemDef bar(nullptr, 0, 0, 0, 0, nullptr, 0);
  LEDItemDef led(nullptr, 0, 0, 0, 0, nullptr, 0);
  NumericItemDef numeric(nullptr, 0, 0, 0, 0, nullptr, 0);
  bar.cord = kindsTestCord("AV1");
  // Only the bar graph was given a cord, yet the LED and the numeric item also report one: a point
  // item has its single cord even before it is set.
  for (PointItemDef* p : {static_cast<PointItemDef*>(&bar), static_cast<PointItemDef*>(&led),
                          static_cast<PointItemDef*>(&numeric)}) {
    EXPECT_EQ(pointItemOf(p), p);
    EXPECT_EQ(pageItemCords(p).size(), 1u);
  }
  EXPECT_STREQ(pageItemCords(&bar)[0].blockName, "AV1");

  // A graph carries cords without being a point item, so code that follows cords must not rely on
  // pointItemOf alone. The cords come back in stored order.
  GraphItemDef graph(nullptr, 0, 0, 100, 100);
  graph.cords = {kindsTestCord("AV1"), kindsTestCord("AV2")};
  TextItemDef text(nullptr, 0, 0, 0, 0, 1, "t");
  LinkItemDef link(nullptr, 0, 0, 0, 0, "l", "Main");
  ImageItemDef image(nullptr, 0, 0, 0, 0, "pic");
  EXPECT_EQ(pointItemOf(&graph), nullptr);
  ASSERT_EQ(pageItemCords(&graph).size(), 2u);
  EXPECT_STREQ(pageItemCords(&graph)[1].blockName, "AV2");
  for (PageItemDef* other : {static_cast<PageItemDef*>(&text), static_cast<PageItemDef*>(&link),
                             static_cast<PageItemDef*>(&image)}) {
    EXPECT_EQ(pointItemOf(other), nullptr);
    EXPECT_TRUE(pageItemCords(other).empty());
  }
  EXPECT_EQ(pointItemOf(nullptr), nullptr);
  EXPECT_TRUE(pageItemCords(nullptr).empty());
  // A text style outside 0..2 gives a kind without a row: nothing is asked of it.
  TextItemDef odd(nullptr, 0, 0, 0, 0, 7, "x");
  EXPECT_TRUE(pageItemCords(&odd).empty());
}

TEST(PageItemKinds, OnlyLedsShowTheirPointAsOnOrOff) {
  // Runs one past the table at both ends, so 0 and 10, which have no row, must answer false.
  for (int32_t kind = 0; kind <= 10; ++kind) EXPECT_EQ(pageItemShowsDigital(kind), kind == PIK_LED) << kind;
}
