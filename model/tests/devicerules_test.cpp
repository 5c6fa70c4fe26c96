// The device rules every program shares: the typed device address and the
// HEX-name match.
#include <gtest/gtest.h>

#include <cstdint>

#include "model/devicerules.h"

namespace {

// Valid addresses run from 1 to 247 with both ends included, so 0 and 248 are the nearest refused
// values.
TEST(DeviceRules, AddressRange) {
  for (int32_t a : {1, 2, 100, 246, 247}) EXPECT_TRUE(isDeviceAddress(a)) << a;
  for (int32_t a : {-1, 0, 248, 255, 256, 999}) EXPECT_FALSE(isDeviceAddress(a)) << a;
}

// A refused text gives -1, and blanks or signs around a valid number are enough to refuse it.
// Leading zeros are allowed at any length, while twenty nines must fail instead of wrapping round
// into the valid range.
TEST(DeviceRules, AddressOfTypedText) {
  struct Case {
    const char* text;
    int32_t address;
  };
  const Case cases[] = {
      {"1", 1},      {"247", 247},   {"007", 7},      {"0", -1},           {"248", -1},  {"", -1},
      {" 5", -1},    {"5 ", -1},     {"+5", -1},      {"-5", -1},          {"5a", -1},   {"x", -1},
      {"2470", -1},  {"99999999999999999999", -1},    {"0000000000000012", 12},
  };
  for (const Case& c : cases) EXPECT_EQ(deviceAddressOfText(c.text), c.address) << '"' << c.text << '"';
  EXPECT_EQ(deviceAddressOfText(nullptr), -1);
}

TEST(DeviceRules, HexNameHoldsTheSearchTextInAnyCase) {
  struct Case {
    const char* name;
    const char* search;
    bool holds;
  };
  // The search text may stand anywhere in the name, and an empty search text matches even an empty
  // name.
  const Case cases[] = {
      {"QV_T6_v12.hex", "T6", true},   {"qv_t6_v12.HEX", "T6", true}, {"ROVAN6rev2.hex", "rovan6", true},
      {"8I8O.hex", "8I13", false},     {"T", "T6", false},            {"", "T6", false},
      {"any.hex", "", true},           {"", "", true},
  };
  for (const Case& c : cases) EXPECT_EQ(hexNameHoldsSearch(c.name, c.search), c.holds) << c.name << " / " << c.search;
  // A null name counts as no match.
  EXPECT_FALSE(hexNameHoldsSearch(nullptr, "T6"));
}

}  // namespace
