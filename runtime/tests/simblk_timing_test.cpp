// The simulated delay, pulse, pulse-width and counter blocks, stepped every
// 0.5 s on the test's clock.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "model/blk_timing.h"
#include "qvtoolslib/blob.h"
#include "qvtoolslib/bstream.h"
#include "qvtoolslib/pstream.h"
#include "sim_helpers.h"

namespace {

using namespace std::string_literals;

class SimTiming : public SimFixture {
 protected:
  // The block's table values over count steps, as "0"/"1" characters.
  std::string trace(const char* name, int32_t count) {
    std::string out;
    for (int32_t i = 0; i < count; ++i) {
      step();
      out += table(name) != 0.0f ? '1' : '0';
    }
    return out;
  }
  DLYFncBlkDef* addDelay(double on, int32_t onUnit, double off, int32_t offUnit, int32_t invert = 0) {
    addAV("IN", 0.0f);
    auto* d = add<DLYFncBlkDef>(BT_DLY, "D");
    d->input = linked("IN");
    d->onDelay = constant(on);
    d->onDelayUnit = onUnit;
    d->offDelay = constant(off);
    d->offDelayUnit = offUnit;
    d->outputEdge = invert;
    return d;
  }
};

TEST_F(SimTiming, DelayTurnsOnAfterTheOnDelayAndRestartsOnAnInterruption) {
  addDelay(2.0, kUnitSeconds, 1.0, kUnitSeconds);
  start();
  // The first step sees no value of its own in the table (-1e37, on) and
  // counts toward the off delay: let it settle.
  step(2);
  ASSERT_TRUE(set("IN", 1.0f));
  // 2.5 s > 2 s: on at the fifth step with the input on.
  EXPECT_EQ(trace("D", 6), "000011");
  // Off after more than 1 s without the input.
  ASSERT_TRUE(set("IN", 0.0f));
  EXPECT_EQ(trace("D", 4), "1100");
  // On for 1.5 s, off for one step, then the count starts again.
  ASSERT_TRUE(set("IN", 1.0f));
  EXPECT_EQ(trace("D", 3), "000");
  ASSERT_TRUE(set("IN", 0.0f));
  EXPECT_EQ(trace("D", 1), "0");
  ASSERT_TRUE(set("IN", 1.0f));
  EXPECT_EQ(trace("D", 5), "00001");
}

TEST_F(SimTiming, DelayUnitsAndInversion) {
  struct Case {
    double delay;
    int32_t unit;
    int32_t stepsStillOff;  // then on at the next step
  };
  const Case cases[] = {{1.0, kUnitMinutes, 120}, {0.25, kUnitHours, 1800}, {3.0, 7, 6}, {0.0, kUnitSeconds, 0}};
  for (const Case& c : cases) {
    fresh();
    addDelay(c.delay, c.unit, 0.0, kUnitSeconds);
    start();
    step(2);
    ASSERT_TRUE(set("IN", 1.0f));
    step(c.stepsStillOff);
    EXPECT_EQ(table("D"), 0.0f) << c.delay << " unit " << c.unit;
    step();
    EXPECT_EQ(table("D"), 1.0f) << c.delay << " unit " << c.unit;
  }
  // Inverted: the output rests at 1.0 and drops after the on delay.
  fresh();
  addDelay(1.0, kUnitSeconds, 1.0, kUnitSeconds, 1);
  start();
  ASSERT_TRUE(set("D", 1.0f));
  step();
  ASSERT_TRUE(set("IN", 1.0f));
  EXPECT_EQ(trace("D", 3), "110");
}

TEST_F(SimTiming, DelayWithoutInputKeepsItsValue) {
  auto* d = add<DLYFncBlkDef>(BT_DLY, "D");
  d->input = linked("NONE");
  d->onDelay = constant(0.0);
  start();
  ASSERT_TRUE(set("D", 7.0f));
  step(4);
  EXPECT_EQ(table("D"), 7.0f);
}

class SimPulse : public SimTiming {
 protected:
  void addPulse(double width, int32_t slope = 0, int32_t shape = 0) {
    addAV("IN", 0.0f);
    auto* p = add<PULFncBlkDef>(BT_PUL, "P");
    p->input = linked("IN");
    p->pulseWidth = constant(width);
    p->pulseWidthUnit = kUnitSeconds;
    p->slope = slope;
    p->shape = shape;
  }
};

TEST_F(SimPulse, WidthZeroIsActiveForExactlyOneStep) {
  addPulse(0.0);
  start();
  step();
  ASSERT_TRUE(set("IN", 1.0f));
  EXPECT_EQ(trace("P", 4), "1000");
}

TEST_F(SimPulse, WidthEdgesAndShapes) {
  struct Case {
    int32_t slope, shape;
    const char* rise;  // three steps after the input turns on
    const char* fall;  // five steps after it turns off
  };
  const Case cases[] = {{0, 0, "111", "10000"}, {0, 1, "000", "01111"}, {1, 0, "000", "11110"}, {1, 1, "111", "00001"}};
  for (const Case& c : cases) {
    fresh();
    addPulse(2.0, c.slope, c.shape);
    start();
    step();
    ASSERT_TRUE(set("IN", 1.0f));
    EXPECT_EQ(trace("P", 3), c.rise) << c.slope << c.shape;
    ASSERT_TRUE(set("IN", 0.0f));
    EXPECT_EQ(trace("P", 5), c.fall) << c.slope << c.shape;
  }
}

TEST_F(SimPulse, RetriggeredPulseStaysActive) {
  addPulse(5.0);
  start();
  step();
  std::string seen;
  for (int32_t i = 0; i < 40; ++i) {
    ASSERT_TRUE(set("IN", i % 2 == 0 ? 1.0f : 0.0f));  // a rising edge every 1 s
    seen += trace("P", 1);
  }
  EXPECT_EQ(seen, std::string(40, '1'));
  ASSERT_TRUE(set("IN", 0.0f));
  // 5 s after the last edge (one step ago) the pulse ends.
  EXPECT_EQ(trace("P", 11), "11111111000");
}

TEST_F(SimPulse, InputOnAtTheFirstStepIsNoEdge) {
  addPulse(1.0);
  start();
  ASSERT_TRUE(set("IN", 1.0f));
  EXPECT_EQ(trace("P", 3), "000");
}

class SimPwm : public SimTiming {
 protected:
  void addPwm(const BlkParm& input, double cycle, int32_t invert = 0) {
    auto* p = add<PWMFncBlkDef>(BT_PWM, "W");
    p->input = input;
    p->cycleTime = constant(cycle);
    p->cycleTimeUnit = kUnitSeconds;
    p->outputEdge = invert;
  }
  void addPwm(double duty, double cycle, int32_t invert = 0) { addPwm(constant(duty), cycle, invert); }
  // A linked input whose 16-byte field holds these bytes, NULs included.
  static BlkParm field(const std::string& bytes) {
    BlkParm p = linked("");
    std::memcpy(p.source, bytes.data(), std::min(bytes.size(), sizeof p.source - 1));
    return p;
  }
  // Every whole run of the trace (neither the first nor the last) is off
  // or on for these many steps.
  static void expectRuns(const std::string& s, size_t off, size_t on, const std::string& what) {
    std::vector<std::pair<char, size_t>> runs;
    size_t start = 0;
    for (size_t i = 1; i <= s.size(); ++i) {
      if (i == s.size() || s[i] != s[start]) {
        runs.emplace_back(s[start], i - start);
        start = i;
      }
    }
    ASSERT_GE(runs.size(), 6u) << what << ": " << s;
    for (size_t i = 1; i + 1 < runs.size(); ++i) {
      EXPECT_EQ(runs[i].second, runs[i].first == '1' ? on : off) << what << ": run " << i << " of " << s;
    }
  }
};

TEST_F(SimPwm, ThirtyPercentOfTenSeconds) {
  addPwm(30.0, 10.0);
  start();
  const std::string s = trace("W", 100);
  // The table holds no value before the first step, which counts as on:
  // on until 3 s are reached, then off until beyond 7 s (7.5 s).
  EXPECT_EQ(s.substr(0, 21), "11111" + std::string(15, '0') + "1");
  expectRuns(s, 15, 6, "30 %");
}

// Steps of 0.5 s over a cycle of 10 s: duty 15 is off 18 steps (beyond
// 8.5 s) and on 3, 30 is 15 and 6, 40 is 13 and 8, 45 is 12 and 9, 70 is 7
// and 14.
struct PwmFieldCase {
  std::string field;
  size_t off, on;
};

TEST_F(SimPwm, AnExpressionBehindAFieldThatNamesNoBlockIsTheDuty) {
  const PwmFieldCase cases[] = {
      {"--none--X*2", 15, 6},
      {"        X*2", 15, 6},
      {"SETPOINTX*2", 15, 6},  // an 8-character name, then the expression
      {"--none--Q+40", 13, 8},  // Q is no block: it reads 0.0
  };
  for (const PwmFieldCase& c : cases) {
    fresh();
    addAV("X", 15.0f);
    addAV("SETPOINT", 90.0f);
    addPwm(field(c.field), 10.0);
    start();
    expectRuns(trace("W", 100), c.off, c.on, c.field);
  }
}

TEST_F(SimPwm, TheExpressionRunsEveryStep) {
  addAV("X", 15.0f);
  addPwm(field("--none--X*2"), 10.0);
  start();
  expectRuns(trace("W", 100), 15, 6, "X 15");
  ASSERT_TRUE(set("X", 35.0f));
  expectRuns(trace("W", 100), 7, 14, "X 35");
}

// A field of 16 bytes with no NUL, as a stored project carries it: saved
// and loaded again before it runs.
BlkParm storedField(const char* bytes) {
  BlkParm p = linked("");
  std::memcpy(p.source, bytes, kBlockNameSize);
  CountedPtr<bStreamPlus> s(newbStreamPlusMem());
  {
    pStreamWriter w(s.get(), 1, 1);
    p.save(w);
  }
  BlobRef blob(s->Data(), static_cast<int32_t>(s->StreamSize()));
  pStreamR top(&blob);
  BlkParm back;
  back.load(top);
  return back;
}

TEST_F(SimPwm, AFullFieldRunsItsWholeExpression) {
  struct Case {
    const char* field;
    size_t off, on;  // 0, 0: always on
  };
  const Case cases[] = {
      {"--none--Duty+100", 0, 0},  // cut at 15 it would run "Duty+10"
      {"        Duty+100", 0, 0},
      {"SetpointTint/2.5", 15, 6},  // 75 / 2.5 = 30, where "Tint/2." gives 37.5
      {"SetpointOffset10", 13, 8},  // "SetpointOffset1" is a block, but no field this long names it
  };
  for (const Case& c : cases) {
    fresh();
    addAV("Duty", 0.0f);
    addAV("Setpoint", 90.0f);
    addAV("Tint", 75.0f);
    addAV("Offset10", 40.0f);
    addAV("SetpointOffset1", 70.0f);
    addPwm(storedField(c.field), 10.0);
    start();
    const std::string s = trace("W", 100);
    if (c.on == 0) {
      EXPECT_EQ(s, std::string(100, '1')) << c.field;
    } else {
      expectRuns(s, c.off, c.on, c.field);
    }
  }
}

TEST_F(SimPwm, AFieldThatNamesABlockReadsThatBlock) {
  // Run as an expression, the text from byte 8 of any of these fields
  // would give 45 (X * 3 or a decoy).
  const PwmFieldCase cases[] = {
      {"X", 18, 3},
      {"X\0\0\0\0\0\0\0X*3"s, 18, 3},  // a short name and its NULs, then text
      {"PumpSpeed", 7, 14},
      {"SupplyAirTemp", 7, 14},
      {"OutsideAirTemp1", 7, 14},  // the longest name a field keeps
  };
  for (const PwmFieldCase& c : cases) {
    fresh();
    addAV("X", 15.0f);
    for (const char* decoy : {"d", "rTemp", "irTemp1"}) addAV(decoy, 45.0f);
    for (const char* name : {"PumpSpeed", "SupplyAirTemp", "OutsideAirTemp1"}) addAV(name, 70.0f);
    addPwm(field(c.field), 10.0);
    start();
    expectRuns(trace("W", 100), c.off, c.on, c.field.c_str());
  }
}

TEST_F(SimPwm, FullAndZeroDutyNeverSwitch) {
  struct Case {
    double duty;
    int32_t invert;
    char level;
  };
  for (const Case& c : {Case{100.0, 0, '1'}, Case{0.0, 0, '0'}, Case{100.0, 1, '0'}, Case{0.0, 1, '1'}}) {
    fresh();
    addPwm(c.duty, 2.0, c.invert);
    start();
    const std::string s = trace("W", 60);
    EXPECT_EQ(s.substr(1), std::string(59, c.level)) << c.duty << " invert " << c.invert;
  }
}

TEST_F(SimPwm, WithoutCycleTheValueStays) {
  auto* p = add<PWMFncBlkDef>(BT_PWM, "W");
  p->input = constant(50.0);
  p->cycleTime = linked("NONE");
  start();
  EXPECT_EQ(trace("W", 10), "0000000000");
}

class SimCounter : public SimTiming {
 protected:
  CTRFncBlkDef* addCounter(int32_t countEdge, int32_t resetEdge, bool nonVolatile, const char* count = "C",
                           const char* reset = "R") {
    addAV("C", 0.0f);
    addAV("R", 0.0f);
    auto* c = add<CTRFncBlkDef>(BT_CTR, "N");
    setFixedText(c->countInput, count, kBlockNameSize);
    c->countEdge = countEdge;
    setFixedText(c->resetInput, reset, kBlockNameSize);
    c->resetEdge = resetEdge;
    c->nonVolatile = nonVolatile;
    return c;
  }
  void pulse(const char* name, float v) {
    ASSERT_TRUE(set(name, v));
    step();
  }
  bool nvChanged() {
    bool changed = false;
    EXPECT_TRUE(sim_->IsNVChanged(changed).IsOk());
    return changed;
  }
};

TEST_F(SimCounter, RisingAndFallingEdges) {
  addCounter(1, 0, false);
  start();
  step();
  pulse("C", 1.0f);
  EXPECT_EQ(table("N"), 0.0f);  // rising edge: no count in falling mode
  pulse("C", 0.0f);
  EXPECT_EQ(table("N"), 1.0f);
  pulse("C", 1.0f);
  pulse("C", 0.0f);
  EXPECT_EQ(table("N"), 2.0f);
  pulse("R", 1.0f);
  EXPECT_EQ(table("N"), 0.0f);
}

TEST_F(SimCounter, SourceOnAtTheFirstStepDoesNotCount) {
  addCounter(0, 0, false);
  start();
  ASSERT_TRUE(set("C", 1.0f));
  step(3);
  EXPECT_EQ(table("N"), 0.0f);
  pulse("C", 0.0f);
  pulse("C", 1.0f);
  EXPECT_EQ(table("N"), 1.0f);
}

TEST_F(SimCounter, CountAndResetInOneStepGiveZero) {
  addCounter(0, 0, false);
  start();
  step();
  pulse("C", 1.0f);
  pulse("C", 0.0f);
  ASSERT_TRUE(set("C", 1.0f));
  pulse("R", 1.0f);
  EXPECT_EQ(table("N"), 0.0f);
}

TEST_F(SimCounter, WithoutCountSourceTheResetIsNotLookedAt) {
  addCounter(0, 0, false, "NONE");
  start();
  step();
  ASSERT_TRUE(set("N", 4.0f));
  step();
  pulse("R", 1.0f);
  EXPECT_EQ(table("N"), 4.0f);
}

TEST_F(SimCounter, OnlyTheOptionMarksNonVolatileChanges) {
  for (bool option : {false, true}) {
    fresh();
    std::filesystem::remove_all(scratch_.dataFolder());  // no values kept from the last round
    addCounter(0, 0, option);
    start();
    step();
    // The write of the source marks the device; the save clears that.
    ASSERT_TRUE(set("C", 1.0f));
    ASSERT_TRUE(sim_->SaveNV().IsOk());
    step();
    EXPECT_EQ(table("N"), 1.0f);
    EXPECT_EQ(nvChanged(), option) << option;
  }
}

}  // namespace
