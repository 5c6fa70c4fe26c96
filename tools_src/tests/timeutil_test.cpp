/*
 * Checks the file time helpers: calendar conversion, zone handling, arithmetic and the text forms.
 * A file time counts 100 ns units from 1601-01-01 UTC, and the tests build theirs from calendar
 * fields through ft. Zone results depend on the TZ variable, which is state of the whole process,
 * so tests that need a certain zone set it through TzScope or restore it by hand. The unique
 * seconds counter is also kept between calls, and its test relies on that.
 */
#include "qvtoolslib/timeutil.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

#include "platform/filetime.h"

namespace {

// Names and formats of the C locale, whatever the developer's environment.
const bool g_cLocale = [] {
  // Runs while globals are initialised, before any test starts, so month and weekday names come
  // out in English.
  setenv("LC_ALL", "C", 1);
  return true;
}();

// Sets TZ for one test and restores it afterwards.
class TzScope {
 public:
  // The old value is copied into a string because the pointer from getenv may become invalid once
  // setenv changes the variable. had_ keeps an unset TZ apart from an empty one, which the C
  // library treats differently.
  explicit TzScope(const char* tz) {
    const char* old = getenv("TZ");
    had_ = old != nullptr;
    if (had_) old_ = old;
    setenv("TZ", tz, 1);
    tzset();
  }
  ~TzScope() {
    if (had_) setenv("TZ", old_.c_str(), 1);
    else unsetenv("TZ");
    // Needed after the change so that the C library drops the test's zone.
    tzset();
  }

 private:
  bool had_ = false;
  std::string old_;
};

// Converts UTC calendar fields to a file time. A date that cannot be converted records a failure.
uint64_t ft(int y, int mo, int d, int h, int mi, int s, int ms = 0) {
  SYSTEMTIME st;
  st.wYear = static_cast<uint16_t>(y);
  st.wMonth = static_cast<uint16_t>(mo);
  st.wDay = static_cast<uint16_t>(d);
  st.wHour = static_cast<uint16_t>(h);
  st.wMinute = static_cast<uint16_t>(mi);
  st.wSecond = static_cast<uint16_t>(s);
  st.wMilliseconds = static_cast<uint16_t>(ms);
  uint64_t v = 0;
  EXPECT_TRUE(platform::systemTimeToFileTime(st, v));
  return v;
}

// Goes to a file time and back so that the day of the week is filled in, which the long date
// formats print.
SYSTEMTIME sysTime(int y, int mo, int d, int h, int mi, int s) {
  SYSTEMTIME st;
  EXPECT_TRUE(platform::fileTimeToSystemTime(ft(y, mo, d, h, mi, s), st));
  return st;
}

// "Europe/Berlin" without the zone files: CET, CEST from the last Sunday in
// March to the last Sunday in October.
constexpr const char* kBerlin = "CET-1CEST,M3.5.0,M10.5.0/3";

}  // namespace

TEST(TimeCalendar, KnownInstants) {
  EXPECT_TRUE(g_cLocale);
  EXPECT_EQ(ft(1601, 1, 1, 0, 0, 0), 0u);
  // The distance from 1601 to 1970 is 11644473600 seconds, times 10,000,000 units per second.
  EXPECT_EQ(ft(1970, 1, 1, 0, 0, 0), 116444736000000000ull);
  SYSTEMTIME st;
  ASSERT_TRUE(platform::fileTimeToSystemTime(ft(2017, 3, 5, 14, 30, 5, 250), st));
  EXPECT_EQ(st.wDayOfWeek, 0);  // a Sunday
  EXPECT_EQ(st.wMilliseconds, 250);
  // The added 10,000,000 units are one second, which carries through the leap day into 1 March.
  ASSERT_TRUE(platform::fileTimeToSystemTime(ft(2024, 2, 29, 23, 59, 59) + 10000000, st));
  EXPECT_EQ(st.wMonth, 3);
  EXPECT_EQ(st.wDay, 1);
  EXPECT_EQ(st.wHour, 0);
  // Values with the top bit set are refused, which the "time err" checks further down rely on as
  // well.
  EXPECT_FALSE(platform::fileTimeToSystemTime(0x8000000000000000ull, st));
  SYSTEMTIME bad;
  bad.wYear = 2023;
  bad.wMonth = 2;
  bad.wDay = 29;
  uint64_t v;
  // 29 February 2023 does not exist and is refused, not moved to 1 March.
  EXPECT_FALSE(platform::systemTimeToFileTime(bad, v));
}

TEST(TimeClock, UtcAndDayStart) {
  const uint64_t before = getUtcFileTime();
  const uint64_t start = utcDayStartFileTime();
  EXPECT_LE(start, before);
  EXPECT_LT(before - start, 86400ull * kFileTimeUnitsPerSecond + kFileTimeUnitsPerSecond);
  // File times begin at midnight and days have a fixed length here, so a day start divides evenly
  // by 86400 seconds.
  EXPECT_EQ(start % (86400ull * kFileTimeUnitsPerSecond), 0u);
  EXPECT_EQ(zeroTime64(), 0u);
}

TEST(TimeClock, LocalFollowsZone) {
  TzScope tz("EST5EDT,M3.2.0,M11.1.0");
  const uint64_t utc = getUtcFileTime();
  const uint64_t local = getLocalFileTime();
  // The difference is the second argument minus the first, so a zone behind UTC gives a positive
  // number: 4 hours in summer, 5 in winter. Five seconds of slack cover the two separate clock
  // readings.
  const double behind = fileTimeDiffSeconds(local, utc);
  EXPECT_TRUE((behind > 4 * 3600 - 5 && behind < 4 * 3600 + 5) || (behind > 5 * 3600 - 5 && behind < 5 * 3600 + 5))
      << behind;
  SYSTEMTIME st;
  getLocalSystemTime(&st);
  EXPECT_GE(st.wYear, 2024);
}

// The zone is read once, and again when TZ changes, whether or not the
// changer called tzset itself; unsetting TZ goes back to the system zone.
TEST(TimeClock, ZoneIsReadAgainWhenTzChanges) {
  // TzScope is not used here because it calls tzset, and the test has to change TZ without that
  // call.
  const char* old = getenv("TZ");
  const std::string saved = old != nullptr ? old : "";
  const uint64_t winter = ft(2021, 1, 15, 12, 0, 0);
  uint64_t local = 0;
  setenv("TZ", "UTC0", 1);
  ASSERT_TRUE(platform::utcToLocalFileTime(winter, local));
  EXPECT_EQ(local, winter);
  setenv("TZ", kBerlin, 1);
  ASSERT_TRUE(platform::utcToLocalFileTime(winter, local));
  EXPECT_EQ(local, fileTimeAddSecs(winter, 3600));
  setenv("TZ", "EST5EDT,M3.2.0,M11.1.0", 1);
  ASSERT_TRUE(platform::utcToLocalFileTime(winter, local));
  EXPECT_EQ(local, fileTimeSubSecs(winter, 5 * 3600));
  unsetenv("TZ");
  int64_t offset = 0;
  EXPECT_TRUE(platform::localOffsetSeconds(winter, offset));
  // localtime_r need not look at TZ again by itself, so tzset must come first for the reference
  // offset to use the system zone.
  tzset();
  // Converts to Unix time: whole seconds since 1601, less the seconds between 1601 and 1970.
  time_t t = static_cast<time_t>(winter / kFileTimeUnitsPerSecond - platform::kFileTimeUnixEpochSeconds);
  tm parts{};
  ASSERT_NE(localtime_r(&t, &parts), nullptr);
  EXPECT_EQ(offset, parts.tm_gmtoff);
  if (old != nullptr) setenv("TZ", saved.c_str(), 1);
  tzset();
}

TEST(TimeClock, UniqueSecondsStrictlyIncrease) {
  const uint64_t t = ft(2030, 1, 1, 0, 0, 0);
  // The first number is not compared with a fixed value, since the counter is shared by the
  // process and may have moved before. Each call gives the clock's second or the last number plus
  // one, whichever is later.
  const uint32_t a = nextUniqueSecondsAt(t);
  const uint32_t b = nextUniqueSecondsAt(t);
  EXPECT_EQ(b, a + 1);
  const uint32_t c = nextUniqueSecondsAt(t - 3600 * kFileTimeUnitsPerSecond);  // the clock went back
  EXPECT_EQ(c, b + 1);
  const uint32_t d = nextUniqueSecondsAt(t + 100 * kFileTimeUnitsPerSecond);
  // The number is the count of seconds since 1601 cut to 32 bits: for the start of 2030,
  // 13537929600 becomes 653027712.
  EXPECT_EQ(d, static_cast<uint32_t>(t / kFileTimeUnitsPerSecond + 100));
  EXPECT_EQ(nextUniqueSeconds(), d + 1);  // the real clock is years behind
}

TEST(TimeArithmetic, AddAndDiff) {
  const uint64_t t = ft(2020, 12, 31, 23, 59, 0);
  EXPECT_DOUBLE_EQ(fileTimeDiffSeconds(t, fileTimeAddSecs(t, 90)), 90.0);
  EXPECT_DOUBLE_EQ(fileTimeDiffSeconds(fileTimeAddSecs(t, 90), t), -90.0);
  EXPECT_EQ(fileTimeSubSecs(fileTimeAddSecs(t, 61), 61), t);
  EXPECT_EQ(fileTimeAddSecs(t, -60), ft(2020, 12, 31, 23, 58, 0));
  EXPECT_EQ(fileTimeAddSecs(t, 60), ft(2021, 1, 1, 0, 0, 0));
  EXPECT_EQ(fileTimeAddSeconds(t, 1.5), t + 15000000);
  // A step too large for a signed 64-bit number is held at INT64_MAX units, where a plain
  // conversion from double would be undefined.
  EXPECT_EQ(fileTimeAddSeconds(t, 1e300), t + static_cast<uint64_t>(INT64_MAX));
}

TEST(TimeArithmetic, HalvesCompare) {
  // Each value is given as low half, then high half. Here 0xFFFFFFFF with 0 is one less than 0
  // with 1, so comparing the low halves first would give the wrong answer.
  EXPECT_TRUE(int64Less(0xFFFFFFFF, 0, 0, 1));
  EXPECT_FALSE(int64Greater(0xFFFFFFFF, 0, 0, 1));
  // The high half is signed: 5 with -1 is -4294967291 and so less than zero.
  EXPECT_TRUE(int64Less(5, -1, 0, 0));
  EXPECT_TRUE(int64Greater(2, 3, 1, 3));
  EXPECT_FALSE(int64Less(1, 3, 1, 3));
}

TEST(TimeText, FormatDateTimeTable) {
  const SYSTEMTIME st = sysTime(2017, 3, 5, 14, 30, 5);
  struct Case { int format; const char* text; };
  // Unknown numbers such as 99 fall back to the short date of format 0. Format 5 uses the 12-hour
  // clock without AM or PM, so 14:30:05 ends as 023005.
  const Case cases[] = {
      {1, "Sunday, 5-March-2017"},
      {2, "5Mar2017"},
      {3, "5-Mar-17 02:30:05 PM"},
      {4, "Sunday, 5-March-2017 02:30:05 PM"},
      {5, "5Mar2017_023005"},
      {0, "5-Mar-17"},
      {99, "5-Mar-17"},
  };
  for (const auto& c : cases) EXPECT_STREQ(formatDateTime(c.format, &st), c.text) << c.format;
  // Hour 0 has to print as 12 AM on the 12-hour clock.
  const SYSTEMTIME midnight = sysTime(2000, 1, 1, 0, 5, 9);
  EXPECT_STREQ(formatDateTime(3, &midnight), "1-Jan-00 12:05:09 AM");
}

TEST(TimeText, FormatDateTimeErrors) {
  SYSTEMTIME st = sysTime(2017, 3, 5, 14, 30, 5);
  st.wMonth = 13;
  // Date and time are checked separately: a bad month replaces only the date part, a bad hour only
  // the time part, and the other half still prints.
  EXPECT_STREQ(formatDateTime(3, &st), "**Date Error** 02:30:05 PM");
  st.wMonth = 3;
  st.wHour = 24;
  EXPECT_STREQ(formatDateTime(3, &st), "5-Mar-17**time Error**");
}

TEST(TimeText, FormatDateTimeNow) {
  TzScope tz("UTC0");
  SYSTEMTIME st;
  getLocalSystemTime(&st);
  // Copied into a string before the second call, so the comparison holds even if both calls return
  // the same storage.
  const std::string expect = formatDateTime(0, &st);
  EXPECT_EQ(std::string(formatDateTime(0, nullptr)), expect);
}

TEST(TimeText, ClockTextAcrossZones) {
  {
    TzScope tz("UTC0");
    // This clock shows the hour modulo 12, so noon is 00 and 14:30 is 02:30, unlike
    // formatDateTime, which prints 12. The two Berlin checks below also come to local noon, 10 + 2
    // and 11 + 1.
    EXPECT_STREQ(fileTimeToClockText(ft(2021, 6, 1, 12, 0, 1, 500)), "00:00:01.500");
    EXPECT_STREQ(fileTimeToClockText(ft(2021, 6, 1, 14, 30, 5, 250)), "02:30:05.250");
  }
  {
    TzScope tz(kBerlin);  // summer: UTC+2
    EXPECT_STREQ(fileTimeToClockText(ft(2021, 6, 1, 10, 0, 1, 500)), "00:00:01.500");
  }
  {
    TzScope tz(kBerlin);  // winter: UTC+1
    EXPECT_STREQ(fileTimeToClockText(ft(2021, 1, 1, 11, 0, 1, 500)), "00:00:01.500");
  }
  EXPECT_EQ(std::string(currentClockText()).size(), 12u);
}

TEST(TimeText, LocalTextsAroundYearBoundary) {
  // 2020-12-31 23:30 UTC is already the new year in Berlin, still the old
  // one in New York.
  const uint64_t t = ft(2020, 12, 31, 23, 30, 0);
  {
    TzScope tz("UTC0");
    EXPECT_STREQ(fileTimeToLocalDateText(t), "12/31/20");
    EXPECT_STREQ(fileTimeToLocalTimeText(t), "23:30:00");
  }
  {
    TzScope tz(kBerlin);
    EXPECT_STREQ(fileTimeToLocalDateText(t), "01/01/21");
    EXPECT_STREQ(fileTimeToLocalTimeText(t), "00:30:00");
  }
  {
    TzScope tz("EST5EDT,M3.2.0,M11.1.0");
    EXPECT_STREQ(fileTimeToLocalDateText(t), "12/31/20");
    EXPECT_STREQ(fileTimeToLocalTimeText(t), "18:30:00");
  }
  EXPECT_STREQ(fileTimeToLocalDateText(0xFFFFFFFFFFFFFFFFull), "time err");
  EXPECT_STREQ(fileTimeToLocalTimeText(0xFFFFFFFFFFFFFFFFull), "time err");
}

TEST(TimeText, LocalTextsAroundDayBoundaryAndDst) {
  TzScope tz(kBerlin);
  // The spring change: 01:00 UTC on 2021-03-28 is 03:00 CEST; a second
  // earlier it is 01:59:59 CET.
  const uint64_t change = ft(2021, 3, 28, 1, 0, 0);
  EXPECT_STREQ(fileTimeToLocalTimeText(change), "03:00:00");
  EXPECT_STREQ(fileTimeToLocalTimeText(change - kFileTimeUnitsPerSecond), "01:59:59");
  // 22:59:59 UTC is still the same day; 23:00:00 UTC the next one.
  EXPECT_STREQ(fileTimeToLocalDateText(ft(2021, 7, 14, 21, 59, 59)), "07/14/21");
  // Berlin is two hours ahead in July, so 22:00:00 UTC is midnight at the start of the 15th.
  EXPECT_STREQ(fileTimeToLocalDateText(ft(2021, 7, 14, 22, 0, 0)), "07/15/21");
}

TEST(TimeText, FileTimeLocalLongForm) {
  TzScope tz(kBerlin);
  char buf[kFileTimeLocalSize];
  EXPECT_STREQ(formatFileTimeLocal(ft(2017, 3, 5, 13, 30, 5), buf, sizeof buf), "Sunday, March 5, 2017, 14:30:05");
  EXPECT_STREQ(formatFileTimeLocal(0xFFFFFFFFFFFFFFFFull, buf, sizeof buf), " ** err ** ");
  char small[10];
  // The size counts the NUL, so ten bytes keep the first nine characters of the long form.
  EXPECT_STREQ(formatFileTimeLocal(ft(2017, 3, 5, 13, 30, 5), small, sizeof small), "Sunday, M");
}
