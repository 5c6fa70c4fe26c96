// Older record versions: a reader accepts each version the block records
// have had and gives the fields a record lacks their defaults.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "model/tests/block_helpers.h"
#include "qvtoolslib/vlstring.h"

namespace {

// The stamp putCommon writes from version 119 on. A check against it tells a stamp read from the
// record from one made while loading.
constexpr uint32_t kStoredStamp = 0xABCD;

// Writes a name as a fixed 16-byte field in its own child record. The array starts zeroed and
// strncpy copies at most 15 characters, so the last byte stays 0 and a longer name is cut to 15.
void putName(pStreamW& w, const char* name) {
  char n[16] = {};
  std::strncpy(n, name, 15);
  pStreamWChild c(w, 1001, 120);
  c.Write(n, 16);
}

// Writes one parameter in the layout of the given version. The constant is an 8-byte double below
// 116 and a float from 116, and the edge byte exists from 105. At 104 the record is name, double
// and one byte, and the edge argument is dropped. This version is independent of the enclosing
// record's, so a case for an old type may need to pass it too.
void putParm(pStreamW& w, const char* source, double constant, bool dynamic, bool edge, int32_t version = 120) {
  pStreamWChild c(w, 1003, version);
  putName(c, source);
  if (version < 116) {
    c.PutDouble(constant);
  } else {
    c.PutFloat(static_cast<float>(constant));
  }
  c.PutByte(dynamic);
  if (version >= 105) c.PutByte(edge);
}

// Time units have a record of their own. The cases for type records of 109 and older leave it out
// and expect the unit to become 2.
void putUnit(pStreamW& w, int32_t unit) {
  pStreamWChild c(w, 1006, 120);
  c.PutInt(unit);
}

// Writes the fields shared by the block types, with those that later versions added behind gates.
// The order is the file layout, so a field moved here would shift what the reader takes for the
// ones after it. Version 100 stops after the two position integers, 113 adds two bytes, 118 also
// has the format, description and override, and 119 adds the stamp.
void putCommon(pStreamW& w, int32_t v) {
  pStreamWChild c(w, 1007, v);
  putName(c, "Old");
  c.PutInt(5);
  {
    // The braces end the units child before the next integers are written, so those belong to the
    // common record and not to the units.
    pStreamWChild u(c, 1002, 120);
    char text[16] = "Cnts";
    u.Write(text, 16);
    u.PutInt(1);
    u.PutFloat(0.0f);
    u.PutFloat(10.0f);
  }
  c.PutInt(3);
  c.PutInt(4);
  // The values written behind the gates differ from the defaults the cases expect: 1 against false
  // here and 2 against 0 for the reserved byte. A field read at the wrong version therefore shows
  // up as a failure.
  if (v > 100) c.PutByte(1);
  if (v > 104) c.PutByte(2);
  if (v >= 114) {
    c.PutInt(1);
    vlString("desc").Save(c);
  }
  if (v > 114) c.PutByte(1);
  if (v >= 119) c.PutUInt(kStoredStamp);
}

// Describes one old block to build. The type record, the common record and the block record have
// separate versions, because a field can depend on one of them alone. The cases fill this struct
// by position, so the order of the members matters; a version left out is 120.
struct OldRecord {
  int32_t type;
  int32_t typeVersion = 120;
  std::function<void(pStreamW&)> body;  // the type's own record body
  int32_t commonVersion = 120;
  int32_t blockVersion = 120;
  // False leaves the type record out altogether. That differs from a null body, which still gives
  // a record with a version but no content.
  bool typeRecord = true;
};

// Builds the bytes of a whole block from the outside in: the block record, whose tag is 1100 plus
// the type number, then the 3000 record, the common record, the channel for physical inputs and
// outputs, and last the type's own record. The nested children must stay in this order.
std::vector<uint8_t> oldBlockBytes(const OldRecord& o) {
  return recordBytes([&](pStreamW& top) {
    pStreamWChild block(top, 1100 + o.type, o.blockVersion);
    {
      pStreamWChild q(block, 3000, 101);
      vlString("").Save(q);
      q.PutByte(0);
    }
    putCommon(block, o.commonVersion);
    // The type's flags decide whether there is a channel record, so a case need not say so. The 6
    // is the channel the AI case expects back.
    if (blockTypeFlagsOf(o.type) & (BF_PHYSICAL_INPUT | BF_PHYSICAL_OUTPUT)) {
      pStreamWChild ch(block, 1008, 120);
      ch.PutInt(6);
    }
    if (o.typeRecord) {
      pStreamWChild t(block, 1199, o.typeVersion);  // the inner tag is never checked
      // Calling an empty std::function throws, so a null body is skipped and the record stays
      // empty, as in the DI 102 case.
      if (o.body) o.body(t);
    }
  });
}

// One row of the table: a label for failure messages, the record to build and the checks on the
// loaded block. The check borrows the pointer; the test keeps ownership.
struct VersionCase {
  const char* what;
  OldRecord record;
  std::function<void(FncBlkDef*)> check;
};

// Casts to the concrete block class and so also checks that the type number made the right one.
// EXPECT is used because a gtest ASSERT cannot stand in a function that returns a value.
template <class T>
T* as(FncBlkDef* b) {
  T* t = dynamic_cast<T*>(b);
  EXPECT_NE(t, nullptr);
  return t;
}

// Compares the four fields of a parameter. EXPECT_DOUBLE_EQ allows a few units in the last place,
// far less than the error of a double rounded to float, so a constant that went through a float
// must be expected as that float.
void expectParm(const BlkParm& p, const char* source, double constant, bool dynamic, bool edge) {
  EXPECT_STREQ(p.source, source);
  EXPECT_DOUBLE_EQ(p.constant, constant);
  EXPECT_EQ(p.dynamic, dynamic);
  EXPECT_EQ(p.edge, edge);
}

// A current AV body shared by the common cases, so that the common version is the one thing that
// varies between them. 2.5 is exact as a float and can be compared with EXPECT_EQ.
void avBody(pStreamW& w) {
  w.PutByte(1);
  w.PutFloat(2.5f);
}

// The versions lie next to the gates in putCommon: 100 is just below the broadcast byte, 113 just
// below format and description, and 118 and 119 lie on either side of the stamp.
std::vector<VersionCase> commonCases() {
  return {
      {"common 100: no broadcast flag, no reserved byte", {BT_AV, 120, avBody, 100},
       [](FncBlkDef* b) {
         EXPECT_FALSE(b->acceptBroadcasts);
         EXPECT_EQ(b->reserved, 0);
         EXPECT_EQ(b->canvasY, 4);
         EXPECT_EQ(b->reg, 5);
         EXPECT_STREQ(b->units.unitsText, "Cnts");
       }},
      {"common 113: empty description, registerFormat 0", {BT_AV, 120, avBody, 113},
       [](FncBlkDef* b) {
         EXPECT_TRUE(b->acceptBroadcasts);
         EXPECT_EQ(b->reserved, 2);
         EXPECT_STREQ(b->description, "");
         EXPECT_EQ(b->registerFormat, 0);
         EXPECT_FALSE(b->manualOverride);
         // The record has no stamp, so the loader makes one. Its value is not known beforehand,
         // and the check can just say that it is not the stored one.
         EXPECT_NE(b->stamp, kStoredStamp);
         EXPECT_EQ(as<AVFncBlkDef>(b)->initialValue, 2.5f);
       }},
      {"common 118: a new stamp", {BT_AV, 120, avBody, 118},
       [](FncBlkDef* b) {
         EXPECT_STREQ(b->description, "desc");
         EXPECT_EQ(b->registerFormat, 1);
         EXPECT_TRUE(b->manualOverride);
         EXPECT_NE(b->stamp, kStoredStamp);
         // A stamp made while loading must also differ from 0, so a field merely left at zero
         // would fail here.
         EXPECT_NE(b->stamp, 0u);
       }},
      {"common 119: the stored stamp", {BT_AV, 120, avBody, 119},
       [](FncBlkDef* b) { EXPECT_EQ(b->stamp, kStoredStamp); }},
  };
}

std::vector<VersionCase> ioCases() {
  // Both AI cases use these same bytes, so a difference in the result comes from the version
  // alone. The final 5 is the filter, stored as a plain integer.
  auto ai = [](pStreamW& w) {
    w.PutInt(1);
    w.PutInt(0x00F);
    w.PutDouble(-1.0);
    w.PutDouble(9.0);
    w.PutInt(5);
  };
  return {
      {"AI 108: type 9 allowed, filter from an integer", {BT_AI, 108, ai},
       [](FncBlkDef* b) {
         auto* x = as<AIFncBlkDef>(b);
         // Below 119 the reader adds the bit for type 9 to the stored mask: 0x00F | (1 << 9) =
         // 0x20F. The 119 case keeps 0x00F.
         EXPECT_EQ(x->inputTypeMask, 0x20F);
         EXPECT_EQ(x->channel, 6);
         // The integer filter becomes a constant parameter with the source "--none--". That source
         // must not count as a link, which the next check confirms.
         expectParm(x->filter, "--none--", 5.0, false, false);
         EXPECT_TRUE(x->getInputLinks().empty());
       }},
      {"AI 119: mask kept", {BT_AI, 119, ai},
       [](FncBlkDef* b) {
         EXPECT_EQ(as<AIFncBlkDef>(b)->inputTypeMask, 0x00F);
         EXPECT_DOUBLE_EQ(as<AIFncBlkDef>(b)->filter.constant, 5.0);
       }},
      {"AO 112: no output type", {BT_AO, 112, [](pStreamW& w) {
                                     putName(w, "AV1");
                                     w.PutDouble(1.0);
                                     w.PutDouble(2.0);
                                     w.PutInt(7);
                                   }},
       [](FncBlkDef* b) {
         auto* x = as<AOFncBlkDef>(b);
         EXPECT_STREQ(x->input, "AV1");
         EXPECT_EQ(x->outputHigh, 2.0);
         // The record ends after the 7, so the output type keeps its default of 0 and must not
         // pick up that last integer.
         EXPECT_EQ(x->outputType, 0);
       }},
      {"DI 102: normally open", {BT_DI, 102, nullptr},
       [](FncBlkDef* b) { EXPECT_EQ(as<DIFncBlkDef>(b)->normallyOpen, 1); }},
      {"PIR in a block record 101: defaults", {BT_PIR, 120, [](pStreamW& w) {
                                                 w.PutDouble(1.0);
                                                 w.PutDouble(2.0);
                                               }, 120, 101},
       [](FncBlkDef* b) {
         // The block record's version decides here, not the type record's, which is 120 in both
         // PIR cases. At 101 the stored 1.0 and 2.0 are ignored for the defaults 5.0 and 0.1; at
         // 102 they are read.
         EXPECT_EQ(as<PIRFncBlkDef>(b)->movementThreshold, 5.0);
         EXPECT_EQ(as<PIRFncBlkDef>(b)->nonMovementThreshold, 0.1);
       }},
      {"PIR in a block record 102: read", {BT_PIR, 120, [](pStreamW& w) {
                                             w.PutDouble(1.0);
                                             w.PutDouble(2.0);
                                           }, 120, 102},
       [](FncBlkDef* b) { EXPECT_EQ(as<PIRFncBlkDef>(b)->nonMovementThreshold, 2.0); }},
  };
}

// Writes a remote point, with the function number present from version 107. It has its own
// version, so a RAV record of 109 can hold a point of 120 and still get function 4.
void remotePoint(pStreamW& w, int32_t version) {
  pStreamWChild p(w, 1004, version);
  char comm[32] = "comm1";
  p.Write(comm, 32);
  p.PutInt(3);
  p.PutInt(1);
  p.PutInt(100);
  putName(p, "AV1");
  if (version > 106) p.PutInt(4);
}

std::vector<VersionCase> valueCases() {
  return {
      {"remote point 106: function 0", {BT_RAV, 120, [](pStreamW& w) {
                                           remotePoint(w, 106);
                                           putParm(w, "", 10.0, false, false);
                                           putUnit(w, 1);
                                           putParm(w, "--none--", 3.0, false, false);
                                         }},
       [](FncBlkDef* b) {
         auto* x = as<RAVFncBlkDef>(b);
         EXPECT_EQ(x->source.function, 0);
         EXPECT_EQ(x->source.reg, 100);
         EXPECT_EQ(x->timeoutUnit, 1);
         // The stored field stays 0, but the reference built from the point must still give a
         // function, here 3.
         EXPECT_EQ(x->sourceRef().function(), 3);
       }},
      {"RAV 109: no unit record", {BT_RAV, 109, [](pStreamW& w) {
                                     remotePoint(w, 120);
                                     putParm(w, "", 20.0, false, false);
                                     putParm(w, "--none--", 3.0, false, false);
                                   }},
       [](FncBlkDef* b) {
         auto* x = as<RAVFncBlkDef>(b);
         EXPECT_EQ(x->source.function, 4);
         EXPECT_EQ(x->timeoutUnit, 2);
         EXPECT_EQ(x->timeout.constant, 20.0);
         // With no unit record, the default value directly follows the timeout. Getting 3.0 here
         // shows that the reader did not look for a unit between them.
         EXPECT_EQ(x->defaultValue.constant, 3.0);
       }},
      {"WDV 109: no unit record", {BT_WDV, 109, [](pStreamW& w) {
                                     remotePoint(w, 120);
                                     // The loop index is the constant, so the four parameters hold
                                     // 0 to 3 and a check can tell their positions apart. The rate
                                     // is the last, hence 3.0 below.
                                     for (int i = 0; i < 4; ++i) putParm(w, "X", i, true, false);
                                   }},
       [](FncBlkDef* b) {
         auto* x = as<WDVFncBlkDef>(b);
         EXPECT_EQ(x->rateUnit, 2);
         EXPECT_EQ(x->rate.constant, 3.0);
       }},
      {"SCAN 107: input only", {BT_SCAN, 107, [](pStreamW& w) {
                                  putParm(w, "DV1", 0.0, true, false);
                                  // The record does hold a second parameter, but at 107 the scan
                                  // rate must not take it: the expected value is the default 1.0,
                                  // not 9.0.
                                  putParm(w, "X", 9.0, true, false);
                                }},
       [](FncBlkDef* b) {
         auto* x = as<SCANFncBlkDef>(b);
         EXPECT_STREQ(x->input.source, "DV1");
         expectParm(x->scanRate, "--none--", 1.0, false, false);
         expectParm(x->scanPause, "--none--", 2.0, false, false);
       }},
  };
}

std::vector<VersionCase> logicCases() {
  return {
      {"AND 103: inputs as names", {BT_AND, 103, [](pStreamW& w) {
                                      putName(w, "X");
                                      putName(w, "Y");
                                      w.PutInt(1);
                                    }},
       [](FncBlkDef* b) {
         auto* x = as<ANDFncBlkDef>(b);
         EXPECT_STREQ(x->inputA.source, "X");
         EXPECT_STREQ(x->inputB.source, "Y");
         // A bare name has no dynamic flag, so the reader must set it, or the name would count as
         // a constant.
         EXPECT_TRUE(x->inputA.dynamic && x->inputB.dynamic);
         EXPECT_EQ(x->outputEdge, 1);
       }},
      {"SEL in a block record 102: empty inputs", {BT_SEL, 120, [](pStreamW& w) {
                                                    // The type record is current and has content, yet a
                                                    // block record of 102 makes the reader leave the
                                                    // inputs at their empty defaults.
                                                    putParm(w, "A", 1.0, true, false);
                                                  }, 120, 102},
       [](FncBlkDef* b) {
         auto* x = as<SELFncBlkDef>(b);
         expectParm(x->inputA, "", 0.0, false, false);
         expectParm(x->inputB, "", 0.0, false, false);
         EXPECT_STREQ(x->selector, "");
       }},
      {"SELD 103: names, no output edge", {BT_SELD, 103, [](pStreamW& w) {
                                             putName(w, "X");
                                             putName(w, "Y");
                                             putName(w, "S");
                                             w.PutInt(2);
                                             w.PutInt(1);
                                           }},
       [](FncBlkDef* b) {
         auto* x = as<SELDFncBlkDef>(b);
         EXPECT_STREQ(x->inputB.source, "Y");
         EXPECT_STREQ(x->selector, "S");
         EXPECT_EQ(x->selectorOption, 2);
         // The record's last integer is 1, so a reader that took it for the output edge at 103
         // would fail here.
         EXPECT_EQ(x->outputEdge, 0);
       }},
      {"LVD 104: no output edge", {BT_LVD, 104, [](pStreamW& w) {
                                     // The parameters are written as 104 as well: constants as
                                     // doubles and no edge byte, as a block of that age would hold
                                     // them.
                                     putParm(w, "A", 1.0, true, false, 104);
                                     putParm(w, "B", 2.0, false, false, 104);
                                     w.PutInt(1);
                                   }},
       [](FncBlkDef* b) {
         auto* x = as<LVDFncBlkDef>(b);
         expectParm(x->threshold, "B", 2.0, false, false);
         EXPECT_EQ(x->outputEdge, 0);
       }},
      {"TST 109: action integer, deadbandOff from deadbandOn", {BT_TST, 109, [](pStreamW& w) {
                                                                 // The constants run from 1.0 to 4.0 by position, so
                                                                 // deadbandOn is the third with 3.0 and hysteresis
                                                                 // the fourth with 4.0.
                                                                 for (int i = 0; i < 4; ++i) putParm(w, "", i + 1.0, false, false);
                                                                 w.PutInt(0);
                                                                 w.PutInt(1);
                                                               }},
       [](FncBlkDef* b) {
         auto* x = as<TSTFncBlkDef>(b);
         EXPECT_EQ(x->deadbandOn.constant, 3.0);
         EXPECT_EQ(x->hysteresis.constant, 4.0);
         EXPECT_EQ(x->action.constant, 0.0);
         EXPECT_EQ(x->hysteresisUnit, 2);
         EXPECT_EQ(x->outputEdge, 1);
         // This record has no deadbandOff. It takes the value of deadbandOn, 3.0, and not a fixed
         // default.
         EXPECT_EQ(x->deadbandOff.constant, 3.0);
       }},
      {"TST 110: the extra parameter is dropped", {BT_TST, 110, [](pStreamW& w) {
                                                     for (int i = 0; i < 4; ++i) putParm(w, "", i + 1.0, false, false);
                                                     putUnit(w, 1);
                                                     putParm(w, "", 0.0, false, false);
                                                     // The reader has to consume this parameter though it
                                                     // keeps nothing of it. If it were not skipped,
                                                     // deadbandOff would get 9.0 instead of the 7.0 that
                                                     // follows.
                                                     putParm(w, "EXTRA", 9.0, true, false);
                                                     putParm(w, "", 7.0, false, false);
                                                   }},
       [](FncBlkDef* b) {
         auto* x = as<TSTFncBlkDef>(b);
         EXPECT_EQ(x->hysteresisUnit, 1);
         EXPECT_EQ(x->action.constant, 0.0);
         EXPECT_EQ(x->outputEdge, 0);
         EXPECT_EQ(x->deadbandOff.constant, 7.0);
       }},
  };
}

std::vector<VersionCase> timingCases() {
  return {
      {"PUL 103: input as a name, no unit", {BT_PUL, 103, [](pStreamW& w) {
                                              putName(w, "DI1");
                                              putParm(w, "", 5.0, false, false, 103);
                                              w.PutInt(1);
                                              w.PutInt(1);
                                            }},
       [](FncBlkDef* b) {
         auto* x = as<PULFncBlkDef>(b);
         // The old name turns into a parameter with that source, constant 0 and the dynamic flag
         // set, like the inputs of AND 103.
         expectParm(x->input, "DI1", 0.0, true, false);
         EXPECT_EQ(x->pulseWidth.constant, 5.0);
         EXPECT_EQ(x->pulseWidthUnit, 2);
         EXPECT_EQ(x->shape, 1);
       }},
      {"PUL without its record: pulse width 0", {BT_PUL, 120, nullptr, 120, 120, false},
       [](FncBlkDef* b) { EXPECT_EQ(as<PULFncBlkDef>(b)->pulseWidth.constant, 0.0); }},
      {"DLY 109: no units", {BT_DLY, 109, [](pStreamW& w) {
                               putParm(w, "DI1", 0.0, true, false);
                               putParm(w, "", 3.0, false, false);
                               putParm(w, "", 4.0, false, false);
                               w.PutInt(1);
                             }},
       [](FncBlkDef* b) {
         auto* x = as<DLYFncBlkDef>(b);
         EXPECT_EQ(x->onDelayUnit, 2);
         EXPECT_EQ(x->offDelayUnit, 2);
         EXPECT_EQ(x->offDelay.constant, 4.0);
         EXPECT_EQ(x->outputEdge, 1);
       }},
      {"PWM 104: no unit, no output edge", {BT_PWM, 104, [](pStreamW& w) {
                                              putParm(w, "AV1", 0.0, true, false, 104);
                                              putParm(w, "", 8.0, false, false, 104);
                                              w.PutInt(1);
                                            }},
       [](FncBlkDef* b) {
         auto* x = as<PWMFncBlkDef>(b);
         EXPECT_EQ(x->cycleTime.constant, 8.0);
         EXPECT_EQ(x->cycleTimeUnit, 2);
         // The 1 at the end of the record belongs to an older field, so the output edge stays 0.
         EXPECT_EQ(x->outputEdge, 0);
       }},
      {"CTR 117: volatile", {BT_CTR, 117, [](pStreamW& w) {
                               putName(w, "DI1");
                               putName(w, "DI2");
                               w.PutInt(1);
                               w.PutInt(1);
                               w.PutByte(1);
                             }},
       [](FncBlkDef* b) {
         auto* x = as<CTRFncBlkDef>(b);
         EXPECT_FALSE(x->nonVolatile);
         EXPECT_FALSE(x->isNonVolatile());
         // The flag and the setting are separate: blockFlagsOf still reports BF_NON_VOLATILE for
         // this counter, while isNonVolatile() follows the block's own field and is false.
         EXPECT_TRUE(blockFlagsOf(x) & BF_NON_VOLATILE);
       }},
  };
}

std::vector<VersionCase> pidFxCases() {
  return {
      {"PID 109: action integer, deadbandDecreasing from the start values", {BT_PID, 109, [](pStreamW& w) {
                                                                               // Six parameters with the constants 0 to 5, followed
                                                                               // by the action as an integer. The reader turns that
                                                                               // integer into a constant parameter, so 1 becomes
                                                                               // 1.0.
                                                                               for (int i = 0; i < 6; ++i) putParm(w, "", i, false, false);
                                                                               w.PutInt(1);
                                                                               putParm(w, "", 50.0, false, false);
                                                                               putParm(w, "DV1", 0.0, true, false);
                                                                               w.PutInt(1);
                                                                               w.PutFloat(3.0f);
                                                                               w.PutByte(0);
                                                                             }},
       [](FncBlkDef* b) {
         auto* x = as<PIDFncBlkDef>(b);
         EXPECT_EQ(x->action.constant, 1.0);
         // Unlike deadbandOff in TST 109, the missing value is not copied from another deadband;
         // it keeps the start value of a new block.
         expectParm(x->deadbandDecreasing, "", 0.0, false, false);
         EXPECT_EQ(x->rampRate.constant, 50.0);
         EXPECT_EQ(x->rampTime, 3.0f);
         EXPECT_FALSE(x->rampTimeInMinutes);
       }},
      {"PID 103: ramp settings from the start values", {BT_PID, 103, [](pStreamW& w) {
                                                          for (int i = 0; i < 6; ++i) putParm(w, "", i, false, false, 103);
                                                          // The record stops after the action. The ramp fields
                                                          // and the enable input then keep the values a new
                                                          // block starts with, such as a rate of 100.0 and a
                                                          // time in minutes.
                                                          w.PutInt(0);
                                                        }},
       [](FncBlkDef* b) {
         auto* x = as<PIDFncBlkDef>(b);
         expectParm(x->rampRate, "", 100.0, false, false);
         expectParm(x->enable, "--none--", 0.0, true, false);
         EXPECT_TRUE(x->rampTimeInMinutes);
         EXPECT_EQ(x->rampOption, 0);
       }},
      {"FX 110: volatile", {BT_FX, 110, [](pStreamW& w) {
                              // The expression is a fixed field of 1024 bytes, zero after the
                              // text. It must be written in full, or the byte after it would be
                              // read from the wrong place.
                              char e[1024] = "AI1*2";
                              w.Write(e, 1024);
                              w.PutByte(1);
                            }},
       [](FncBlkDef* b) {
         EXPECT_STREQ(as<FXFncBlkDef>(b)->expression, "AI1*2");
         // The trailing byte is 1 here and in the FXD 111 case. The block is volatile at 110 and
         // non-volatile at 111, so the version decides and not the byte.
         EXPECT_FALSE(b->isNonVolatile());
       }},
      {"FXD 111: non-volatile", {BT_FXD, 111, [](pStreamW& w) {
                                   char e[1024] = "DI1";
                                   w.Write(e, 1024);
                                   w.PutByte(1);
                                 }},
       [](FncBlkDef* b) { EXPECT_TRUE(b->isNonVolatile()); }},
  };
}

std::vector<VersionCase> miscCases() {
  return {
      {"EM 116: message as 256 bytes, a dropped field after to", {BT_EM, 116, [](pStreamW& w) {
                                                                    char text[256] = "old message";
                                                                    w.Write(text, 256);
                                                                    char to[256] = "a@b.c";
                                                                    w.Write(to, 256);
                                                                    // The reader must step over these 256 bytes;
                                                                    // otherwise the title would become "dropped" and the
                                                                    // trigger would be read from inside the title.
                                                                    char dropped[256] = "dropped";
                                                                    w.Write(dropped, 256);
                                                                    char title[256] = "Title";
                                                                    w.Write(title, 256);
                                                                    putName(w, "DV1");
                                                                    w.PutInt(1);
                                                                  }},
       [](FncBlkDef* b) {
         auto* x = as<EMFncBlkDef>(b);
         EXPECT_STREQ(x->message, "old message");
         EXPECT_STREQ(x->to, "a@b.c");
         EXPECT_STREQ(x->title, "Title");
         EXPECT_STREQ(x->trigger, "DV1");
         EXPECT_EQ(x->triggerEdge, 1);
       }},
      {"WV 111: not validated", {BT_WV, 111, [](pStreamW& w) {
                                   w.PutInt(2);
                                   char loc[64] = "Oslo";
                                   w.Write(loc, 64);
                                   w.PutByte(1);
                                 }},
       [](FncBlkDef* b) {
         EXPECT_EQ(as<WVFncBlkDef>(b)->item, 2);
         // The last byte is 1, yet a record of 111 loads as not validated. The WFV case shows a
         // 112 record loading as validated.
         EXPECT_FALSE(as<WVFncBlkDef>(b)->validated);
       }},
      {"WFV 112: validated", {BT_WFV, 112, [](pStreamW& w) {
                                w.PutInt(1);
                                char loc[64] = "Oslo";
                                w.Write(loc, 64);
                                w.PutInt(2);
                                w.PutByte(1);
                              }},
       [](FncBlkDef* b) {
         EXPECT_EQ(as<WFVFncBlkDef>(b)->day, 2);
         EXPECT_TRUE(as<WFVFncBlkDef>(b)->validated);
       }},
  };
}

// Joins the groups into one table. A new group runs once it is named in this list, and its
// function must have the same signature as the others for the list's type to be deduced. Each f()
// result lives until its loop ends, so its cases can be moved out.
std::vector<VersionCase> allCases() {
  std::vector<VersionCase> all;
  for (auto* f : {commonCases, ioCases, valueCases, logicCases, timingCases, pidFxCases, miscCases}) {
    for (VersionCase& c : f()) all.push_back(std::move(c));
  }
  return all;
}

// Runs each case in turn: build the old bytes, load them, check the shared fields and then the
// case's own, and write the block again. The trace puts the case's label in the failure messages.
TEST(BlockVersions, OlderRecordsLoadWithDefaults) {
  for (const VersionCase& c : allCases()) {
    SCOPED_TRACE(c.what);
    std::unique_ptr<FncBlkDef> b(readBlock(oldBlockBytes(c.record)));
    // Ends the whole test if a block does not load, so later cases do not run. The failures in the
    // checks below let the loop go on.
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->blockType(), c.record.type);
    EXPECT_STREQ(b->getName(), "Old");
    c.check(b.get());
    // Writers always write the newest version.
    std::vector<uint8_t> again = blockBytes(b.get());
    // Checks the version in the rewritten bytes, so a block loaded from a 101 or 102 record also
    // goes out as 120.
    EXPECT_EQ(le32(again, 16), 120);
  }
}

// Loads a parameter record alone at the versions around both of its changes: 104 has a double and
// no edge, 115 a double and an edge, 116 a float and an edge.
TEST(BlockVersions, ParameterRecordVersions) {
  struct Case {
    int32_t version;
    double constant;
    bool edge;
  };
  // The edge is written as true each time, and putParm drops it at 104, so false is expected
  // there. From 116 the constant is 0.1 rounded to float, which is not the double 0.1.
  for (Case c : {Case{104, 0.1, false}, Case{115, 0.1, true}, Case{116, static_cast<float>(0.1), true}}) {
    std::vector<uint8_t> bytes = recordBytes([&](pStreamW& w) { putParm(w, "AV1", 0.1, true, true, c.version); });
    BlkParm p;
    readRecord(bytes, [&](pStreamR& r) { p.load(r); });
    expectParm(p, "AV1", c.constant, true, c.edge);
  }
}

}  // namespace
