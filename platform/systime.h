// Broken-down times and the conversion of UTC to local time.
//
// Local time follows the TZ database of the C library: the TZ environment
// variable when set (a zone name or a POSIX rule string), else the system's
// zone. Each conversion uses the offset in force at the instant converted.
#pragma once

#include <cstdint>

// A calendar date and time of day, as the suite's records and device clocks
// carry it. wDayOfWeek counts from 0 for Sunday.
struct SYSTEMTIME {
  uint16_t wYear = 0;
  uint16_t wMonth = 0;
  uint16_t wDayOfWeek = 0;
  uint16_t wDay = 0;
  uint16_t wHour = 0;
  uint16_t wMinute = 0;
  uint16_t wSecond = 0;
  uint16_t wMilliseconds = 0;
};

namespace platform {

// A FILETIME (100-ns units since 1601-01-01) as calendar fields; false for
// values at or above 2^63, which have no calendar form.
bool fileTimeToSystemTime(uint64_t ft, SYSTEMTIME& st);
// Calendar fields to a FILETIME; false when a field is out of range
// (years 1601..30827, a real day of the month, hours 0..23, ...).
bool systemTimeToFileTime(const SYSTEMTIME& st, uint64_t& ft);
// True when the date part names a real day in years 1601..30827.
bool isValidDate(const SYSTEMTIME& st);
// True when the time-of-day fields are in range.
bool isValidTimeOfDay(const SYSTEMTIME& st);
// 0 for Sunday .. 6 for Saturday; the date must be valid.
int dayOfWeek(int year, int month, int day);
int daysInMonth(int year, int month);

// The local time-zone offset (local minus UTC, in seconds) at the UTC
// instant given as a FILETIME; false when the C library cannot convert it.
bool localOffsetSeconds(uint64_t utc, int64_t& offset);
// UTC FILETIME to local FILETIME with the offset at that instant.
bool utcToLocalFileTime(uint64_t utc, uint64_t& local);

}  // namespace platform
