#include "model/devmodels.h"

#include <gtest/gtest.h>

TEST(DevModels, ModelCodes) {
  struct Case { int32_t devType; uint8_t code; };
  const Case byType[] = {{8, 13}, {21, 1}, {14, 0}, {0, 0}, {1, 0}, {2, 0}, {11, 0}, {12, 0},
                         {3, 2},  {19, 51}, {20, 61}, {22, 63}, {17, 15}, {23, 0}, {-1, 0}};
  for (const auto& c : byType) EXPECT_EQ(devModelCode(c.devType), c.code) << c.devType;
  struct Back { int32_t code; int32_t devType; };
  const Back byCode[] = {{13, 8}, {16, 8}, {8, 8}, {1, 4}, {0, 14}, {179, 19}, {191, 22},
                         {100, 0}, {190, 20}, {7, 17}, {0x100 + 13, 8}};
  for (const auto& c : byCode) EXPECT_EQ(devTypeOfModel(c.code), c.devType) << c.code;
}

TEST(DevModels, CategoriesAndFamily) {
  const int32_t expected[23] = {2, 2, 2, 1, 1, 1, 1, 1, 1, 0, 0, 1, 1, 0, 1, 1, 0, 1, 1, 1, 0, 2, 0};
  for (int t = 0; t < 23; ++t) EXPECT_EQ(devCategory(t), expected[t]) << t;
  for (int t = 0; t < 23; ++t) EXPECT_EQ(isPIC18Device(t), t == 19 || t == 20 || t == 22) << t;
}
