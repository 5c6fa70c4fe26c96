#include "model/devmodels.h"

namespace {

struct ModelPair {
  int32_t devType;
  uint8_t code;
};

// Searched in this order: a type may report several codes, and code 1 means
// type 4 before type 21.
const ModelPair kModelCodes[] = {
    {3, 2},    {4, 1},    {5, 3},   {6, 4},    {7, 12},  {8, 13},  {8, 16},  {8, 8},   {10, 20},
    {9, 21},   {13, 22},  {16, 25}, {15, 14},  {17, 15}, {17, 6},  {17, 7},  {18, 19}, {19, 51},
    {19, 179}, {20, 61},  {20, 189}, {20, 62}, {20, 190}, {14, 0}, {22, 63}, {22, 191}, {21, 1},
};

// Types built on another type's hardware, which is what such a device
// reports.
struct HardwarePair {
  int32_t devType;
  int32_t hwType;
};
const HardwarePair kHardwareOf[] = {{12, 8}, {11, 6}};

const int32_t kCategories[23] = {2, 2, 2, 1, 1, 1, 1, 1, 1, 0, 0, 1, 1, 0, 1, 1, 0, 1, 1, 1, 0, 2, 0};

}  // namespace

int32_t devCategory(int32_t devType) {
  if (devType < 0 || devType > 22) return 0;
  return kCategories[devType];
}

uint8_t devModelCode(int32_t devType) {
  for (const auto& p : kModelCodes) {
    if (p.devType == devType) return p.code;
  }
  return 0;
}

int32_t expectedHwType(int32_t devType) {
  for (const auto& h : kHardwareOf) {
    if (h.devType == devType) return h.hwType;
  }
  return devType;
}

int32_t devTypeOfModel(int32_t modelCode) {
  const auto low = static_cast<uint8_t>(modelCode & 0xFF);
  for (const auto& p : kModelCodes) {
    if (p.code == low) return p.devType;
  }
  return 0;
}

bool isPIC18Device(int32_t devType) { return devType == 19 || devType == 20 || devType == 22; }
