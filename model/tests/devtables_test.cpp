/*
 * Checks the per-device tables that name I/O points and say which block types a device accepts.
 * Names are composed from device type, point kind, index and a mode. Row lengths are measured
 * separately through the raw labels, so a name that comes out empty can be traced to the end of a
 * row. Block permissions are an independent lookup by device and block number.
 */
#include "model/devtables.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string ioName(int32_t t, int32_t k, int32_t i, int32_t m) {
  char buf[64];
  // The buffer starts uninitialised, so the cases that expect "" need the composer to write a
  // terminator even when it has no name.
  composeIoName(t, k, i, m, buf, sizeof buf);
  return buf;
}

TEST(DeviceTypeTables, DefaultIoNames) {
  struct Case {
    int32_t t, k, i, m;
    const char* name;
  };
  // Kinds 1 to 4 give the prefixes AI, AO, DI and DO. The number comes from the label table, not
  // the index: type 8, index 0 is AI9. Mode -1 asks for the plain name; mode 0 or 1 puts OFF or ON
  // before the label, so DIK8 becomes OFFK8.
  const Case cases[] = {
      {8, 1, 0, -1, "AI9"},     {8, 34, 0, -1, "CI9"},   {8, 35, 0, -1, "FI9"},
      {17, 1, 28, -1, "CO2"},   {17, 2, 28, -1, "CO2"},  {17, 3, 28, -1, "CO2"},
      {17, 4, 28, -1, "CO2"},   {17, 1, 28, 1, "ON29"},  {17, 3, 28, 0, ""},
      {20, 3, 26, -1, "DIK8"},  {20, 3, 26, 0, "OFFK8"}, {3, 4, 2, -1, "DO4"},
      {9, 1, 0, -1, "AI0"},     {13, 1, 47, -1, "AI32"}, {13, 1, 48, -1, ""},
      {18, 4, 39, -1, "DO13"},  {18, 2, 38, -1, "AO10"}, {18, 3, 29, -1, "DI28"},
      {19, 3, 15, -1, "DI10"},  {17, 3, 15, -1, "DI11"}, {10, 3, 27, -1, "DI15"},
      {9, 3, 27, -1, "DI0"},    {22, 4, 27, -1, "DO28"}, {14, 2, 27, -1, "AO28"},
      {3, 1, 0, 2, ""},         {3, 5, 0, -1, ""},       {3, 1, -1, -1, ""},
      {23, 1, 0, -1, ""},       {-5, 1, 0, -1, ""},      {3, 1, 1000, -1, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ioName(c.t, c.k, c.i, c.m), c.name) << c.t << " " << c.k << " " << c.i << " " << c.m;
  }
  for (int32_t t = 0; t < 3; ++t) {
    for (int32_t i = 0; i < kMaxIoPoints; ++i) EXPECT_EQ(ioName(t, 1, i, -1), "");
  }
}

TEST(DeviceTypeTables, RowLengths) {
  // Counts labels up to the first null, which relies on the lookup returning null just past a row.
  auto rowLength = [](int32_t t, int32_t k) {
    int32_t n = 0;
    while (ioPointLabel(t, k, n) != nullptr) ++n;
    return n;
  };
  for (int32_t t = 3; t < kDeviceTypeCount; ++t) {
    for (int32_t k = 1; k <= 4; ++k) {
      // Rows hold 28 labels unless listed here; type 13, for example, has 48 for kinds 1 and 3, so
      // index 47 is its last.
      int32_t expected = 28;
      if (t == 13 && (k == 1 || k == 3)) expected = 48;
      if (t == 17 && k == 1) expected = 29;
      if (t == 18 && k == 2) expected = 39;
      if (t == 18 && k == 3) expected = 30;
      if (t == 18 && k == 4) expected = 40;
      EXPECT_EQ(rowLength(t, k), expected) << t << " " << k;
    }
  }
}

TEST(DeviceTypeTables, AllowedBlocks) {
  struct Case {
    int32_t dev, block;
    bool allowed;
  };
  // Permission depends on the pair, not on the block alone: block 39 is allowed on 19 but not on
  // 20. Devices or blocks outside the tables are refused.
  const Case cases[] = {
      {14, 30, false}, {13, 30, true},  {19, 39, true},  {20, 39, false}, {22, 40, true},
      {0, 1, true},    {22, 35, true},  {21, 24, true},  {19, 24, false}, {14, 25, true},
      {16, 25, false}, {19, 26, true},  {18, 26, false}, {14, 27, true},  {14, 38, true},
      {3, 38, false},  {14, 32, true},  {15, 36, false}, {20, 37, true},  {21, 33, true},
      {14, 33, false}, {5, 23, true},   {7, 29, true},   {7, 31, true},   {-1, 1, false},
      {23, 1, false},  {5, -1, false},  {5, 41, false},
  };
  for (const Case& c : cases) EXPECT_EQ(blockAllowedOnDevice(c.dev, c.block), c.allowed) << c.dev << " " << c.block;
}

}  // namespace
