// Operand encodings that every program image shares: the 6-byte analog and
// timed operands, the digital source and constant bytes, and the value
// conversions they use.
#pragma once

#include <cstdint>

#include "model/program/qvprog_compiler.h"

// The integer part of a stored double, saturated; NaN gives 0.
int32_t intPart(double v);
// A stored double as f32, held within the float range.
float toF32(double v);
// Channel and register arithmetic on stored values, kept to its low bits.
inline int32_t low32(int64_t v) { return static_cast<int32_t>(v & 0xFFFFFFFF); }

// Analog operand: f32 value, flag, source (6 bytes).
void analogOperand(ZudavProgImpl& g, int32_t p, const BlkParm& parm);
// The same with a dynamic parameter's source reference given.
void analogOperand(ZudavProgImpl& g, int32_t p, const BlkParm& parm, int32_t source);
// Timed operand: a constant in seconds, or the source with its unit code.
void timedOperand(ZudavProgImpl& g, int32_t p, const BlkParm& parm, int32_t unit);
// Digital operand: its source byte and its constant byte, placed apart.
int32_t sourceByte(ZudavProgImpl& g, const BlkParm& parm);
int32_t constByte(const BlkParm& parm);

// A name field of 16 bytes: character j while j <= the name's length.
void nameField(uint8_t out[16], const char* name);
// A timer setting in seconds; 0 when disabled or unset.
uint16_t settingSeconds(uint8_t enabled, int32_t seconds);
// The 3-byte remote data reference {kind, offset, mask} of a value with
// data index c in another device's image whose analog area starts at a.
void remoteRefBytes(int32_t c, int32_t a, bool digital, uint8_t out[3]);
// Whether a display format text holds an 'f' or 'F'.
bool hasF(const char* text);
