/*
 * Turns block parameters and stored values into the operand bytes of a program image. A parameter
 * takes one of three forms: a dynamic one names its source block, which lookupLink turns into an
 * index; an unset one writes zero; and a set constant is written as a float or digital byte. The
 * number conversions clamp first, so a stored double that does not fit still gives a defined
 * result.
 */
#include "model/program/qvprog_operands.h"

#include <cfloat>
#include <cmath>
#include <cstring>

#include "model/blkparm.h"
#include "model/blkunits.h"

int32_t intPart(double v) {
  // NaN and the bounds go first because casting a double that does not fit int32_t is undefined.
  // Fractions drop toward zero, so -2.7 gives -2.
  if (std::isnan(v)) return 0;
  if (v >= 2147483647.0) return 2147483647;
  if (v <= -2147483648.0) return -2147483647 - 1;
  return static_cast<int32_t>(v);
}

float toF32(double v) {
  if (std::isnan(v)) return 0.0f;
  if (v > FLT_MAX) return FLT_MAX;
  if (v < -FLT_MAX) return -FLT_MAX;
  return static_cast<float>(v);
}

void analogOperand(ZudavProgImpl& g, int32_t p, const BlkParm& parm) {
  // The lookup runs just for a dynamic parameter, so a name left in a constant one is not
  // resolved.
  analogOperand(g, p, parm, parm.dynamic ? g.lookupLink(parm.source) : kNoBlock);
}

void analogOperand(ZudavProgImpl& g, int32_t p, const BlkParm& parm, int32_t source) {
  if (parm.dynamic) {
    g.putF32(p, 0.0f);
    g.put8(p + 4, 1);
    g.put8(p + 5, source);
  } else if (parm.constant <= kUnsetValueLimit) {
    // Unset keeps the flag of a dynamic operand but names no block, which tells it from a constant
    // 0.
    g.putF32(p, 0.0f);
    g.put8(p + 4, 1);
    g.put8(p + 5, kNoBlock);
  } else {
    g.putF32(p, toF32(parm.constant));
    g.put8(p + 4, 0);
    g.put8(p + 5, kNoBlock);
  }
}

void timedOperand(ZudavProgImpl& g, int32_t p, const BlkParm& parm, int32_t unit) {
  static const int32_t kCodes[3] = {3, 2, 1};
  static const double kFactors[3] = {3600.0, 60.0, 1.0};
  const bool known = unit >= 0 && unit < 3;
  // Unit 0 has code 3 and factor 3600, so a constant 2 is stored as 7200 with flag 0, while a
  // source keeps code 3 and no scaling.
  const int32_t code = known ? kCodes[unit] : 0;
  const double factor = known ? kFactors[unit] : 0.0;
  if (parm.dynamic) {
    g.putF32(p, 0.0f);
    g.put8(p + 4, code);
    g.put8(p + 5, g.lookupLink(parm.source));
  } else if (parm.constant <= kUnsetValueLimit) {
    g.putF32(p, 0.0f);
    g.put8(p + 4, 1);
    g.put8(p + 5, kNoBlock);
  } else {
    g.putF32(p, toF32(parm.constant * factor));
    g.put8(p + 4, 0);
    g.put8(p + 5, kNoBlock);
  }
}

int32_t sourceByte(ZudavProgImpl& g, const BlkParm& parm) {
  return parm.dynamic ? g.lookupLink(parm.source) : kNoBlock;
}

// Complements sourceByte: a constant 1 gives source 0xFF and constant 1, a dynamic parameter its
// index and constant 0xFF.
int32_t constByte(const BlkParm& parm) {
  if (parm.dynamic) return kNoBlock;
  return parm.constant != 0.0 ? 1 : 0;
}

void nameField(uint8_t out[16], const char* name) {
  std::memset(out, 0, 16);
  if (name == nullptr) return;
  // A name of 16 or more characters fills the field and leaves no terminating zero.
  for (int32_t j = 0; j < 16 && name[j] != '\0'; ++j) out[j] = static_cast<uint8_t>(name[j]);
}

uint16_t settingSeconds(uint8_t enabled, int32_t seconds) {
  constexpr int32_t kUnsetSetting = -2147483646;  // 0x80000002
  if (enabled == 0 || seconds == kUnsetSetting) return 0;
  return static_cast<uint16_t>(seconds);
}

bool hasF(const char* text) { return std::strchr(text, 'f') != nullptr || std::strchr(text, 'F') != nullptr; }

void remoteRefBytes(int32_t c, int32_t a, bool digital, uint8_t out[3]) {
  if (digital) {
    out[0] = 5;
    out[1] = static_cast<uint8_t>(c / 8);
    out[2] = static_cast<uint8_t>(1 << (c % 8));
  } else if (c < 28) {
    out[0] = 5;
    out[1] = static_cast<uint8_t>(4 * c + a);
    out[2] = 0;
  } else if (c < 124) {
    // Each kind from 70 up covers 32 values of 4 bytes: c = 65 gives kind 71 and offset 20.
    out[0] = static_cast<uint8_t>(70 + (c - 28) / 32);
    out[1] = static_cast<uint8_t>(((c - 28) % 32) * 4);
    out[2] = 0;
  } else {
    out[0] = out[1] = out[2] = 0;
  }
}
