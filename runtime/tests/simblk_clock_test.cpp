// The simulated weekly clock, schedule and real-time clock blocks, on the
// test's clock (local time = UTC unless a test says otherwise).
#include <gtest/gtest.h>

#include <string>

#include "model/blk_clock.h"
#include "platform/systime.h"
#include "sim_helpers.h"

namespace {

// 2020-01-01 is a Wednesday.
uint64_t at(int year, int month, int day, int hour, int minute, int second, int ms = 0) {
  // The result is UTC in units of 100 ns, so tests can shift it by plain arithmetic: 5000000 is
  // half a second.
  SYSTEMTIME st;
  st.wYear = static_cast<uint16_t>(year);
  st.wMonth = static_cast<uint16_t>(month);
  st.wDay = static_cast<uint16_t>(day);
  st.wHour = static_cast<uint16_t>(hour);
  st.wMinute = static_cast<uint16_t>(minute);
  st.wSecond = static_cast<uint16_t>(second);
  st.wMilliseconds = static_cast<uint16_t>(ms);
  uint64_t ft = 0;
  EXPECT_TRUE(platform::systemTimeToFileTime(st, ft));
  return ft;
}

// Day indexes of the programs and schedules start at Monday = 0.
constexpr int kMon = 0, kWed = 2, kThu = 3;

class SimClock : public SimFixture {
 protected:
  SimClock() : tz_("TZ", "UTC0"), locale_("LC_ALL", "C") {}
  CLKFncBlkDef* addClock() { return add<CLKFncBlkDef>(BT_CLK, "K"); }
  // A slot is a quarter of an hour, 96 to a day, and endSlot is exclusive: 31 to 33 sets slots 31
  // and 32, which is 07:45 to 08:15.
  static void flag(CLKFncBlkDef* k, int program, int day, int firstSlot, int endSlot) {
    k->lines[program].days[day] = 1;
    for (int s = firstSlot; s < endSlot; ++s) k->lines[program].slots.slots[s] = 1;
  }
  // Steps the device and notes the output after each step, so character i belongs to step i + 1.
  std::string trace(const char* name, int32_t count) {
    std::string out;
    for (int32_t i = 0; i < count; ++i) {
      step();
      out += table(name) != 0.0f ? '1' : '0';
    }
    return out;
  }

  ScopedEnv tz_, locale_;
};

TEST_F(SimClock, NoProgramForTodayGivesZeroAllDay) {
  clock_.SetUtc(at(2020, 1, 1, 0, 0, 0));
  flag(addClock(), 0, kMon, 0, 96);
  start();
  for (int32_t hour = 0; hour < 24; ++hour) {
    step(7200);  // one hour
    EXPECT_EQ(table("K"), 0.0f) << hour;
  }
}

// Program 1 alone would give 1 from the start, so the zeros show that program 4 decides. Step 21
// is already past 08:00 but still uses the old reading; step 22, at 08:00:01, reads the clock
// again and finds slot 32. That reading then holds for the next 20 steps.
TEST_F(SimClock, LastProgramForTodayAndReadEveryTwentySecondStep) {
  clock_.SetUtc(at(2020, 1, 1, 7, 59, 50));
  CLKFncBlkDef* k = addClock();
  flag(k, 1, kWed, 31, 33);  // 07:45 to 08:15
  flag(k, 4, kWed, 32, 33);  // 08:00 to 08:15: the last one flagged wins
  flag(k, 5, kThu, 0, 96);
  start();
  // The time read at construction (07:59:50) stands for 21 steps.
  EXPECT_EQ(trace("K", 22), std::string(21, '0') + "1");
  step(20);
  ASSERT_EQ(table("K"), 1.0f);
}

// Midnight falls on step 10, yet the output stays 1 until the clock is read again on step 22, at
// 00:00:06 on Thursday.
TEST_F(SimClock, DayProgramIsChosenAgainAfterMidnight) {
  clock_.SetUtc(at(2020, 1, 1, 23, 59, 55));
  flag(addClock(), 0, kWed, 0, 96);  // all of Wednesday, nothing on Thursday
  start();
  EXPECT_EQ(trace("K", 22), std::string(21, '1') + "0");
}

// The limits are minutes of the day, 480 for 08:00 and 1020 for 17:00, and seconds are ignored. So
// 17:00:59 is still minute 1020 and on, while 17:01:00 is minute 1021 and off.
TEST_F(SimClock, ScheduleIncludesBothEnds) {
  struct Case {
    int day, hour, minute, second;
    float expected;
  };
  const Case cases[] = {{1, 7, 59, 59, 0.0f},  {1, 8, 0, 0, 1.0f},   {1, 12, 0, 0, 1.0f}, {1, 17, 0, 0, 1.0f},
                        {1, 17, 0, 59, 1.0f}, {1, 17, 1, 0, 0.0f},  {2, 12, 0, 0, 0.0f},  {6, 8, 0, 0, 0.0f}};
  for (const Case& c : cases) {
    fresh();
    // step() adds 0.5 s before the first reading.
    clock_.SetUtc(at(2020, 1, c.day, c.hour, c.minute, c.second) - 5000000ULL);
    auto* s = add<SCHFncBlkDef>(BT_SCH, "S");
    s->startMinutes[kWed] = 480;
    s->endMinutes[kWed] = 1020;
    s->startMinutes[kMon] = 0;  // 2020-01-06 is a Monday: end unset
    start();
    step();
    EXPECT_EQ(table("S"), c.expected) << c.day << " " << c.hour << ":" << c.minute << ":" << c.second;
  }
}

// Unlike the weekly clock, this block takes its first reading on step 1, at 17:00:50.5. The next
// comes 22 steps later, on step 23, so the output outlasts 17:01:00 by a few steps.
TEST_F(SimClock, ScheduleReadsTheClockAtTheFirstStepThenEveryTwentySecond) {
  clock_.SetUtc(at(2020, 1, 1, 17, 0, 50));
  auto* s = add<SCHFncBlkDef>(BT_SCH, "S");
  s->startMinutes[kWed] = 480;
  s->endMinutes[kWed] = 1020;
  start();
  EXPECT_EQ(trace("S", 23), std::string(22, '1') + "0");
}

TEST_F(SimClock, RealTimeClockCodesReadLocalTimeAndElapsedUtcDay) {
  // UTC Saturday 23:30:10.250 is Sunday 01:30:10.250 two hours east.
  FakeClock east(at(2020, 1, 4, 23, 30, 10, 250), 7200);
  for (int32_t code = 0; code <= 10; ++code) {
    auto* r = add<RTCFncBlkDef>(BT_RTC, ("R" + std::to_string(code)).c_str());
    // R10 carries -1, an item below the valid codes; it is expected to give 0, as code 9 does.
    r->item = code == 10 ? -1 : code;
  }
  start();
  east.AdvanceMs(500);
  sim_->Step(true);
  const float expected[] = {2020.0f, 1.0f, 5.0f, 1.0f, 30.0f, 10.0f, 0.0f, 84610.5f / 60.0f, 84610.5f, 0.0f, 0.0f};
  for (int32_t code = 0; code <= 10; ++code) {
    EXPECT_FLOAT_EQ(table(("R" + std::to_string(code)).c_str()), expected[code]) << code;
  }
  // Past UTC midnight the elapsed time counts from the new day.
  for (int32_t i = 0; i < 3600; ++i) {
    // step() would advance the fixture's own clock, so this test moves the eastern clock and steps
    // the device itself.
    east.AdvanceMs(500);
    sim_->Step(true);
  }
  // 3600 steps are 30 minutes, which takes UTC to 00:00:10.75 on the 5th. Local time is then
  // 02:00:10 on the same 5th, so the day of the month does not change.
  EXPECT_NEAR(table("R8"), 10.75f, 0.001f);
  EXPECT_EQ(table("R2"), 5.0f);
}

}  // namespace
