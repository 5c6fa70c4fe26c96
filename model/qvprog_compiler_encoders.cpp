// The code of each block type in the code area, with the operand encodings
// the types share.
#include <algorithm>
#include <cstring>
#include <memory>
#include <set>
#include <tuple>

#include "model/blk_clock.h"
#include "model/blk_io.h"
#include "model/blk_logic.h"
#include "model/blk_misc.h"
#include "model/blk_pidfx.h"
#include "model/blk_timing.h"
#include "model/blk_value.h"
#include "model/devicedef.h"
#include "model/fxcompiler.h"
#include "model/qvprog_compiler.h"
#include "model/qvprog_operands.h"
#include "model/qvprog_shared_encoders.h"
#include "qvtoolslib/textutil.h"

namespace {

using G = ZudavProgImpl_3;

// Further labels of a text block are left out without failing the build.
constexpr int32_t kMaxLabels = 30;

// ---- f(x) code ----

// Compiles text and writes n, temporaries and 16 bytes per instruction. A
// text that does not compile fails the build, except the blank text that
// stands for no expression where one is optional.
int32_t encodeFx(G& g, int32_t p, const char* text, const char* blockName, bool optional) {
  FxPgDef def;
  std::unique_ptr<FxCompiler> compiler(newFxCompiler(text));
  const char* error = nullptr;
  const bool ok = compiler && compiler->Compile(def, &error);
  if (!ok && !(optional && isBlankText(text))) {
    g.fail("Syntax error in block %s", blockName);
    return 0;
  }
  const int32_t n = static_cast<int32_t>(def.instructions.size());
  if (n > 0xFF) g.fail("More than 255 f(x) instructions in block %s", blockName);
  // The image byte takes the tempsUsed figure, while noteFxTemps below reserves work space by
  // def.tempCount; each must fit a byte.
  const int32_t temps = tempsUsed(def);
  if (temps > 0xFF || def.tempCount > 0xFF) g.fail("More than 255 f(x) temporaries in block %s", blockName);
  // The checks above only record a failure, so this test keeps a count that was cut to a byte from
  // being written. The length 0 does no harm, as writeBlocks stops after a failure.
  if (g.failed()) return 0;
  g.put8(p, n);
  g.put8(p + 1, temps);
  for (int32_t i = 0; i < n; ++i) {
    const FxInstr& in = *def.instructions[static_cast<size_t>(i)];
    // One opcode byte and three 5-byte operands make 16 bytes. The first instruction follows the
    // two count bytes, the second starts at p + 18, and three instructions return a length of 50.
    const int32_t q = p + 2 + 16 * i;
    g.put8(q, in.op);
    fxOperand(g, q + 1, def, in.dest);
    fxOperand(g, q + 6, def, in.src1);
    fxOperand(g, q + 11, def, in.src2);
  }
  g.noteFxTemps(def.tempCount);
  return 2 + 16 * n;
}

// ---- physical I/O ----

int32_t encodeAI(G& g, int32_t p, AIFncBlkDef& b) {
  int32_t type = b.inputType & 0xFF;
  // Only input types 0 and 9 carry the unit flag: type 9 with an F in its units is stored as 0x89.
  if ((b.inputType == 0 || b.inputType == 9) &&
      (std::strchr(b.units.unitsText, 'f') != nullptr || std::strchr(b.units.unitsText, 'F') != nullptr)) {
    type |= 0x80;
  }
  g.put8(p, type);
  // Channels from 0 up go through the device's port table, -1 is port 3, and lower numbers are the
  // port itself negated, so -7 means port 7. The negation runs in 64 bits because the smallest
  // 32-bit number has no positive counterpart.
  int32_t port = 0;
  if (b.channel >= 0) port = aiPortCode(g.device()->getDevType(), b.channel);
  else if (b.channel == -1) port = 3;
  else port = low32(-static_cast<int64_t>(b.channel));
  g.put8(p + 1, port);
  g.putF32(p + 2, toF32(b.inputLow));
  g.putF32(p + 6, toF32(b.inputHigh));
  // Only the low six bits are kept. With a filter of 0 no work bytes are claimed and byte 11 stays
  // zero from the cleared buffer.
  const int32_t filter = intPart(b.filter.constant) & 63;
  g.put8(p + 10, filter);
  if (filter != 0) g.put8(p + 11, g.claimWork(10, b.getName()));
  // blocksDone() is this block's own index here, because writeBlocks counts the block only after
  // its encoder returns.
  g.addInput(port, g.blocksDone());
  return 12;
}

int32_t encodeAO(G& g, int32_t p, AOFncBlkDef& b) {
  g.put8(p, b.channel >= 0 ? aoPortCode(g.device()->getDevType(), b.channel) : 0);
  g.put8(p + 1, g.lookup(b.input));
  g.putF32(p + 2, toF32(b.outputLow));
  g.putF32(p + 6, toF32(b.outputHigh));
  g.put8(p + 10, b.outputType);
  return 11;
}

int32_t encodeDI(G& g, int32_t p, DIFncBlkDef& b) {
  const int32_t type = g.device()->getDevType();
  const int32_t c = b.channel;
  // Channels 0 to 99 are looked up directly, 100 to 999 after subtracting 100, and from 1000 on
  // after subtracting 1000 with 20 added to the port. So 3 and 103 give the same port and 1003
  // gives that port plus 20. A negative channel is the port negated.
  int32_t port = 0;
  if (c < 0) port = low32(-static_cast<int64_t>(c));
  else if (c < 100) port = diPortCode(type, c);
  else if (c < 1000) port = diPortCode(type, c - 100);
  else port = diPortCode(type, c - 1000) + 20;
  g.put8(p, port);
  g.put8(p + 1, g.claimWork(8, b.getName()));
  g.put8(p + 2, b.normallyOpen);
  g.addInput(port, g.blocksDone());
  return 3;
}

int32_t encodeDO(G& g, int32_t p, DOFncBlkDef& b) {
  const int32_t c = b.channel;
  // Negative channels continue above port 5: -1 gives 6 and -3 gives 8.
  g.put8(p, c >= 0 ? doPortCode(g.device()->getDevType(), c) : low32(5 - static_cast<int64_t>(c)));
  g.put8(p + 1, g.lookup(b.input));
  return 2;
}

// ---- values and expressions ----

int32_t encodePID(G& g, int32_t p, PIDFncBlkDef& b) {
  // An analog operand takes 6 bytes, which sets the spacing of the offsets in this and the
  // following encoders.
  analogOperand(g, p, b.pv);
  analogOperand(g, p + 6, b.setPoint);
  analogOperand(g, p + 12, b.proportional);
  analogOperand(g, p + 18, b.integral);
  analogOperand(g, p + 24, b.deadbandIncreasing);
  // Action and enable are each split into a source byte and a constant byte that do not lie
  // together: action at 57 and 30, enable at 38 and 40. Both halves have to be written.
  g.put8(p + 30, constByte(b.action));
  g.put8(p + 31, g.claimWork(17, b.getName()));
  analogOperand(g, p + 32, b.rampRate);
  g.put8(p + 38, sourceByte(g, b.enable));
  g.put8(p + 39, b.rampOption != 0 ? 1 : 0);
  g.put8(p + 40, constByte(b.enable));
  // Stored in seconds, so 5 minutes become 300.
  g.putF32(p + 41, b.rampTime * (b.rampTimeInMinutes ? 60.0f : 1.0f));
  analogOperand(g, p + 45, b.derivative);
  analogOperand(g, p + 51, b.deadbandDecreasing);
  g.put8(p + 57, sourceByte(g, b.action));
  return 58;
}

int32_t encodePWM(G& g, int32_t p, PWMFncBlkDef& b) {
  analogOperand(g, p, b.input);
  timedOperand(g, p + 6, b.cycleTime, b.cycleTimeUnit);
  g.put8(p + 12, g.claimWork(9, b.getName()));
  g.put8(p + 13, b.outputEdge);
  // The expression follows the first 8 characters of the input's name field.
  char text[kBlockNameSize - 8 + 1] = {};
  // The buffer has one byte more than the longest possible remainder, so the copied text stays
  // terminated even when the name field is full.
  for (int32_t j = 8; j < kBlockNameSize && b.input.source[j] != '\0'; ++j) text[j - 8] = b.input.source[j];
  // The expression is optional here: a blank text does not fail the build, and the two count bytes
  // are still written.
  return 14 + encodeFx(g, p + 14, text, b.getName(), true);
}

// ---- logic, selection, level and test ----

int32_t encodeTST(G& g, int32_t p, TSTFncBlkDef& b) {
  // Two deadbands are stored apart, on at 12 and off at 27, and the action is split into its
  // constant at 24 and its source at 33.
  analogOperand(g, p, b.input);
  analogOperand(g, p + 6, b.setPoint);
  analogOperand(g, p + 12, b.deadbandOn);
  timedOperand(g, p + 18, b.hysteresis, b.hysteresisUnit);
  g.put8(p + 24, constByte(b.action));
  g.put8(p + 25, g.claimWork(4, b.getName()));
  g.put8(p + 26, b.outputEdge);
  analogOperand(g, p + 27, b.deadbandOff);
  g.put8(p + 33, sourceByte(g, b.action));
  return 34;
}

// ---- timing and counting ----

int32_t encodePUL(G& g, int32_t p, PULFncBlkDef& b) {
  g.put8(p, sourceByte(g, b.input));
  // A timed operand is as wide as an analog one, 6 bytes, so the next field starts at 7.
  timedOperand(g, p + 1, b.pulseWidth, b.pulseWidthUnit);
  g.put8(p + 7, b.slope);
  g.put8(p + 8, b.shape);
  g.put8(p + 9, g.claimWork(5, b.getName()));
  g.put8(p + 10, constByte(b.input));
  return 11;
}

int32_t encodeDLY(G& g, int32_t p, DLYFncBlkDef& b) {
  g.put8(p, sourceByte(g, b.input));
  timedOperand(g, p + 1, b.onDelay, b.onDelayUnit);
  timedOperand(g, p + 7, b.offDelay, b.offDelayUnit);
  g.put8(p + 13, g.claimWork(4, b.getName()));
  g.put8(p + 14, constByte(b.input));
  g.put8(p + 15, b.outputEdge);
  return 16;
}

int32_t encodeCTR(G& g, int32_t p, CTRFncBlkDef& b) {
  // A blank or unknown name is stored as 0xFF, so an unconnected input does not fail the build.
  g.put8(p, g.lookup(b.countInput));
  g.put8(p + 1, b.countEdge);
  g.put8(p + 2, g.lookup(b.resetInput));
  g.put8(p + 3, b.resetEdge);
  g.put8(p + 4, g.claimWork(2, b.getName()));
  return 5;
}

// The counter's layout over the weather block's own fields.
int32_t encodeWV(G& g, int32_t p, WVFncBlkDef& b) {
  // The four bytes of item are taken as characters, lowest byte first, to form a block name:
  // 0x31574F54 reads as "TOW1". The fifth byte terminates it.
  const uint32_t item = static_cast<uint32_t>(b.item);
  const char itemText[5] = {static_cast<char>(item & 0xFF), static_cast<char>((item >> 8) & 0xFF),
                            static_cast<char>((item >> 16) & 0xFF), static_cast<char>(item >> 24), 0};
  g.put8(p, g.lookup(itemText, 4));
  g.put8(p + 1, b.location[12]);
  // The length limit keeps lookup inside the location field even when no zero byte ends the text.
  g.put8(p + 2, g.lookup(b.location + 16, kLocationSize - 16));
  g.put8(p + 3, b.location[32]);
  g.put8(p + 4, g.claimWork(2, b.getName()));
  return 5;
}

// ---- tables, clock, snapshot, text ----

int32_t encodeSNP(G& g, int32_t p, SNPFncBlkDef& b) {
  const int32_t names = b.points.isSet() ? b.points->Count() : 0;
  if (names > 0xFF) {
    g.fail("More than 255 snapshot points in block %s", b.getName());
    return 0;
  }
  g.put8(p, g.lookup(b.trigger));
  g.put8(p + 1, b.triggerSlope);
  g.put16(p + 2, b.maxRecords);
  // A record takes two bytes for each point and for three further words: 100 records of 5 points
  // need 100 * 8 * 2 = 1600 bytes. The product is formed in 64 bits so that claimSnapshot can
  // refuse a size that would have wrapped.
  const int64_t bytes = static_cast<int64_t>(b.maxRecords) * (names + 3) * 2;
  g.put16(p + 4, g.claimSnapshot(bytes, b.getName()));
  g.put8(p + 6, g.claimWork(1, b.getName()));
  g.put8(p + 7, names);
  // A point whose block is not found keeps its place as 0xFF, so the list length still matches the
  // count in byte 7.
  for (int32_t i = 0; i < names; ++i) g.put8(p + 8 + i, g.lookup(b.points->Get(i)));
  return 8 + names;
}

int32_t encodeTXT(G& g, int32_t p, TXTFncBlkDef& b) {
  const auto& entries = b.labels.entries;
  const int32_t n = std::min(static_cast<int32_t>(entries.size()), kMaxLabels);
  analogOperand(g, p, b.input);
  g.put8(p + 6, n);
  if (n == 0) return 7;
  int32_t q = p + 7;
  // Between n labels lie n - 1 switching points, each halfway between neighbouring values in list
  // order: 0, 10 and 20 give 5 and 15. A single label has none.
  for (int32_t i = 0; i + 1 < n; ++i, q += 4) {
    const float a = entries[static_cast<size_t>(i)].value;
    const float c = entries[static_cast<size_t>(i) + 1].value;
    g.putF32(q, (a + c) / 2.0f);
  }
  const bool ascii = hasAsciiDisplay(g.device()->getDevType());
  // A label takes 8 bytes on every display type; a segment display fills 3 and the others stay
  // zero. Three labels thus give 7 + 8 + 24 = 39 bytes of code.
  for (int32_t i = 0; i < n; ++i, q += 8) {
    uint8_t label[8] = {};
    if (ascii) asciiLabel(label, entries[static_cast<size_t>(i)].label);
    else segmentLabel(label, entries[static_cast<size_t>(i)].label);
    g.putBytes(q, label, ascii ? 8 : 3);
  }
  return q - p;
}

}  // namespace

// ---- remote reads and the scan block ----

namespace {

// The device a block point names: the controller's own device at address 0,
// else the device of the comm at that address.
DeviceDef* pointDevice(G& g, int32_t address) {
  return address == 0 ? g.device()->getInternalDevice() : g.device()->getSiblingByAddress(address);
}

// Fills the 5 bytes ahead of the timeout in encodeRV. Above format 13 the kind or function comes
// first, then the address, and the fifth byte stays zero; older formats start with the address and
// use all five.
void sourceRef(G& g, int32_t p, RVFncBlkDef& b) {
  const RemotePoint& s = b.source;
  // Without a function of its own the source gets 2 for a digital block and 3 for an analog one.
  const int32_t function = s.function != 0 ? s.function : (b.isDigital() ? 2 : 3);
  const bool wide = g.format() > 13;
  if (s.kind != 0) {
    if (wide) {
      g.put8(p, function);
      g.put8(p + 1, s.deviceAddress);
      // This layout counts registers from 0 and the older one below from 1, so register 100 is
      // stored as 99 here and as 100 there.
      g.put16(p + 2, low32(static_cast<int64_t>(s.reg) - 1));
    } else {
      g.put8(p, s.deviceAddress);
      g.put16(p + 1, s.reg);
      g.put8(p + 3, 0);
      g.put8(p + 4, function);
    }
    return;
  }
  if (wide) {
    // Written first as the empty reference, which remains when remote tables are omitted or no
    // device has the address.
    g.put8(p, 0);
    g.put8(p + 1, s.deviceAddress);
    g.put16(p + 2, 0);
    if (g.omitRemoteTables()) return;
    DeviceDef* from = pointDevice(g, s.deviceAddress);
    if (from == nullptr) return;
    const int32_t k = g.remoteBlock(from, s.block, b.getName());
    if (g.failed()) return;
    // Address 0 is the controller's own device. It is read by block index under kind 6, so no
    // image of that device has to be built.
    if (s.deviceAddress == 0) {
      g.put8(p, 6);
      g.put16(p + 2, k);
      return;
    }
    uint8_t ref[3];
    // For a sibling device the block index is turned into the data position of the value, which
    // requires building that device's image once.
    g.remoteDataRef(from, k, ref);
    g.put8(p, ref[0]);
    g.put8(p + 2, ref[1]);
    g.put8(p + 3, ref[2]);
    return;
  }
  g.put8(p, s.deviceAddress);
  g.put16(p + 1, 0);
  g.put8(p + 3, 0);
  // 0xFF means no block and stays in place if one of the returns below is taken.
  g.put8(p + 4, kNoBlock);
  if (g.omitRemoteTables()) return;
  DeviceDef* own = g.device()->getInternalDevice();
  // Older formats name the own device by its real address, so it is recognised by comparison. The
  // address byte is then replaced by 0 and the block index is stored directly.
  const bool isOwn = own != nullptr && own->getAddress() == s.deviceAddress;
  DeviceDef* from = isOwn ? own : g.device()->getSiblingByAddress(s.deviceAddress);
  if (from == nullptr) return;
  const int32_t k = g.remoteBlock(from, s.block, b.getName());
  if (g.failed()) return;
  if (isOwn) {
    g.put8(p, 0);
    g.put8(p + 4, k);
    return;
  }
  int32_t c = 0;
  int32_t a = 0;
  bool digital = false;
  // A sibling's value is given by data index and area offset instead of the block index; the
  // digital flag is not stored.
  g.remotePoint(from, k, c, a, digital);
  g.put8(p + 4, c);
  g.put8(p + 3, a);
}

int32_t encodeRV(G& g, int32_t p, RVFncBlkDef& b) {
  sourceRef(g, p, b);
  timedOperand(g, p + 5, b.timeout, b.timeoutUnit);
  analogOperand(g, p + 11, b.defaultValue);
  g.put8(p + 17, g.claimWork(7, b.getName()));
  return 18;
}

// For a block read, second is the kind from remoteDataRef and reg is 0; for a Modbus point, second
// is the function and reg counts from 0.
struct ScanEntry {
  int32_t address;
  int32_t second;
  int32_t reg;
};

// The devices the comm reads blocks from, then the Modbus points it reads.
void scanEntries(G& g, std::vector<ScanEntry>& out, const char* scanName) {
  if (g.omitRemoteTables()) return;
  // The set merges equal references and sorts them by address. In format 14 two blocks reading the
  // same remote point share one entry, while different points keep their own. Up to format 13 ref
  // stays zero, leaving one entry for each device.
  std::set<std::tuple<int32_t, int32_t, int32_t, int32_t>> keys;
  for (const DeviceBlockRef& r : g.remoteSources()) {
    if (r.address == 0 || isBlankText(r.blockName)) continue;
    DeviceDef* from = g.device()->getSiblingByAddress(r.address);
    if (from == nullptr) continue;
    // Run in all formats that reach this point, so a missing remote block fails the build even
    // where its index is not used.
    const int32_t k = g.remoteBlock(from, r.blockName, scanName);
    if (g.failed()) return;
    uint8_t ref[3] = {};
    if (g.format() > 13) g.remoteDataRef(from, k, ref);
    keys.insert({r.address, ref[0], ref[1], ref[2]});
  }
  for (const auto& k : keys) out.push_back({std::get<0>(k), std::get<1>(k), 0});
  for (const MBSourceRec& m : g.modbusSources()) {
    if (m.address == 0 || m.function == 0) continue;
    out.push_back({m.address, m.function, low32(static_cast<int64_t>(m.reg) - 1)});
  }
}

int32_t encodeSCAN(G& g, int32_t p, SCANFncBlkDef& b) {
  // Formats below 11 have no scan table, only a 3-byte code with the input.
  if (g.format() < 11) {
    g.put8(p, sourceByte(g, b.input));
    g.put8(p + 1, 0);
    g.put8(p + 2, g.claimWork(7, b.getName()));
    return 3;
  }
  // The entries are collected before anything is written, because their number has to fit the
  // single byte at 18.
  std::vector<ScanEntry> entries;
  scanEntries(g, entries, b.getName());
  if (g.failed()) return 0;
  const int32_t e = static_cast<int32_t>(entries.size());
  if (e > 0xFF) {
    g.fail("More than 255 scan entries in block %s", b.getName());
    return 0;
  }
  analogOperand(g, p, b.input);
  analogOperand(g, p + 6, b.scanRate);
  analogOperand(g, p + 12, b.scanPause);
  g.put8(p + 18, e);
  g.put8(p + 19, g.claimWork(7, b.getName()));
  // Entries of 4 bytes follow the fixed 20, so three entries make the code 32 bytes long.
  for (int32_t i = 0; i < e; ++i) {
    const ScanEntry& s = entries[static_cast<size_t>(i)];
    g.put8(p + 20 + 4 * i, s.address);
    g.put8(p + 21 + 4 * i, s.second);
    g.put16(p + 22 + 4 * i, s.reg);
  }
  return 20 + 4 * e;
}

// Serves both expression block types. The expression is required, so a blank text fails the build.
template <class T>
int32_t encodeExpr(G& g, int32_t p, T& b) { return encodeFx(g, p, b.expression, b.getName(), false); }

// Reserved for the controller and left zero.
int32_t encodeSCH(G& g, int32_t p, SCHFncBlkDef&) {
  const uint8_t reserved[58] = {};
  g.putBytes(p, reserved, sizeof reserved);
  return 58;
}

// Each encoder returns the length of its code, and writeBlocks starts the next block there, so a
// length smaller than what was written would let the next block overwrite it. Types without a case
// return 0 and share their code offset with the block that follows.
int32_t encodeByType(G& g, int32_t p, FncBlkDef* b) {
  switch (b->blockType()) {
    case BT_AI: return with(g, p, b, encodeAI);
    case BT_AO: return with(g, p, b, encodeAO);
    case BT_DI: return with(g, p, b, encodeDI);
    case BT_DO: return with(g, p, b, encodeDO);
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
    case BT_SNP: return with(g, p, b, encodeSNP);
    case BT_TXT: return with(g, p, b, encodeTXT);
    case BT_SCAN: return with(g, p, b, encodeSCAN);
    case BT_SCH: return with(g, p, b, encodeSCH);
    default: return 0;  // types that carry no code here
  }
}

}  // namespace

int32_t ZudavProgImpl_3::encodeBlock(int32_t pos, FncBlkDef* block) {
  // A null block takes no space, so the position comes back unchanged.
  if (block == nullptr) return pos;
  return pos + encodeByType(*this, pos, block);
}
