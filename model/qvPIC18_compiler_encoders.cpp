// The code of each block type in the PIC18 image: the operand encodings of
// the 9-byte record image, 16-bit work offsets, the family's port tables
// and the block types only this family runs.
#include <algorithm>
#include <cstring>
#include <memory>
#include <set>
#include <tuple>
#include <vector>

#include "model/blk_clock.h"
#include "model/blk_io.h"
#include "model/blk_logic.h"
#include "model/blk_misc.h"
#include "model/blk_pidfx.h"
#include "model/blk_timing.h"
#include "model/blk_value.h"
#include "model/devicedef.h"
#include "model/fxcompiler.h"
#include "model/qvPIC18_compiler.h"
#include "model/qvprog_operands.h"
#include "model/qvprog_shared_encoders.h"
#include "qvtoolslib/textutil.h"

namespace {

using G = PIC18ProgImpl;

constexpr int32_t kMaxLabels = 30;
constexpr int32_t kUnsetMinutes = -2147483646;  // 0x80000002
constexpr int32_t kMinutesPerDay = 1440;

// Claims n bytes of work area and stores their 16-bit offset at p, so the field takes two bytes of
// code whatever n is.
void work16(G& g, int32_t p, int32_t n, FncBlkDef& b) { g.put16(p, g.claimWork16(n, b.getName())); }

// ---- f(x) code ----

// n, temporaries, from format 19 on a 16-bit work offset (2 bytes), then
// 16 bytes per instruction. A text that does not compile fails the build,
// except the blank text that stands for no expression where one is optional.
int32_t encodeFx(G& g, int32_t p, const char* text, FncBlkDef& b, bool optional) {
  FxPgDef def;
  std::unique_ptr<FxCompiler> compiler(newFxCompiler(text));
  const char* error = nullptr;
  const bool ok = compiler && compiler->Compile(def, &error);
  // Compile reports a blank text like any other that it cannot compile, so the optional case is
  // let through here and continues with the instructions def holds.
  if (!ok && !(optional && isBlankText(text))) {
    g.fail("Syntax error in block %s", b.getName());
    return 0;
  }
  const int32_t n = static_cast<int32_t>(def.instructions.size());
  // Both counts are stored in single bytes. They are checked before anything is written or
  // claimed.
  if (n > 0xFF) g.fail("More than 255 f(x) instructions in block %s", b.getName());
  const int32_t temps = tempsUsed(def);
  if (temps > 0xFF || def.tempCount > 0xFF) g.fail("More than 255 f(x) temporaries in block %s", b.getName());
  if (g.failed()) return 0;
  g.put8(p, n);
  g.put8(p + 1, temps);
  // Three instructions take 2 + 48 = 50 bytes in formats 17 and 18, and 4 + 48 = 52 from 19 on,
  // where the work offset comes before them.
  int32_t start = 2;
  if (g.format() >= 19) {
    work16(g, p + 2, 2, b);
    start = 4;
  }
  for (int32_t i = 0; i < n; ++i) {
    const FxInstr& in = *def.instructions[static_cast<size_t>(i)];
    // Each instruction is one operation byte and three 5-byte operands, at 1, 6 and 11.
    const int32_t q = p + start + 16 * i;
    g.put8(q, in.op);
    fxOperand(g, q + 1, def, in.dest);
    fxOperand(g, q + 6, def, in.src1);
    fxOperand(g, q + 11, def, in.src2);
  }
  // Tells the image how many temporaries this expression needs. build reserves 4 bytes for each,
  // behind the work bytes of all blocks.
  g.noteFxTemps(def.tempCount);
  return start + 16 * n;
}

// ---- physical I/O ----

int32_t inputPort(int32_t devType, int32_t channel) {
  if (channel >= 0) return pic18AiPortCode(devType, channel);
  if (channel == -1) return 3;
  // Other negative channels name the port directly, so -5 gives port 5. Negating in 64 bits avoids
  // overflow for the smallest 32-bit value.
  return low32(-static_cast<int64_t>(channel));
}

int32_t encodeAI(G& g, int32_t p, AIFncBlkDef& b) {
  int32_t type = b.inputType & 0xFF;
  // For input types 0 and 9, an f in either case anywhere in the units text sets bit 7 of the type
  // byte.
  if ((b.inputType == 0 || b.inputType == 9) &&
      (std::strchr(b.units.unitsText, 'f') != nullptr || std::strchr(b.units.unitsText, 'F') != nullptr)) {
    type |= 0x80;
  }
  g.put8(p, type);
  const int32_t port = inputPort(g.device()->getDevType(), b.channel);
  g.put8(p + 1, port);
  g.putF32(p + 2, toF32(b.inputLow));
  g.putF32(p + 6, toF32(b.inputHigh));
  // A constant filter is stored doubled in one byte, so 3 becomes 6; a filter read from another
  // block is stored as 2.
  const int32_t filter = b.filter.dynamic ? 2 : static_cast<int32_t>((2 * static_cast<int64_t>(intPart(b.filter.constant))) & 0xFF);
  g.put8(p + 10, filter);
  // An unfiltered input claims no work bytes and stores offset 0. The 19 claimed here is work
  // area; the 19 returned below is the length of the code, and the two are independent.
  if (filter != 0) work16(g, p + 11, 19, b);
  else g.put16(p + 11, 0);
  analogOperand(g, p + 13, b.filter);
  // The input table pairs the port with this block's index, which blocksDone() still equals during
  // encoding.
  g.addInput(port, g.blocksDone());
  return 19;
}

int32_t encodeAO(G& g, int32_t p, AOFncBlkDef& b) {
  g.put8(p, b.channel >= 0 ? pic18AoPortCode(g.device()->getDevType(), b.channel) : 0);
  g.put8(p + 1, g.lookup(b.input));
  g.putF32(p + 2, toF32(b.outputLow));
  g.putF32(p + 6, toF32(b.outputHigh));
  g.put8(p + 10, b.outputType);
  return 11;
}

int32_t encodeDI(G& g, int32_t p, DIFncBlkDef& b) {
  const int32_t type = g.device()->getDevType();
  const int32_t c = b.channel;
  int32_t port = 0;
  // Negative channels are direct port numbers. From 100 the channel counts from 100, and from 1000
  // it counts from 1000 with 20 added to the port. On a device of type 20, channels 3 and 103 both
  // give 11, while 1003 gives 31.
  if (c < 0) port = low32(-static_cast<int64_t>(c));
  else if (c < 100) port = pic18DiPortCode(type, c);
  else if (c < 1000) port = pic18DiPortCode(type, c - 100);
  else port = pic18DiPortCode(type, c - 1000) + 20;
  g.put8(p, port);
  work16(g, p + 1, 8, b);
  g.put8(p + 3, b.normallyOpen);
  g.addInput(port, g.blocksDone());
  return 4;
}

int32_t encodeDO(G& g, int32_t p, DOFncBlkDef& b) {
  const int32_t c = b.channel;
  // Negative channels run upward from port 6: -1 gives 6 and -2 gives 7.
  g.put8(p, c >= 0 ? pic18DoPortCode(g.device()->getDevType(), c) : low32(5 - static_cast<int64_t>(c)));
  g.put8(p + 1, g.lookup(b.input));
  return 2;
}

int32_t encodeCI(G& g, int32_t p, CIFncBlkDef& b) {
  if (b.channel >= 0) g.put8(p, pic18AiPortCode(g.device()->getDevType(), b.channel));
  g.putF32(p + 1, b.unitsPerPulse);
  g.put8(p + 5, g.lookup(b.reset));
  g.put8(p + 6, b.resetEdge);
  work16(g, p + 7, 3, b);
  // The port is read back from the image, so the input table holds the same byte as the code.
  g.addInput(g.at(p), g.blocksDone());
  return 9;
}

int32_t encodeFI(G& g, int32_t p, FIFncBlkDef& b) {
  if (b.channel >= 0) g.put8(p, pic18AiPortCode(g.device()->getDevType(), b.channel));
  g.putF32(p + 1, b.unitsPerHz);
  return 5;
}

int32_t encodeLCDADMIN(G& g, int32_t p, LCDADMINFncBlkDef& b) {
  analogOperand(g, p, b.unlock);
  return 6;
}

// ---- values and expressions ----

template <class T>
int32_t encodeExpr(G& g, int32_t p, T& b) { return encodeFx(g, p, b.expression, b, false); }

// A fixed 59 bytes, with analog operands of 6 bytes each. The two switch inputs are split: enable
// has its source at 39 and its constant at 41, action has its constant at 30 and its source at 58.
// Both halves must be kept in step.
int32_t encodePID(G& g, int32_t p, PIDFncBlkDef& b) {
  analogOperand(g, p, b.pv);
  analogOperand(g, p + 6, b.setPoint);
  analogOperand(g, p + 12, b.proportional);
  analogOperand(g, p + 18, b.integral);
  analogOperand(g, p + 24, b.deadbandIncreasing);
  g.put8(p + 30, constByte(b.action));
  work16(g, p + 31, 17, b);
  analogOperand(g, p + 33, b.rampRate);
  g.put8(p + 39, sourceByte(g, b.enable));
  g.put8(p + 40, b.rampOption != 0 ? 1 : 0);
  g.put8(p + 41, constByte(b.enable));
  // The image holds seconds: a ramp time of 1.5 in minutes is stored as 90.
  g.putF32(p + 42, b.rampTime * (b.rampTimeInMinutes ? 60.0f : 1.0f));
  analogOperand(g, p + 46, b.derivative);
  analogOperand(g, p + 52, b.deadbandDecreasing);
  g.put8(p + 58, sourceByte(g, b.action));
  return 59;
}

int32_t encodePWM(G& g, int32_t p, PWMFncBlkDef& b) {
  analogOperand(g, p, b.input);
  timedOperand(g, p + 6, b.cycleTime, b.cycleTimeUnit);
  work16(g, p + 12, 9, b);
  g.put8(p + 14, b.outputEdge);
  // The expression follows the first 8 characters of the input's name field.
  char text[kBlockNameSize - 8 + 1] = {};
  // The zeroed buffer has one byte more than can be copied, so the text ends in NUL even when the
  // name field is full.
  for (int32_t j = 8; j < kBlockNameSize && b.input.source[j] != '\0'; ++j) text[j - 8] = b.input.source[j];
  // The expression may be blank here, and its count bytes are written all the same. From format 19
  // on it also claims its own 2 work bytes on top of the 9 above.
  return 15 + encodeFx(g, p + 15, text, b, true);
}

// ---- logic, selection, level and test ----

int32_t encodeTST(G& g, int32_t p, TSTFncBlkDef& b) {
  analogOperand(g, p, b.input);
  analogOperand(g, p + 6, b.setPoint);
  analogOperand(g, p + 12, b.deadbandOn);
  timedOperand(g, p + 18, b.hysteresis, b.hysteresisUnit);
  g.put8(p + 24, constByte(b.action));
  work16(g, p + 25, 4, b);
  g.put8(p + 27, b.outputEdge);
  analogOperand(g, p + 28, b.deadbandOff);
  g.put8(p + 34, sourceByte(g, b.action));
  return 35;
}

// ---- timing and counting ----

int32_t encodePUL(G& g, int32_t p, PULFncBlkDef& b) {
  g.put8(p, sourceByte(g, b.input));
  timedOperand(g, p + 1, b.pulseWidth, b.pulseWidthUnit);
  g.put8(p + 7, b.slope);
  g.put8(p + 8, b.shape);
  work16(g, p + 9, 5, b);
  g.put8(p + 11, constByte(b.input));
  return 12;
}

// The input is split in two: the source block at 0 and the constant at 15, behind both delays and
// the work offset.
int32_t encodeDLY(G& g, int32_t p, DLYFncBlkDef& b) {
  g.put8(p, sourceByte(g, b.input));
  timedOperand(g, p + 1, b.onDelay, b.onDelayUnit);
  timedOperand(g, p + 7, b.offDelay, b.offDelayUnit);
  work16(g, p + 13, 4, b);
  g.put8(p + 15, constByte(b.input));
  g.put8(p + 16, b.outputEdge);
  return 17;
}

int32_t encodeCTR(G& g, int32_t p, CTRFncBlkDef& b) {
  g.put8(p, g.lookup(b.countInput));
  g.put8(p + 1, b.countEdge);
  g.put8(p + 2, g.lookup(b.resetInput));
  g.put8(p + 3, b.resetEdge);
  work16(g, p + 4, 2, b);
  return 6;
}

// The counter's layout over the weather block's own fields.
int32_t encodeWV(G& g, int32_t p, WVFncBlkDef& b) {
  // The item number is really a short block name, lowest byte first: 0x00314941 reads as "AI1".
  // The added zero ends it when all four bytes are used.
  const uint32_t item = static_cast<uint32_t>(b.item);
  const char itemText[5] = {static_cast<char>(item & 0xFF), static_cast<char>((item >> 8) & 0xFF),
                            static_cast<char>((item >> 16) & 0xFF), static_cast<char>(item >> 24), 0};
  g.put8(p, g.lookup(itemText, 4));
  g.put8(p + 1, b.location[12]);
  // The length keeps the lookup inside the location field. As in encodeCTR, bytes 0 to 3 are count
  // input, count edge, reset input and reset edge.
  g.put8(p + 2, g.lookup(b.location + 16, kLocationSize - 16));
  g.put8(p + 3, b.location[32]);
  work16(g, p + 4, 2, b);
  return 6;
}

// ---- tables, clock, schedule, snapshot, text ----

int32_t scheduleMinutes(int32_t v) {
  // The unset marker is itself negative, so it must be tested before the clamp or an unset time
  // would become midnight. Other values are held to 0 to 1440, so 1500 becomes 1440.
  if (v == kUnsetMinutes) return 0xFFFF;
  if (v < 0) return 0;
  return v > kMinutesPerDay ? kMinutesPerDay : v;
}

int32_t encodeSCH(G& g, int32_t p, SCHFncBlkDef& b) {
  // Seven start times fill bytes 0 to 13 and seven end times 14 to 27. For d = 2 they lie at 4 and
  // 18.
  for (int32_t d = 0; d < 7; ++d) {
    g.put16(p + 2 * d, scheduleMinutes(b.startMinutes[d]));
    g.put16(p + 14 + 2 * d, scheduleMinutes(b.endMinutes[d]));
  }
  return 28;
}

int32_t encodeSNP(G& g, int32_t p, SNPFncBlkDef& b) {
  const int32_t names = b.points.isSet() ? b.points->Count() : 0;
  if (names > 0xFF) {
    g.fail("More than 255 snapshot points in block %s", b.getName());
    return 0;
  }
  g.put8(p, g.lookup(b.trigger));
  g.put8(p + 1, b.triggerSlope);
  g.put16(p + 2, b.maxRecords);
  // Each record takes 2 bytes per point plus 6 more: 100 records of 5 points need 100 * 8 * 2 =
  // 1600 bytes. The product is formed in 64 bits so that large settings do not overflow before
  // claimSnapshot sees them.
  const int64_t bytes = static_cast<int64_t>(b.maxRecords) * (names + 3) * 2;
  g.put16(p + 4, g.claimSnapshot(bytes, b.getName()));
  work16(g, p + 6, 1, b);
  g.put8(p + 8, names);
  for (int32_t i = 0; i < names; ++i) g.put8(p + 9 + i, g.lookup(b.points->Get(i)));
  return 9 + names;
}

// Labels are always 8 ASCII characters in this family.
int32_t encodeTXT(G& g, int32_t p, TXTFncBlkDef& b) {
  const auto& entries = b.labels.entries;
  // Entries after the thirtieth are left out without failing the build.
  const int32_t n = std::min(static_cast<int32_t>(entries.size()), kMaxLabels);
  analogOperand(g, p, b.input);
  g.put8(p + 6, n);
  if (n == 0) return 7;
  int32_t q = p + 7;
  // Between neighbouring labels lies the midpoint of their values, so n labels give n - 1
  // thresholds: values 0, 1 and 3 give 0.5 and 2. With the labels behind them, three entries take
  // 7 + 8 + 24 = 39 bytes.
  for (int32_t i = 0; i + 1 < n; ++i, q += 4) {
    const float a = entries[static_cast<size_t>(i)].value;
    const float c = entries[static_cast<size_t>(i) + 1].value;
    g.putF32(q, (a + c) / 2.0f);
  }
  for (int32_t i = 0; i < n; ++i, q += 8) {
    uint8_t label[8] = {};
    asciiLabel(label, entries[static_cast<size_t>(i)].label);
    g.putBytes(q, label, 8);
  }
  return q - p;
}

// ---- remote reads and writes, and the scan block ----

// The 16-bit fold of a block's stamp.
int32_t stampFold(uint32_t stamp) { return static_cast<int32_t>(((stamp & 0xFFFF) + (stamp >> 16)) & 0xFFFF); }

void sourceRef(G& g, int32_t p, RVFncBlkDef& b) {
  const RemotePoint& s = b.source;
  if (s.kind != 0) {
    // Without a function of its own, the point gets 2 for a digital block and 3 for an analog one.
    // Registers are stored one lower, so 1 becomes 0.
    g.put8(p, s.function != 0 ? s.function : (b.isDigital() ? 2 : 3));
    g.put8(p + 1, s.deviceAddress);
    g.put16(p + 2, low32(static_cast<int64_t>(s.reg) - 1));
    return;
  }
  // The empty reference is written first, so each early return below leaves a complete one with
  // kind 0.
  g.put8(p, 0);
  g.put8(p + 1, s.deviceAddress);
  g.put16(p + 2, 0);
  // Images made by imageOf stop here. This ends the chain of devices that refer to each other.
  if (g.omitRemoteTables()) return;
  DeviceDef* own = g.device()->getInternalDevice();
  const bool isOwn = own != nullptr && own->getAddress() == s.deviceAddress;
  DeviceDef* from = isOwn ? own : g.device()->getSiblingByAddress(s.deviceAddress);
  if (from == nullptr) return;
  const int32_t k = g.remoteBlock(from, s.block, b.getName());
  if (g.failed()) return;
  if (isOwn) {
    CountedPtr<FncBlkDef> source = k >= 0 ? from->getBlockAt(k) : CountedPtr<FncBlkDef>();
    if (source.isEmpty()) return;
    // A block of the internal device is identified by the fold of its stamp, not by its place in
    // an image, so no second image is built for it.
    g.put8(p, 6);
    g.put16(p + 2, stampFold(source->stamp));
    return;
  }
  uint8_t ref[3];
  g.remoteDataRef(from, k, ref);
  g.put8(p, ref[0]);
  // This replaces the 16-bit zero from above with two separate bytes, the offset and then the
  // mask.
  g.put8(p + 2, ref[1]);
  g.put8(p + 3, ref[2]);
}

int32_t encodeRV(G& g, int32_t p, RVFncBlkDef& b) {
  sourceRef(g, p, b);
  timedOperand(g, p + 5, b.timeout, b.timeoutUnit);
  analogOperand(g, p + 11, b.defaultValue);
  work16(g, p + 17, 7, b);
  return 19;
}

int32_t encodeWRV(G& g, int32_t p, WRVFncBlkDef& b) {
  analogOperand(g, p, b.input);
  analogOperand(g, p + 6, b.scanOn);
  analogOperand(g, p + 12, b.threshold);
  timedOperand(g, p + 18, b.rate, b.rateUnit);
  const RemotePoint& t = b.target;
  g.put8(p + 25, t.deviceAddress);
  if (t.kind != 0) {
    // A register target gets 2 for a digital write and 1 for an analog one; 0 marks a block in
    // another device.
    g.put8(p + 24, b.blockType() == BT_WDV ? 2 : 1);
    g.put16(p + 26, low32(static_cast<int64_t>(t.reg) - 1));
  } else {
    g.put8(p + 24, 0);
    // Stays at this value when remote tables are left out, or the device or its block is not
    // found; none of these fails the build here. Address 0 means the internal device.
    int32_t index = kNoBlock;
    if (!g.omitRemoteTables()) {
      DeviceDef* to =
          t.deviceAddress == 0 ? g.device()->getInternalDevice() : g.device()->getSiblingByAddress(t.deviceAddress);
      const int32_t k = to != nullptr ? to->findBlock(t.block) : -1;
      if (k >= 0) index = k;
    }
    g.put16(p + 26, index);
  }
  work16(g, p + 28, 8, b);
  return 30;
}

// One line of the scan list, stored as 4 bytes: address, second, and reg in 16 bits.
struct ScanEntry {
  int32_t address;
  int32_t second;
  int32_t reg;
};

// The devices the comm reads blocks from, then the Modbus points it reads.
void scanEntries(G& g, std::vector<ScanEntry>& out, const char* scanName) {
  if (g.omitRemoteTables()) return;
  // The set drops repeated references and sorts the rest by address, so the list does not depend
  // on the order of the sources. All three reference bytes take part in the comparison, though
  // only the first is passed on.
  std::set<std::tuple<int32_t, int32_t, int32_t, int32_t>> keys;
  for (const DeviceBlockRef& r : g.remoteSources()) {
    if (r.address == 0 || isBlankText(r.blockName)) continue;
    DeviceDef* from = g.device()->getSiblingByAddress(r.address);
    if (from == nullptr) continue;
    const int32_t k = g.remoteBlock(from, r.blockName, scanName);
    if (g.failed()) return;
    uint8_t ref[3] = {};
    g.remoteDataRef(from, k, ref);
    keys.insert({r.address, ref[0], ref[1], ref[2]});
  }
  for (const auto& k : keys) out.push_back({std::get<0>(k), std::get<1>(k), 0});
  // Modbus points follow in the order of their list, without removing repeats. Those with address
  // or function 0 are skipped.
  for (const MBSourceRec& m : g.modbusSources()) {
    if (m.address == 0 || m.function == 0) continue;
    out.push_back({m.address, m.function, low32(static_cast<int64_t>(m.reg) - 1)});
  }
}

int32_t encodeSCAN(G& g, int32_t p, SCANFncBlkDef& b) {
  std::vector<ScanEntry> entries;
  scanEntries(g, entries, b.getName());
  if (g.failed()) return 0;
  const int32_t e = static_cast<int32_t>(entries.size());
  // The number of entries goes into one byte, so the list is gathered and checked before any code
  // is written. Three entries make 21 + 12 = 33 bytes.
  if (e > 0xFF) {
    g.fail("More than 255 scan entries in block %s", b.getName());
    return 0;
  }
  analogOperand(g, p, b.input);
  analogOperand(g, p + 6, b.scanRate);
  analogOperand(g, p + 12, b.scanPause);
  g.put8(p + 18, e);
  work16(g, p + 19, 7, b);
  for (int32_t i = 0; i < e; ++i) {
    const ScanEntry& s = entries[static_cast<size_t>(i)];
    g.put8(p + 21 + 4 * i, s.address);
    g.put8(p + 22 + 4 * i, s.second);
    g.put16(p + 23 + 4 * i, s.reg);
  }
  return 21 + 4 * e;
}

// ---- the rest ----

int32_t encodeByType(G& g, int32_t p, FncBlkDef* b) {
  // Each encoder returns the length of its code, which encodeBlock adds to the position. A type
  // that returns 0 still has its table record, whose code offset is then also that of the next
  // block.
  switch (b->blockType()) {
    case BT_AI: return with(g, p, b, encodeAI);
    case BT_AO: return with(g, p, b, encodeAO);
    case BT_DI: return with(g, p, b, encodeDI);
    case BT_DO: return with(g, p, b, encodeDO);
    case BT_CI: return with(g, p, b, encodeCI);
    case BT_FI: return with(g, p, b, encodeFI);
    case BT_AV: return with(g, p, b, encodeAV);
    case BT_DV: return with(g, p, b, encodeDV);
    case BT_FX: return with(g, p, b, encodeExpr<FXFncBlkDef>);
    case BT_FXD: return with(g, p, b, encodeExpr<FXDFncBlkDef>);
    case BT_PID: return with(g, p, b, encodePID);
    case BT_PWM: return with(g, p, b, encodePWM);
    case BT_LVD: return with(g, p, b, encodeLVD);
    case BT_PUL: return with(g, p, b, encodePUL);
    case BT_CTR: return with(g, p, b, encodeCTR);
    case BT_WV: return with(g, p, b, encodeWV);
    case BT_SYS: return with(g, p, b, encodeSYS);
    case BT_RTC: return with(g, p, b, encodeRTC);
    case BT_RAV:
    case BT_RDV: return with(g, p, b, encodeRV);
    case BT_WAV:
    case BT_WDV: return with(g, p, b, encodeWRV);
    case BT_PIR: return with(g, p, b, encodePIR);
    case BT_SEL: return with(g, p, b, encodeSEL);
    case BT_SELD: return with(g, p, b, encodeSELD);
    case BT_TST: return with(g, p, b, encodeTST);
    case BT_AND: return with(g, p, b, encodeLogic<ANDFncBlkDef>);
    case BT_OR: return with(g, p, b, encodeLogic<ORFncBlkDef>);
    case BT_DLY: return with(g, p, b, encodeDLY);
    case BT_TBL: return with(g, p, b, encodeTBL);
    case BT_DSP: return with(g, p, b, encodeDSP);
    case BT_CLK: return with(g, p, b, encodeCLK);
    case BT_SCH: return with(g, p, b, encodeSCH);
    case BT_SNP: return with(g, p, b, encodeSNP);
    case BT_TXT: return with(g, p, b, encodeTXT);
    case BT_SCAN: return with(g, p, b, encodeSCAN);
    case BT_LCDADMIN: return with(g, p, b, encodeLCDADMIN);
    default: return 0;  // WFV, EM, LCDBRIGHTNESS and unknown types carry no code
  }
}

}  // namespace

int32_t PIC18ProgImpl::encodeBlock(int32_t pos, FncBlkDef* block) {
  // Without a block nothing is written and the position stays where it is.
  if (block == nullptr) return pos;
  return pos + encodeByType(*this, pos, block);
}
