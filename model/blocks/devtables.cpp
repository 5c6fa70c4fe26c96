/*
 * Answers two questions about a device type: what label an I/O point carries, and whether a block
 * type may be placed on it. The labels are written as blank-separated strings; kRows assigns four
 * of them to a device type, and labelTable splits them into words on first use. ioPointLabel looks
 * a label up by position and composeIoName puts a prefix before it. Placement rules live in a
 * switch that allowedTable expands once into a grid for blockAllowedOnDevice. Both tables stay
 * unchanged after they are built.
 */
#include "model/devtables.h"

#include <array>
#include <initializer_list>
#include <string>
#include <vector>

#include "qvtoolslib/textutil.h"

namespace {

// Rows of labels in index order, blank-separated.
constexpr const char* k1to28 = "1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20 21 22 23 24 25 26 27 28";

// The order of the rows has to match rowOf, which turns block types 1 to 4 into indices 0 to 3.
struct TypeRows {
  int32_t devType;
  const char* rows[4];  // AI, AO, DI, DO
};

// A label's place in the string is its point index, counted from 0: here index 5 is label 1.
// Labels repeat within this row, so a label alone does not lead back to its index, and inserting a
// word moves the ones behind it.
constexpr const char* kR3AI = "0 0 0 0 0 1 2 3 4 5 6 7 8 1 2 3 4 5 6 7 8 9 0 0 0 0 0 0";
constexpr const char* kR3AO = "0 0 0 0 0 1 2 3 4 5 6 7 8 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15";
constexpr const char* kR3DO = "0 0 0 0 0 1 2 3 4 5 6 7 8 1 2 3 4 5 6 7 8 9 10 11 12 13 0 0";
// The blank before the first closing quote matters. Without it the joined literals would read 025,
// one label in place of two, and the labels after it would move down an index.
constexpr const char* kR32I =
    "0 0 0 0 0 9 10 11 12 13 14 15 16 0 2 3 4 5 1 2 3 4 5 6 7 8 0 0 17 18 19 20 21 22 23 24 0 0 0 0 "
    "25 26 27 28 29 30 31 32";
constexpr const char* kT5AI = "1 2 3 1 1 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20 21 22 23 24 25 26 27 28";
constexpr const char* kT5AO = "1 2 1 2 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20 21 22 23 24 25 26 27 28";
constexpr const char* kT5DI = "1 2 3 4 1 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20 21 22 23 24 25 26 27 28";
constexpr const char* kT5DO = "1 2 4 5 5 4 7 5 9 3 2 1 13 14 15 16 17 18 19 20 21 22 23 24 25 26 27 28";
constexpr const char* kT5CAI = "1 2 2 1 1 6 7 8 9 10 11 12 13 14 15 4 17 18 19 20 21 22 23 24 25 26 27 28";
constexpr const char* kT5CAO = "1 2 3 4 5 6 7 8 1 2 11 12 13 14 15 16 17 18 19 20 21 22 23 24 25 26 27 28";
constexpr const char* kT5CDI = "1 2 3 2 1 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20 21 22 23 24 25 26 27 28";
constexpr const char* kT5CDO = "1 2 3 4 5 7 6 8 6 7 1 2 3 4 5 16 17 18 19 20 21 22 23 24 25 26 27 28";
constexpr const char* kD5AI = "9 8 7 6 5 4 3 2 1 10 11 12 13 14 15 16 17 18 19 20 8 22 23 24 25 26 27 28";
constexpr const char* kD5AO = "13 12 11 10 9 8 7 6 5 4 3 2 1 2 3 4 17 18 19 20 21 22 23 24 25 26 27 28";
constexpr const char* kD5DO = "1 2 3 4 5 6 7 8 9 10 11 12 6 7 1 2 3 4 5 6 7 8 9 10 25 26 27 28";
constexpr const char* kDEAI = "1 2 3 4 5 6 7 8 9 10 11 12 13 9 15 16 17 18 19 20 21 22 23 24 25 26 27 28";
constexpr const char* kDEAO = "1 2 3 4 5 6 7 8 9 1 0 2 13 14 15 16 17 18 19 20 21 22 23 24 25 26 27 28";
constexpr const char* kDEDO = "1 2 3 4 5 6 7 8 9 2 0 1 13 14 15 16 17 18 19 1 2 3 4 5 6 26 27 28";
constexpr const char* kR4AO = "1 2 3 4 5 6 7 8 9 10 11 12 13 1 2 3 4 18 19 20 21 22 23 24 25 26 27 28";
constexpr const char* kR4DO = "1 2 3 4 5 6 7 8 9 10 11 12 13 9 10 11 12 1 2 3 4 5 6 7 8 26 27 28";
// This row has a 29th label, so index 28 is valid in it; composeIoName catches that index earlier
// when it builds a name with the type code.
constexpr const char* kV6AI = "1 2 3 4 5 6 1 2 3 4 5 6 7 8 9 16 17 18 19 20 21 22 23 24 25 26 27 28 29";
constexpr const char* kV6AO = "1 2 3 4 5 6 7 8 9 10 11 12 13 1 2 3 4 18 19 20 21 22 1 24 2 3 4 5";
constexpr const char* kV6DI = "1 2 3 4 5 6 1 2 3 4 5 6 7 8 9 11 11 12 19 20 21 22 23 24 25 26 27 28";
constexpr const char* kV6DO = "1 2 3 4 5 6 7 7 9 10 11 12 13 9 10 11 12 1 2 3 4 5 6 7 7 8 9 10";
constexpr const char* kZUAI = "1 2 1 2 3 4 5 6 7 8 9 10 11 12 13 16 17 18 19 20 21 22 23 24 25 26 27 28";
constexpr const char* kZUAO =
    "1 1 2 3 4 5 6 7 8 9 10 11 12 13 1 2 3 4 18 19 20 21 22 1 24 2 26 27 28 1 2 3 1 2 3 4 8 9 10";
constexpr const char* kZUDI =
    "1 2 1 2 3 1 2 3 4 8 9 10 11 12 13 14 15 16 17 18 19 20 21 22 23 24 25 26 27 28";
constexpr const char* kZUDO =
    "1 1 1 2 3 4 5 6 7 9 10 11 12 13 9 10 11 1 2 1 2 3 4 5 6 7 8 0 9 0 10 0 11 12 13 14 10 11 12 13";
constexpr const char* kRVAI = "1 2 3 4 5 6 1 2 3 4 5 6 7 8 9 16 17 18 19 20 21 22 23 24 25 26 27 28";
constexpr const char* kRVDI = "1 2 3 4 5 6 1 2 3 4 5 6 7 8 9 10 11 12 19 20 21 22 23 24 25 26 27 28";
constexpr const char* kT6AI = "1 2 3 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 19 20 21 22 23 24 25 26 27 28";
constexpr const char* kT6AO = "1 2 3 4 5 6 7 8 9 10 11 12 13 1 2 3 4 5 6 7 21 22 23 24 25 26 27 28";
// A label need not be a number: index 26 is K8, which is why rows hold strings.
constexpr const char* kT6DI = "1 2 3 1 2 3 4 5 6 7 8 9 10 1 2 3 4 5 6 7 8 9 10 11 12 13 K8 28";
constexpr const char* kT6DO = "1 2 3 4 5 6 7 8 9 10 11 12 13 9 10 11 12 1 2 3 4 5 6 7 8 9 10 28";

// Device types 0 to 2 have no entry and keep empty rows. labelTable uses devType as an array
// index, so a new entry must stay below kDeviceTypeCount; a second entry for the same type would
// replace the first.
constexpr TypeRows kRows[] = {
    {3, {kT5AI, kT5AO, kT5DI, kT5DO}},     {4, {kT5AI, kT5AO, kT5DI, kT5DO}},
    {5, {kT5AI, kT5AO, kT5DI, kT5DO}},     {6, {kT5CAI, kT5CAO, kT5CDI, kT5CDO}},
    {7, {kT5CAI, kT5CAO, kT5CDI, kT5CDO}}, {8, {kD5AI, kD5AO, kD5AI, kD5DO}},
    {9, {kR3AI, kR3AO, kR3AI, kR3DO}},     {10, {kR3AI, kR3AO, kR3AO, kR3DO}},
    {11, {k1to28, k1to28, k1to28, k1to28}}, {12, {k1to28, k1to28, k1to28, k1to28}},
    {13, {kR32I, kR3AO, kR32I, kR3DO}},    {14, {k1to28, k1to28, k1to28, k1to28}},
    {15, {kDEAI, kDEAO, k1to28, kDEDO}},   {16, {k1to28, kR4AO, k1to28, kR4DO}},
    {17, {kV6AI, kV6AO, kV6DI, kV6DO}},    {18, {kZUAI, kZUAO, kZUDI, kZUDO}},
    {19, {kRVAI, kV6AO, kRVDI, kV6DO}},    {20, {kT6AI, kT6AO, kT6DI, kT6DO}},
    {21, {kT6AI, kT6AO, kT6DI, kT6DO}},    {22, {kT6AI, kT6AO, kT6DI, kT6DO}},
};

using LabelRow = std::vector<std::string>;
using DeviceLabelTable = std::array<std::array<LabelRow, 4>, kDeviceTypeCount>;

// Splits at blanks, and several in a row give no empty label. The terminating zero is handled like
// a blank so that the last word is stored before the loop ends.
LabelRow splitRow(const char* text) {
  LabelRow row;
  std::string cur;
  for (const char* p = text;; ++p) {
    if (*p == ' ' || *p == '\0') {
      if (!cur.empty()) row.push_back(cur);
      cur.clear();
      if (*p == '\0') break;
    } else {
      cur.push_back(*p);
    }
  }
  // Labels past kMaxIoPoints are dropped, which makes their indices fail in ioPointLabel.
  if (row.size() > static_cast<size_t>(kMaxIoPoints)) row.resize(kMaxIoPoints);
  return row;
}

// The static is built on the first call, and C++ lets one thread build it while others wait. Its
// strings are not touched afterwards, which is what lets ioPointLabel return pointers into them.
const DeviceLabelTable& labelTable() {
  static const DeviceLabelTable table = [] {
    DeviceLabelTable t;
    for (const TypeRows& r : kRows) {
      for (int k = 0; k < 4; ++k) t[static_cast<size_t>(r.devType)][static_cast<size_t>(k)] = splitRow(r.rows[k]);
    }
    return t;
  }();
  return table;
}

// Block type codes of the I/O types, by block type id.
const char* ioTypeCode(int32_t ioType) {
  // Covers the same types as rowOf. composeIoName prints this result for a type that has a row, so
  // a type added there needs a code here too.
  switch (ioType) {
    case 1: return "AI";
    case 2: return "AO";
    case 3: return "DI";
    case 4: return "DO";
    case 34: return "CI";
    case 35: return "FI";
    default: return nullptr;
  }
}

// Row of an I/O block type: counters and frequency inputs share the AI rows.
int32_t rowOf(int32_t ioType) {
  if (ioType >= 1 && ioType <= 4) return ioType - 1;
  if (ioType == 34 || ioType == 35) return 0;
  return -1;
}

bool inList(int32_t v, std::initializer_list<int32_t> list) {
  for (int32_t x : list) {
    if (x == v) return true;
  }
  return false;
}

// The device types on which a block type may be placed.
bool allowedByRule(int32_t devType, int32_t blockType) {
  // A type without a case is allowed everywhere, so a restriction has to be written here. The
  // cases name the devices that may have the block, except 30, which shuts out device type 14
  // alone.
  switch (blockType) {
    case 24: return inList(devType, {20, 21, 22});
    case 25: return inList(devType, {14, 15, 17, 18, 19, 20, 21, 22});
    case 26: return inList(devType, {19, 20, 21, 22});
    case 27:
    case 28:
    case 38: return devType == 14;
    case 30: return devType != 14;
    case 32:
    case 36:
    case 37: return inList(devType, {14, 19, 20, 21, 22});
    case 33: return inList(devType, {19, 20, 21, 22});
    case 39:
    case 40: return inList(devType, {19, 22});
    default: return true;  // 0 to 23, 29, 31, 34, 35
  }
}

using AllowedTable = std::array<std::array<uint8_t, kBlockTypeCount>, kDeviceTypeCount>;

// Runs the rules once for each pair, so later questions cost one lookup. The device is the first
// index and the block type the second.
const AllowedTable& allowedTable() {
  static const AllowedTable table = [] {
    AllowedTable t{};
    for (int32_t d = 0; d < kDeviceTypeCount; ++d) {
      for (int32_t b = 0; b < kBlockTypeCount; ++b) {
        t[static_cast<size_t>(d)][static_cast<size_t>(b)] = allowedByRule(d, b) ? 1 : 0;
      }
    }
    return t;
  }();
  return table;
}

}  // namespace

// Returns a pointer into the static table, which the caller must not free, or null for a block
// type that is not I/O, a device without rows or an index past the row. Device type 9, block type
// 1, index 5 gives the label 1.
const char* ioPointLabel(int32_t devType, int32_t ioType, int32_t index) {
  const int32_t row = rowOf(ioType);
  if (row < 0 || devType < 3 || devType >= kDeviceTypeCount || index < 0) return nullptr;
  const LabelRow& labels = labelTable()[static_cast<size_t>(devType)][static_cast<size_t>(row)];
  if (static_cast<size_t>(index) >= labels.size()) return nullptr;
  return labels[static_cast<size_t>(index)].c_str();
}

// Mode -1 puts the type code before the label, 1 puts ON and 0 puts OFF; another mode fails. For
// device type 9, block type 2, index 13 the label is 1, which gives AO1, ON1 or OFF1.
bool composeIoName(int32_t devType, int32_t ioType, int32_t index, int32_t mode, char* out, int32_t size) {
  if (out == nullptr || size < 1) return false;
  // Set early so that the failing returns below leave an empty string, not old text.
  out[0] = '\0';
  // Point 28 of type 17 is its CO2 sensor, whichever I/O row asks.
  if (mode == -1 && devType == 17 && index == 28 && rowOf(ioType) >= 0) {
    // This has to come before the lookup: the AO, DI and DO rows of type 17 end at index 27 and
    // would fail, and its AI row would give AI29.
    copyString(out, "CO2", size);
    return true;
  }
  const char* label = ioPointLabel(devType, ioType, index);
  if (label == nullptr) return false;
  switch (mode) {
    case -1: formatToBuffer(out, size, "%s%s", ioTypeCode(ioType), label); return true;
    case 1: formatToBuffer(out, size, "ON%s", label); return true;
    case 0: formatToBuffer(out, size, "OFF%s", label); return true;
    default: return false;
  }
}

bool blockAllowedOnDevice(int32_t devType, int32_t blockType) {
  // The checks guard the array indices, and an unknown device or block type counts as not allowed.
  // Device types 0 to 2 do get answers here, although they have no labels.
  if (devType < 0 || devType >= kDeviceTypeCount || blockType < 0 || blockType >= kBlockTypeCount) return false;
  return allowedTable()[static_cast<size_t>(devType)][static_cast<size_t>(blockType)] != 0;
}
