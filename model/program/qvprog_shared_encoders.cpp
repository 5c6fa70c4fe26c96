/*
 * Writes the type-specific code of the simpler blocks into the image. Each block encoder puts its
 * fields at fixed offsets from p and returns the length of its code, so a changed offset must go
 * with a changed return value. The table, clock and label encoders vary in length and store a
 * count that tells how many entries follow. Parameters go through the shared operand helpers,
 * while plain block names are resolved with lookupLink.
 */
#include "model/program/qvprog_shared_encoders.h"

#include <algorithm>

namespace {
constexpr int32_t kMaxTablePoints = 30;
constexpr int32_t kMaxLabels = 30;
}  // namespace

void fxOperand(ZudavProgImpl& g, int32_t p, const FxPgDef& def, int32_t index, bool namesChecked) {
  // An index outside the operand list writes nothing and leaves the bytes at p as they were.
  if (index < 0 || index >= static_cast<int32_t>(def.operands.size())) return;
  const FxOperand& o = *def.operands[static_cast<size_t>(index)];
  g.put8(p, o.kind);
  // A constant takes five bytes with its kind; a temporary or source takes two.
  if (o.kind == FXO_CONSTANT) g.putF32(p + 1, o.value);
  else if (o.kind == FXO_TEMP) g.put8(p + 1, o.number);
  else g.put8(p + 1, namesChecked ? g.lookupLink(o.name, sizeof o.name) : g.lookup(o.name, sizeof o.name));
}

// Gives one more than the highest temporary number in use, not how many differ: temporaries 0 and
// 4 give 5, and none gives 0.
int32_t tempsUsed(const FxPgDef& def) {
  int32_t top = -1;
  for (const auto& i : def.instructions) {
    for (int32_t index : {i->dest, i->src1, i->src2}) {
      if (index < 0 || index >= static_cast<int32_t>(def.operands.size())) continue;
      const FxOperand& o = *def.operands[static_cast<size_t>(index)];
      if (o.kind == FXO_TEMP) top = std::max(top, o.number);
    }
  }
  return top + 1;
}

int32_t encodeAV(ZudavProgImpl& g, int32_t p, AVFncBlkDef& v) {
  g.putF32(p, v.useInitial ? v.initialValue : 0.0f);
  return 4;
}

int32_t encodeDV(ZudavProgImpl& g, int32_t p, DVFncBlkDef& v) {
  g.put8(p, v.useInitial && v.initialState ? 1 : 0);
  return 1;
}

int32_t encodeLVD(ZudavProgImpl& g, int32_t p, LVDFncBlkDef& b) {
  analogOperand(g, p, b.input);
  analogOperand(g, p + 6, b.threshold);
  g.put8(p + 12, b.outputEdge);
  return 13;
}

int32_t encodeSEL(ZudavProgImpl& g, int32_t p, SELFncBlkDef& b) {
  analogOperand(g, p, b.inputA);
  analogOperand(g, p + 6, b.inputB);
  g.put8(p + 12, g.lookupLink(b.selector));
  g.put8(p + 13, b.selectorOption);
  return 14;
}

// The sources come first and their constants follow the selector, so each input is split over two
// bytes, p and p + 4 for inputA.
int32_t encodeSELD(ZudavProgImpl& g, int32_t p, SELDFncBlkDef& b) {
  g.put8(p, sourceByte(g, b.inputA));
  g.put8(p + 1, sourceByte(g, b.inputB));
  g.put8(p + 2, g.lookupLink(b.selector));
  g.put8(p + 3, b.selectorOption);
  g.put8(p + 4, constByte(b.inputA));
  g.put8(p + 5, constByte(b.inputB));
  g.put8(p + 6, b.outputEdge);
  return 7;
}

int32_t encodeTBL(ZudavProgImpl& g, int32_t p, TBLFncBlkDef& b) {
  // Points past the thirtieth are left out, which holds the code to 2 + 8 * 30 = 242 bytes.
  const int32_t n = std::min(static_cast<int32_t>(b.points.points.size()), kMaxTablePoints);
  g.put8(p, g.lookupLink(b.input));
  g.put8(p + 1, n);
  for (int32_t i = 0; i < n; ++i) {
    g.putF32(p + 2 + 8 * i, b.points.points[static_cast<size_t>(i)].x);
    g.putF32(p + 6 + 8 * i, b.points.points[static_cast<size_t>(i)].y);
  }
  return 2 + 8 * n;
}

int32_t encodeCLK(ZudavProgImpl& g, int32_t p, CLKFncBlkDef& b) {
  int32_t m = 0;
  for (const ClockLine& line : b.lines) {
    if (line.isEmpty()) continue;
    // m counts just the lines written, so the 13-byte records stay contiguous when an empty line
    // is skipped.
    const int32_t q = p + 1 + 13 * m;
    int32_t days = line.days[6] != 0 ? 1 : 0;  // Sunday in bit 0
    for (int32_t d = 0; d < 6; ++d) {
      // days[0] goes to bit 1 and days[5] to bit 6, since bit 0 is taken by days[6].
      if (line.days[d] != 0) days |= 1 << (d + 1);
    }
    uint8_t slots[12] = {};
    for (int32_t s = 0; s < DaySlots::kSlots; ++s) {
      // Slot 37 sets bit 5 of byte 4. The 12 bytes have room for 96 slots, so DaySlots::kSlots
      // must not exceed that.
      if (line.slots.at(s) != 0) slots[s / 8] = static_cast<uint8_t>(slots[s / 8] | (1 << (s % 8)));
    }
    g.put8(q, days);
    g.putBytes(q + 1, slots, 12);
    ++m;
  }
  // The count lies ahead of the records but is known only after the loop.
  g.put8(p, m);
  return 1 + 13 * m;
}

int32_t encodeSYS(ZudavProgImpl& g, int32_t p, SYSFncBlkDef& b) {
  g.put8(p, b.item);
  return 1;
}

int32_t encodeRTC(ZudavProgImpl& g, int32_t p, RTCFncBlkDef& b) {
  g.put8(p, b.item);
  return 1;
}

int32_t encodePIR(ZudavProgImpl& g, int32_t p, PIRFncBlkDef& v) {
  g.putF32(p, toF32(v.movementThreshold));
  g.putF32(p + 4, toF32(v.nonMovementThreshold));
  return 8;
}

int32_t encodeDSP(ZudavProgImpl& g, int32_t p, DSPFncBlkDef& b) {
  g.put8(p, g.lookupLink(b.input));
  return 1;
}

int32_t encodeLabels(ZudavProgImpl& g, int32_t p, TXTFncBlkDef& b, bool ascii) {
  const auto& entries = b.labels.entries;
  const int32_t n = std::min(static_cast<int32_t>(entries.size()), kMaxLabels);
  analogOperand(g, p, b.input);
  g.put8(p + 6, n);
  if (n == 0) return 7;
  int32_t q = p + 7;
  // n labels need n - 1 thresholds, each halfway between neighbouring values: 1, 3 and 7 give 2
  // and 5. The order of the entries is taken as it stands.
  for (int32_t i = 0; i + 1 < n; ++i, q += 4) {
    const float a = entries[static_cast<size_t>(i)].value;
    const float c = entries[static_cast<size_t>(i) + 1].value;
    g.putF32(q, (a + c) / 2.0f);
  }
  // q moves by 8 for either label form, so three labels make 7 + 8 + 24 = 39 bytes.
  for (int32_t i = 0; i < n; ++i, q += 8) {
    uint8_t label[8] = {};
    if (ascii) asciiLabel(label, entries[static_cast<size_t>(i)].label);
    else segmentLabel(label, entries[static_cast<size_t>(i)].label);
    g.putBytes(q, label, ascii ? 8 : 3);
  }
  return q - p;
}
