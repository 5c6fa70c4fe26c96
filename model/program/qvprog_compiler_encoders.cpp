// The code of each block type in the code area, for both image families: one
// encoder table whose rows name the families that run the type. What the
// families do differently comes from their descriptions: port codes, the
// width of work offsets (every byte behind one moves with it), the filter
// rule and the labels. Remote reads and the scan block lie in
// qvprog_remote_encoders.cpp.
#include <cstring>
#include <memory>

#include "model/blk_clock.h"
#include "model/blk_io.h"
#include "model/blk_logic.h"
#include "model/blk_misc.h"
#include "model/blk_pidfx.h"
#include "model/blk_timing.h"
#include "model/blk_value.h"
#include "model/devicedef.h"
#include "model/fxcompiler.h"
#include "model/program/qvprog_compiler.h"
#include "model/program/qvprog_operands.h"
#include "model/program/qvprog_shared_encoders.h"
#include "model/textfield.h"
#include "qvtoolslib/textutil.h"

namespace {

using G = ZudavProgImpl;

constexpr int32_t kUnsetMinutes = -2147483646;  // 0x80000002
constexpr int32_t kMinutesPerDay = 1440;

int32_t devType(G& g) { return g.device()->getDevType(); }

// ---- f(x) code ----

// Where an f(x) text comes from: the expression an FX or FXD block holds;
// the text a PWM block keeps behind the first 8 characters of its input's
// field, blank when there is none; or the end of a block's long name that
// fills that field. The device runs each as code; the last is no expression
// anybody wrote, so a name in it that no block has is 0xFF, where in the
// others it fails the build.
enum class FxText { kExpression, kPwmTail, kLongNameTail };

// n, temporaries, in the formats whose family says so a work offset (2
// bytes claimed), then 16 bytes per instruction. A text that does not
// compile fails the build; the blank PWM text, and the end of a long name
// that reads as no expression ("Fan Speed %"), are the empty code.
int32_t encodeFx(G& g, int32_t p, const char* text, const char* blockName, FxText from) {
  const bool namesChecked = from != FxText::kLongNameTail;
  const bool mayBeEmpty = !namesChecked || (from == FxText::kPwmTail && isBlankText(text));
  FxPgDef def;
  std::unique_ptr<FxCompiler> compiler(newFxCompiler(text));
  const char* error = nullptr;
  const bool ok = compiler && compiler->Compile(def, &error);
  if (!ok && !mayBeEmpty) {
    g.fail("Syntax error in block %s", blockName);
    return 0;
  }
  if (!ok) def = FxPgDef();
  const int32_t n = static_cast<int32_t>(def.instructions.size());
  if (n > 0xFF) g.fail("More than 255 f(x) instructions in block %s", blockName);
  const int32_t temps = tempsUsed(def);
  if (temps > 0xFF || def.tempCount > 0xFF) g.fail("More than 255 f(x) temporaries in block %s", blockName);
  if (g.failed()) return 0;
  g.put8(p, n);
  g.put8(p + 1, temps);
  int32_t start = 2;
  const int32_t workFrom = g.family().fxWorkFrom;
  if (workFrom != 0 && g.format() >= workFrom) start += g.putWork(p + 2, 2, blockName);
  for (int32_t i = 0; i < n; ++i) {
    const FxInstr& in = *def.instructions[static_cast<size_t>(i)];
    const int32_t q = p + start + 16 * i;
    g.put8(q, in.op);
    fxOperand(g, q + 1, def, in.dest, namesChecked);
    fxOperand(g, q + 6, def, in.src1, namesChecked);
    fxOperand(g, q + 11, def, in.src2, namesChecked);
  }
  if (g.failed()) return 0;
  g.noteFxTemps(def.tempCount);
  return start + 16 * n;
}

template <class T>
int32_t encodeExpr(G& g, int32_t p, T& b) {
  return encodeFx(g, p, b.expression, b.getName(), FxText::kExpression);
}

// ---- physical I/O ----

int32_t inputPort(G& g, int32_t channel) {
  if (channel >= 0) return g.family().aiPort(devType(g), channel);
  if (channel == -1) return 3;
  return low32(-static_cast<int64_t>(channel));
}

// The filter byte at p, then its work offset (or a zero one) and, by the
// doubled rule, the filter's operand; the position after them.
int32_t aiFilter(G& g, int32_t p, AIFncBlkDef& b) {
  const bool doubled = g.family().filter == FilterRule::kDoubled;
  int32_t filter = intPart(b.filter.constant) & 63;
  if (doubled) filter = b.filter.dynamic ? 2 : static_cast<int32_t>((2 * static_cast<int64_t>(intPart(b.filter.constant))) & 0xFF);
  g.put8(p, filter);
  int32_t q = p + 1;
  if (filter != 0) q += g.putWork(q, doubled ? 19 : 10, b.getName());
  else q += doubled ? g.putOffset(q, 0) : 1;  // the 9-byte image leaves its zero byte as it is
  if (!doubled) return q;
  analogOperand(g, q, b.filter);
  return q + 6;
}

int32_t encodeAI(G& g, int32_t p, AIFncBlkDef& b) {
  int32_t type = b.inputType & 0xFF;
  if ((b.inputType == 0 || b.inputType == 9) && hasF(b.units.unitsText)) type |= 0x80;
  g.put8(p, type);
  const int32_t port = inputPort(g, b.channel);
  g.put8(p + 1, port);
  g.putF32(p + 2, toF32(b.inputLow));
  g.putF32(p + 6, toF32(b.inputHigh));
  const int32_t end = aiFilter(g, p + 10, b);
  g.addInput(port, g.blocksDone());
  return end - p;
}

int32_t encodeAO(G& g, int32_t p, AOFncBlkDef& b) {
  g.put8(p, b.channel >= 0 ? g.family().aoPort(devType(g), b.channel) : 0);
  g.put8(p + 1, g.lookupLink(b.input));
  g.putF32(p + 2, toF32(b.outputLow));
  g.putF32(p + 6, toF32(b.outputHigh));
  g.put8(p + 10, b.outputType);
  return 11;
}

int32_t encodeDI(G& g, int32_t p, DIFncBlkDef& b) {
  const PortCode diPort = g.family().diPort;
  const int32_t type = devType(g);
  const int32_t c = b.channel;
  int32_t port = 0;
  if (c < 0) port = low32(-static_cast<int64_t>(c));
  else if (c < 100) port = diPort(type, c);
  else if (c < 1000) port = diPort(type, c - 100);
  else port = diPort(type, c - 1000) + 20;
  g.put8(p, port);
  const int32_t w = g.putWork(p + 1, 8, b.getName());
  g.put8(p + 1 + w, b.normallyOpen);
  g.addInput(port, g.blocksDone());
  return 2 + w;
}

int32_t encodeDO(G& g, int32_t p, DOFncBlkDef& b) {
  const int32_t c = b.channel;
  g.put8(p, c >= 0 ? g.family().doPort(devType(g), c) : low32(5 - static_cast<int64_t>(c)));
  g.put8(p + 1, g.lookupLink(b.input));
  return 2;
}

int32_t encodeCI(G& g, int32_t p, CIFncBlkDef& b) {
  if (b.channel >= 0) g.put8(p, g.family().aiPort(devType(g), b.channel));
  g.putF32(p + 1, b.unitsPerPulse);
  g.put8(p + 5, g.lookupLink(b.reset));
  g.put8(p + 6, b.resetEdge);
  const int32_t w = g.putWork(p + 7, 3, b.getName());
  g.addInput(g.at(p), g.blocksDone());
  return 7 + w;
}

int32_t encodeFI(G& g, int32_t p, FIFncBlkDef& b) {
  if (b.channel >= 0) g.put8(p, g.family().aiPort(devType(g), b.channel));
  g.putF32(p + 1, b.unitsPerHz);
  return 5;
}

int32_t encodeLCDADMIN(G& g, int32_t p, LCDADMINFncBlkDef& b) {
  analogOperand(g, p, b.unlock);
  return 6;
}

// ---- values and control ----

int32_t encodePID(G& g, int32_t p, PIDFncBlkDef& b) {
  analogOperand(g, p, b.pv);
  analogOperand(g, p + 6, b.setPoint);
  analogOperand(g, p + 12, b.proportional);
  analogOperand(g, p + 18, b.integral);
  analogOperand(g, p + 24, b.deadbandIncreasing);
  g.put8(p + 30, constByte(b.action));
  const int32_t q = p + 31 + g.putWork(p + 31, 17, b.getName());
  analogOperand(g, q, b.rampRate);
  g.put8(q + 6, sourceByte(g, b.enable));
  g.put8(q + 7, b.rampOption != 0 ? 1 : 0);
  g.put8(q + 8, constByte(b.enable));
  g.putF32(q + 9, b.rampTime * (b.rampTimeInMinutes ? 60.0f : 1.0f));
  analogOperand(g, q + 13, b.derivative);
  analogOperand(g, q + 19, b.deadbandDecreasing);
  g.put8(q + 25, sourceByte(g, b.action));
  return q + 26 - p;
}

// What the text from byte 8 of a PWM's input field is. A field whose whole
// text is longer than 8 characters and names a block holds that block's
// long name: its end is no expression of the person's. Otherwise the field
// is a head ("--none--", blanks, an 8-character name, or a shorter name
// and its NULs) before an expression, or before nothing.
FxText pwmText(G& g, const char* field, const char* text) {
  const bool longText = std::memchr(field, '\0', 8) == nullptr;
  const bool named = !isBlankText(text) && longText && g.lookup(field) != kNoBlock;
  return named ? FxText::kLongNameTail : FxText::kPwmTail;
}

// Whether text compiles and every name in it is a block of the device.
bool isExpressionOfBlocks(G& g, const char* text) {
  FxPgDef def;
  std::unique_ptr<FxCompiler> compiler(newFxCompiler(text));
  const char* error = nullptr;
  if (!compiler || !compiler->Compile(def, &error)) return false;
  for (const auto& o : def.operands) {
    if (o->kind == FXO_VARIABLE && g.lookup(o->name, sizeof o->name) == kNoBlock) return false;
  }
  return true;
}

// A head of 8 characters that is neither "--none--", blanks nor a block's
// name, before a text that is no expression of the device's blocks: the
// field reads as a long name that no block has (a misspelt "SupplyAirTmep"),
// and the build fails naming it whole, not the piece from byte 8.
void checkMisspeltName(G& g, const char* field, const char* text) {
  char head[9] = {};
  std::memcpy(head, field, 8);
  if (std::memchr(head, '\0', 8) != nullptr || isBlankText(head) || equalsNoCaseN(head, kNoSource, 8)) return;
  if (g.lookup(head, 8) != kNoBlock || isExpressionOfBlocks(g, text)) return;
  g.lookupLink(field);
}

int32_t encodePWM(G& g, int32_t p, PWMFncBlkDef& b) {
  PWMFncBlkDef::ExpressionText text = {};
  b.getExpressionText(text);
  const FxText from = pwmText(g, b.input.source, text);
  // A head before an expression is no name to check as a whole: the field
  // is looked up as it stands, and the expression's own names are checked
  // as it is encoded. A name, short or long, is checked as any input's.
  if (from == FxText::kPwmTail && !isBlankText(text) && b.input.dynamic) {
    checkMisspeltName(g, b.input.source, text);
    analogOperand(g, p, b.input, g.lookup(b.input.source));
  } else {
    analogOperand(g, p, b.input);
  }
  timedOperand(g, p + 6, b.cycleTime, b.cycleTimeUnit);
  const int32_t q = p + 12 + g.putWork(p + 12, 9, b.getName());
  g.put8(q, b.outputEdge);
  return q + 1 - p + encodeFx(g, q + 1, text, b.getName(), from);
}

int32_t encodeTST(G& g, int32_t p, TSTFncBlkDef& b) {
  analogOperand(g, p, b.input);
  analogOperand(g, p + 6, b.setPoint);
  analogOperand(g, p + 12, b.deadbandOn);
  timedOperand(g, p + 18, b.hysteresis, b.hysteresisUnit);
  g.put8(p + 24, constByte(b.action));
  const int32_t q = p + 25 + g.putWork(p + 25, 4, b.getName());
  g.put8(q, b.outputEdge);
  analogOperand(g, q + 1, b.deadbandOff);
  g.put8(q + 7, sourceByte(g, b.action));
  return q + 8 - p;
}

// ---- timing and counting ----

int32_t encodePUL(G& g, int32_t p, PULFncBlkDef& b) {
  g.put8(p, sourceByte(g, b.input));
  timedOperand(g, p + 1, b.pulseWidth, b.pulseWidthUnit);
  g.put8(p + 7, b.slope);
  g.put8(p + 8, b.shape);
  const int32_t q = p + 9 + g.putWork(p + 9, 5, b.getName());
  g.put8(q, constByte(b.input));
  return q + 1 - p;
}

int32_t encodeDLY(G& g, int32_t p, DLYFncBlkDef& b) {
  g.put8(p, sourceByte(g, b.input));
  timedOperand(g, p + 1, b.onDelay, b.onDelayUnit);
  timedOperand(g, p + 7, b.offDelay, b.offDelayUnit);
  const int32_t q = p + 13 + g.putWork(p + 13, 4, b.getName());
  g.put8(q, constByte(b.input));
  g.put8(q + 1, b.outputEdge);
  return q + 2 - p;
}

int32_t encodeCTR(G& g, int32_t p, CTRFncBlkDef& b) {
  g.put8(p, g.lookupLink(b.countInput));
  g.put8(p + 1, b.countEdge);
  g.put8(p + 2, g.lookupLink(b.resetInput));
  g.put8(p + 3, b.resetEdge);
  return 4 + g.putWork(p + 4, 2, b.getName());
}

// The counter's layout over the weather block's own fields.
int32_t encodeWV(G& g, int32_t p, WVFncBlkDef& b) {
  const uint32_t item = static_cast<uint32_t>(b.item);
  const char itemText[5] = {static_cast<char>(item & 0xFF), static_cast<char>((item >> 8) & 0xFF),
                            static_cast<char>((item >> 16) & 0xFF), static_cast<char>(item >> 24), 0};
  g.put8(p, g.lookup(itemText, 4));
  g.put8(p + 1, b.location[12]);
  g.put8(p + 2, g.lookup(b.location + 16, kLocationSize - 16));
  g.put8(p + 3, b.location[32]);
  return 4 + g.putWork(p + 4, 2, b.getName());
}

// ---- schedule, snapshot, text ----

// The 9-byte image reserves the schedule's code for the controller.
int32_t encodeReservedSCH(G& g, int32_t p, SCHFncBlkDef&) {
  const uint8_t reserved[58] = {};
  g.putBytes(p, reserved, sizeof reserved);
  return 58;
}

int32_t scheduleMinutes(int32_t v) {
  if (v == kUnsetMinutes) return 0xFFFF;
  if (v < 0) return 0;
  return v > kMinutesPerDay ? kMinutesPerDay : v;
}

int32_t encodeSCH(G& g, int32_t p, SCHFncBlkDef& b) {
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
  g.put8(p, g.lookupLink(b.trigger));
  g.put8(p + 1, b.triggerSlope);
  g.put16(p + 2, b.maxRecords);
  const int64_t bytes = static_cast<int64_t>(b.maxRecords) * (names + 3) * 2;
  g.put16(p + 4, g.claimSnapshot(bytes, b.getName()));
  const int32_t q = p + 6 + g.putWork(p + 6, 1, b.getName());
  g.put8(q, names);
  for (int32_t i = 0; i < names; ++i) g.put8(q + 1 + i, g.lookupLink(b.points->Get(i)));
  return q + 1 + names - p;
}

int32_t encodeTXT(G& g, int32_t p, TXTFncBlkDef& b) {
  return encodeLabels(g, p, b, g.family().asciiLabels(devType(g)));
}

// ---- the table ----

using Encoder = int32_t (*)(G&, int32_t, FncBlkDef*);

// The code of block b as a T.
template <class T, int32_t (*E)(G&, int32_t, T&)>
int32_t as(G& g, int32_t p, FncBlkDef* b) {
  T* t = dynamic_cast<T*>(b);
  return t != nullptr ? E(g, p, *t) : 0;
}

struct EncoderRow {
  int32_t type;
  uint8_t runs;  // the families that write this code
  Encoder encode;
};

// Types in no row (WFV, EM, LCDBRIGHTNESS, and in the 9-byte image the
// PIC18 family's own types) carry no code.
const EncoderRow kEncoders[] = {
    {BT_AI, kRunsBoth, as<AIFncBlkDef, encodeAI>},
    {BT_AO, kRunsBoth, as<AOFncBlkDef, encodeAO>},
    {BT_DI, kRunsBoth, as<DIFncBlkDef, encodeDI>},
    {BT_DO, kRunsBoth, as<DOFncBlkDef, encodeDO>},
    {BT_CI, kRunsPic18, as<CIFncBlkDef, encodeCI>},
    {BT_FI, kRunsPic18, as<FIFncBlkDef, encodeFI>},
    {BT_AV, kRunsBoth, as<AVFncBlkDef, encodeAV>},
    {BT_DV, kRunsBoth, as<DVFncBlkDef, encodeDV>},
    {BT_FX, kRunsBoth, as<FXFncBlkDef, encodeExpr<FXFncBlkDef>>},
    {BT_FXD, kRunsBoth, as<FXDFncBlkDef, encodeExpr<FXDFncBlkDef>>},
    {BT_PID, kRunsBoth, as<PIDFncBlkDef, encodePID>},
    {BT_PWM, kRunsBoth, as<PWMFncBlkDef, encodePWM>},
    {BT_LVD, kRunsBoth, as<LVDFncBlkDef, encodeLVD>},
    {BT_PUL, kRunsBoth, as<PULFncBlkDef, encodePUL>},
    {BT_CTR, kRunsBoth, as<CTRFncBlkDef, encodeCTR>},
    {BT_WV, kRunsBoth, as<WVFncBlkDef, encodeWV>},
    {BT_SYS, kRunsBoth, as<SYSFncBlkDef, encodeSYS>},
    {BT_RTC, kRunsBoth, as<RTCFncBlkDef, encodeRTC>},
    {BT_RAV, kRunsBoth, as<RVFncBlkDef, encodeRV>},
    {BT_RDV, kRunsBoth, as<RVFncBlkDef, encodeRV>},
    {BT_WAV, kRunsPic18, as<WRVFncBlkDef, encodeWRV>},
    {BT_WDV, kRunsPic18, as<WRVFncBlkDef, encodeWRV>},
    {BT_PIR, kRunsBoth, as<PIRFncBlkDef, encodePIR>},
    {BT_SEL, kRunsBoth, as<SELFncBlkDef, encodeSEL>},
    {BT_SELD, kRunsBoth, as<SELDFncBlkDef, encodeSELD>},
    {BT_TST, kRunsBoth, as<TSTFncBlkDef, encodeTST>},
    {BT_AND, kRunsBoth, as<ANDFncBlkDef, encodeLogic<ANDFncBlkDef>>},
    {BT_OR, kRunsBoth, as<ORFncBlkDef, encodeLogic<ORFncBlkDef>>},
    {BT_DLY, kRunsBoth, as<DLYFncBlkDef, encodeDLY>},
    {BT_TBL, kRunsBoth, as<TBLFncBlkDef, encodeTBL>},
    {BT_DSP, kRunsBoth, as<DSPFncBlkDef, encodeDSP>},
    {BT_CLK, kRunsBoth, as<CLKFncBlkDef, encodeCLK>},
    {BT_SCH, kRunsNineByte, as<SCHFncBlkDef, encodeReservedSCH>},
    {BT_SCH, kRunsPic18, as<SCHFncBlkDef, encodeSCH>},
    {BT_SNP, kRunsBoth, as<SNPFncBlkDef, encodeSNP>},
    {BT_TXT, kRunsBoth, as<TXTFncBlkDef, encodeTXT>},
    {BT_SCAN, kRunsBoth, as<SCANFncBlkDef, encodeSCAN>},
    {BT_LCDADMIN, kRunsPic18, as<LCDADMINFncBlkDef, encodeLCDADMIN>},
};

}  // namespace

int32_t ZudavProgImpl::encodeBlock(int32_t pos, FncBlkDef* block) {
  if (block == nullptr) return pos;
  encoding_ = block->getName();
  const int32_t type = block->blockType();
  for (const EncoderRow& row : kEncoders) {
    if (row.type == type && (row.runs & family_.runs) != 0) return pos + row.encode(*this, pos, block);
  }
  return pos;
}
