/*
 * Checks the lookups that turn a device type into a model code, category, PIC18 flag and board
 * type, and a model code back into a type. The tests are independent tables of inputs and expected
 * results. Types -1 and 23 recur because they lie just outside the known range and pin down the
 * fallback.
 */
#include "model/devmodels.h"

#include <gtest/gtest.h>

TEST(DevModels, ModelCodes) {
  struct Case { int32_t devType; uint8_t code; };
  const Case byType[] = {{8, 13}, {21, 1}, {14, 0}, {0, 0}, {1, 0}, {2, 0}, {11, 0}, {12, 0},
                         {3, 2},  {19, 51}, {20, 61}, {22, 63}, {17, 15}, {23, 0}, {-1, 0}};
  for (const auto& c : byType) EXPECT_EQ(devModelCode(c.devType), c.code) << c.devType;
  struct Back { int32_t code; int32_t devType; };
  // The two directions are not inverses: type 21 gives code 1, but code 1 gives type 4. Codes 8,
  // 13 and 16 all give type 8, and 0x100 + 13 does too, as its low byte is 13.
  const Back byCode[] = {{13, 8}, {16, 8}, {8, 8}, {1, 4}, {0, 14}, {179, 19}, {191, 22},
                         {100, 0}, {190, 20}, {7, 17}, {0x100 + 13, 8}};
  for (const auto& c : byCode) EXPECT_EQ(devTypeOfModel(c.code), c.devType) << c.code;
}

// Category 0: I/O modules; 1: thermostats, meters and network devices; 2:
// boards and generic Modbus devices. Types outside 0..22 give 0.
struct TypeRow {
  int32_t devType;
  int32_t category;
  bool pic18;  // 15-byte block records
};

// Category 0 is also the fallback, so it cannot tell an I/O module from an unknown type. The PIC18
// flag does not follow from the category: 19 is in category 1, 20 and 22 in category 0.
const TypeRow kTypes[] = {
    {0, 2, false},   {1, 2, false},   {2, 2, false},  {3, 1, false},  {4, 1, false},  {5, 1, false},
    {6, 1, false},   {7, 1, false},   {8, 1, false},  {9, 0, false},  {10, 0, false}, {11, 1, false},
    {12, 1, false},  {13, 0, false},  {14, 1, false}, {15, 1, false}, {16, 0, false}, {17, 1, false},
    {18, 1, false},  {19, 1, true},   {20, 0, true},  {21, 2, false}, {22, 0, true},
    {-1, 0, false},  {23, 0, false},
};

TEST(DevModels, CategoriesAndFamily) {
  for (const TypeRow& t : kTypes) {
    EXPECT_EQ(devCategory(t.devType), t.category) << t.devType;
    EXPECT_EQ(isPIC18Device(t.devType), t.pic18) << t.devType;
  }
}

// Thermostat types built on another type's board report that board's type.
TEST(DevModels, ExpectedHardware) {
  struct Case { int32_t devType; int32_t hwType; };
  // Types without a borrowed board, even unknown ones such as -1 and 23, come back unchanged.
  const Case cases[] = {{12, 8}, {11, 6}, {14, 14}, {8, 8}, {6, 6}, {0, 0}, {21, 21}, {-1, -1}, {23, 23}};
  for (const Case& c : cases) EXPECT_EQ(expectedHwType(c.devType), c.hwType) << c.devType;
}
