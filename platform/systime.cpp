/*
 * Converts between 100-ns tick counts from 1601 and calendar fields, and finds the local offset
 * for a UTC instant. Calendar work goes through day numbers relative to 1970, computed
 * arithmetically without the C library, so it needs no lock. Only the offset lookup asks the C
 * library, and it holds one mutex while it refreshes the zone and reads it. The UTC-to-local
 * conversion adds that offset to the tick count.
 */
#include "platform/systime.h"

#include <cstdlib>
#include <ctime>
#include <mutex>
#include <string>

#include "platform/filetime.h"

namespace platform {
namespace {

constexpr uint64_t kTicksPerDay = 86400ULL * kFileTimePerSecond;
// Days from 1601-01-01 to 1970-01-01.
constexpr int64_t kDays1601To1970 = 134774;

// Days since 1970-01-01 of a proleptic Gregorian date.
int64_t daysFromCivil(int64_t y, int64_t m, int64_t d) {
  // Years run from March here, so a leap day is the last day of its year. 1970-01-01 becomes month
  // 10 of 1969: era 4, yoe 369, doy 306, doe 135080, and 4 * 146097 + 135080 - 719468 = 0.
  y -= m <= 2 ? 1 : 0;
  // Division truncates toward zero, so negative years are shifted first to round down and keep yoe
  // in 0..399.
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

void civilFromDays(int64_t z, int64_t& y, int64_t& m, int64_t& d) {
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t doe = z - era * 146097;
  // Takes the leap days out before dividing by 365. On an era's last day, doe 146096, this gives
  // 145999 / 365 = 399; without the last term it would be 400.
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  d = doy - (153 * mp + 2) / 5 + 1;
  m = mp < 10 ? mp + 3 : mp - 9;
  y = yoe + era * 400 + (m <= 2 ? 1 : 0);
}

bool isLeap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

std::mutex& tzLock() {
  static std::mutex m;
  return m;
}

// The TZ value the C library's zone was last read for. Reading the zone
// (tzset) costs a look at the zone files each time; it is repeated only when
// TZ has changed since. Called under tzLock.
void readZoneWhenChanged() {
  static bool read = false;
  static bool hadTz = false;
  static std::string lastTz;
  const char* tz = std::getenv("TZ");
  const bool hasTz = tz != nullptr;
  // A switch between set and unset counts as a change too. The value is compared with a copy,
  // since getenv's pointer may not outlive a change to the environment.
  if (read && hasTz == hadTz && (!hasTz || lastTz == tz)) return;
  tzset();
  read = true;
  hadTz = hasTz;
  lastTz = hasTz ? tz : "";
}

}  // namespace

int daysInMonth(int year, int month) {
  static const int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month < 1 || month > 12) return 0;
  return month == 2 && isLeap(year) ? 29 : kDays[month - 1];
}

int dayOfWeek(int year, int month, int day) {
  const int64_t days = daysFromCivil(year, month, day);  // 1970-01-01 was a Thursday
  // Day 0 gives 4, Thursday. Before 1970 the remainder can be negative: day -5 gives -1, moved up
  // to 6, Saturday.
  const int64_t w = (days + 4) % 7;
  return static_cast<int>(w < 0 ? w + 7 : w);
}

bool isValidDate(const SYSTEMTIME& st) {
  return st.wYear >= 1601 && st.wYear <= 30827 && st.wMonth >= 1 && st.wMonth <= 12 && st.wDay >= 1 &&
         st.wDay <= daysInMonth(st.wYear, st.wMonth);
}

bool isValidTimeOfDay(const SYSTEMTIME& st) {
  return st.wHour <= 23 && st.wMinute <= 59 && st.wSecond <= 59 && st.wMilliseconds <= 999;
}

bool fileTimeToSystemTime(uint64_t ft, SYSTEMTIME& st) {
  if (ft >= 0x8000000000000000ULL) return false;
  const uint64_t days = ft / kTicksPerDay;
  const uint64_t rest = ft % kTicksPerDay;
  int64_t y = 0, m = 0, d = 0;
  civilFromDays(static_cast<int64_t>(days) - kDays1601To1970, y, m, d);
  st.wYear = static_cast<uint16_t>(y);
  st.wMonth = static_cast<uint16_t>(m);
  st.wDay = static_cast<uint16_t>(d);
  st.wDayOfWeek = static_cast<uint16_t>((days + 1) % 7);  // 1601-01-01 was a Monday
  // Ticks below a millisecond are dropped, so converting back can give a slightly smaller value.
  const uint64_t ms = rest / 10000;
  st.wHour = static_cast<uint16_t>(ms / 3600000);
  st.wMinute = static_cast<uint16_t>(ms / 60000 % 60);
  st.wSecond = static_cast<uint16_t>(ms / 1000 % 60);
  st.wMilliseconds = static_cast<uint16_t>(ms % 1000);
  return true;
}

// wDayOfWeek is ignored, and ft stays untouched on failure. The lower year limit of 1601 keeps the
// day count from going negative before the unsigned cast.
bool systemTimeToFileTime(const SYSTEMTIME& st, uint64_t& ft) {
  if (!isValidDate(st) || !isValidTimeOfDay(st)) return false;
  const int64_t days = daysFromCivil(st.wYear, st.wMonth, st.wDay) + kDays1601To1970;
  const uint64_t ms = ((static_cast<uint64_t>(st.wHour) * 60 + st.wMinute) * 60 + st.wSecond) * 1000 +
                      st.wMilliseconds;
  ft = static_cast<uint64_t>(days) * kTicksPerDay + ms * 10000;
  return true;
}

bool localOffsetSeconds(uint64_t utc, int64_t& offset) {
  if (utc >= 0x8000000000000000ULL) return false;
  // Both sides are made signed before subtracting, because instants before 1970 give negative
  // seconds.
  const int64_t secs = static_cast<int64_t>(utc / kFileTimePerSecond) - static_cast<int64_t>(kFileTimeUnixEpochSeconds);
  const time_t t = static_cast<time_t>(secs);
  tm parts{};
  {
    // localtime_r alone need not pick up a changed TZ.
    std::lock_guard<std::mutex> guard(tzLock());
    readZoneWhenChanged();
    if (localtime_r(&t, &parts) == nullptr) return false;
  }
  offset = parts.tm_gmtoff;
  return true;
}

bool utcToLocalFileTime(uint64_t utc, uint64_t& local) {
  int64_t offset = 0;
  if (!localOffsetSeconds(utc, offset)) return false;
  const int64_t ticks = offset * static_cast<int64_t>(kFileTimePerSecond);
  // West of UTC, an instant within the offset of 1601 would wrap below zero: utc 0 at -18000
  // seconds is refused.
  if (ticks < 0 && utc < static_cast<uint64_t>(-ticks)) return false;
  // A negative ticks wraps as unsigned, and the modular sum is then the intended subtraction.
  local = utc + static_cast<uint64_t>(ticks);
  return local < 0x8000000000000000ULL;
}

}  // namespace platform
