/*
 * Checks the static tables behind the faceplates: what each terminal function code means, which
 * strips and pins each device type has, and its design measures. The tables are read only through
 * their lookup functions, and pins are found by label, so the tests do not depend on a pin's
 * position in a strip. Pin states, drawing and hover all index into these lists, which is why
 * sizes and options are checked as well as values.
 */
#include "Quorvel/faceplate/facetables.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

// Returns the first match in strip order as a pointer into the list, or null when no pin has the
// label.
const TmplPin* pinLabelled(const TmplConnectorList& list, const std::string& label) {
  for (const auto& c : list) {
    for (const auto& p : c.pins) {
      if (p.label == label) return &p;
    }
  }
  return nullptr;
}

TEST(FaceTables, FunctionsCarryLabelDirectionAndKind) {
  struct Row { int code; const char* label; int dir; int kind; };
  // Codes outside the table, here 23 and -1, must give the same row as code 0: no label, no
  // direction, kind 2.
  const Row rows[] = {{0, "", 0, 2},  {1, "AI", 1, 1},     {2, "AO", 2, 1},     {4, "DO", 2, 0},
                      {9, "VREF", 2, 2}, {13, "RSV", 0, 2}, {19, "KCOM", 1, 2}, {20, "RS485G", 1, 2},
                      {21, "CI", 1, 5}, {22, "FI", 1, 6},   {23, "", 0, 2},     {-1, "", 0, 2}};
  for (const Row& r : rows) {
    EXPECT_STREQ(termFunction(r.code).label, r.label) << r.code;
    EXPECT_EQ(termFunction(r.code).direction, r.dir) << r.code;
    EXPECT_EQ(termFunction(r.code).kind, r.kind) << r.code;
  }
  EXPECT_EQ(blockTypeOfCode(21), 34);
  EXPECT_EQ(codeOfBlockType(35), 22);
  // A code without an I/O block type maps to 0.
  EXPECT_EQ(blockTypeOfCode(7), 0);
}

// Pin states are kept per connector and pin up to these limits, and drawing stops at them, so a
// larger model would lose pins. A pin also needs at least one option, as its state is an index
// into the options.
TEST(FaceTables, EveryModelFitsTheStateTable) {
  for (int type = 0; type <= 23; ++type) {
    for (bool sw : {false, true}) {
      const TmplConnectorList& list = connectorsOf(type, sw);
      EXPECT_LE(list.size(), size_t(kMaxConnectors)) << type;
      for (const auto& c : list) {
        EXPECT_LE(c.pins.size(), size_t(kMaxPins)) << type;
        for (const auto& p : c.pins) EXPECT_FALSE(p.options.empty()) << type << " " << p.label;
      }
    }
  }
}

TEST(FaceTables, BlankTypesHaveNoStrips) {
  for (int type : {0, 1, 2, 14, 23, -1}) {
    EXPECT_TRUE(connectorsOf(type, true).empty()) << type;
    EXPECT_EQ(faceKindOf(type), FaceKind::Blank) << type;
  }
}

TEST(FaceTables, StripTotalsPerModel) {
  struct Row { int type; size_t strips; size_t pins; };
  const Row rows[] = {{3, 3, 12}, {6, 3, 16}, {7, 3, 16}, {8, 3, 21}, {9, 3, 21}, {10, 3, 26}, {13, 10, 50},
                      {15, 2, 29}, {16, 3, 25}, {17, 3, 29}, {18, 2, 36}, {19, 2, 28}, {20, 4, 27}, {22, 4, 27}};
  for (const Row& r : rows) {
    const TmplConnectorList& list = connectorsOf(r.type, false);
    size_t pins = 0;
    for (const auto& c : list) pins += c.pins.size();
    EXPECT_EQ(list.size(), r.strips) << r.type;
    EXPECT_EQ(pins, r.pins) << r.type;
  }
}

TEST(FaceTables, PinsCarryTheirKeysAndOptions) {
  const TmplPin* p5 = pinLabelled(connectorsOf(3, false), "5");
  ASSERT_NE(p5, nullptr);
  EXPECT_EQ(p5->key, 4);
  // The order counts as well as the content: clicks walk through the options in this order.
  EXPECT_EQ(p5->options, (std::vector<int32_t>{0, 1, 3}));
  const TmplPin* co2 = pinLabelled(connectorsOf(17, false), "CO2");
  ASSERT_NE(co2, nullptr);
  EXPECT_EQ(co2->key, 28);
  EXPECT_EQ(co2->options, (std::vector<int32_t>{0, 1}));
  const TmplPin* ai1 = pinLabelled(connectorsOf(19, false), "AI1");
  ASSERT_NE(ai1, nullptr);
  EXPECT_EQ(ai1->options, (std::vector<int32_t>{0, 1, 3, 21, 22}));
  // Tivra5C's last pins are grounds, Tivra5D's take outputs.
  EXPECT_EQ(pinLabelled(connectorsOf(6, false), "9")->options, (std::vector<int32_t>{7}));
  EXPECT_EQ(pinLabelled(connectorsOf(7, false), "9")->options, (std::vector<int32_t>{0, 2, 4}));
  EXPECT_EQ(pinLabelled(connectorsOf(3, false), "12")->key, 11);
  EXPECT_EQ(pinLabelled(connectorsOf(8, false), "IN8")->key, 20);
}

TEST(FaceTables, Tarvo6SwitchBoxesOnlyWithTheSetting) {
  const TmplConnectorList& plain = connectorsOf(20, false);
  const TmplConnectorList& sw = connectorsOf(21, true);
  // Compares addresses: types 20 and 21 share one list object, not just equal content.
  EXPECT_EQ(&connectorsOf(21, false), &plain);
  EXPECT_EQ(pinLabelled(plain, "K1")->switchBox, 0);
  EXPECT_EQ(pinLabelled(sw, "K1")->switchBox, 1);
  EXPECT_EQ(pinLabelled(sw, "K1")->key, 17);
  EXPECT_EQ(sw[2].x, 56000);
  // With switch boxes the strip moves from 60000 to 58000.
  EXPECT_EQ(sw[3].x, 58000);
  EXPECT_EQ(plain[3].x, 60000);
  // Type 22 has no boxes even when the setting is on.
  EXPECT_EQ(pinLabelled(connectorsOf(22, true), "AO1")->switchBox, 0);
}

TEST(FaceTables, DesignDataPerType) {
  EXPECT_EQ(devDesignOf(13).pinPitch, 5000);
  EXPECT_EQ(devDesignOf(13).aspectWidth, 4);
  EXPECT_EQ(devDesignOf(18).aspectWidth, 7);
  EXPECT_EQ(devDesignOf(18).aspectHeight, 5);
  EXPECT_EQ(devDesignOf(20).pinPitch, 6400);
  EXPECT_EQ(devDesignOf(0).aspectHeight, 5);
}

}  // namespace
