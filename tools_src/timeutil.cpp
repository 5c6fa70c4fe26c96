/*
 * Reads the clock, does arithmetic on 64-bit FILETIME values and turns them into date and time
 * text. Current times come from theClock(), and the platform functions do the calendar and picture
 * work. Most of the text functions return a buffer kept per thread, so a result lasts until the
 * same function runs again on that thread. The only state shared between threads is the last
 * unique second handed out.
 */
#include "qvtoolslib/timeutil.h"

#include <atomic>
#include <cmath>
#include <cstdint>

#include "platform/filetime.h"
#include "qvtoolslib/clock.h"
#include "platform/localetext.h"
#include "qvtoolslib/textutil.h"

uint64_t getUtcFileTime() { return theClock().UtcNow(); }

uint64_t getLocalFileTime() { return theClock().LocalNow(); }

SYSTEMTIME* getLocalSystemTime(SYSTEMTIME* st) {
  // With a null st the clock is not read and null goes back.
  if (st != nullptr) platform::fileTimeToSystemTime(getLocalFileTime(), *st);
  return st;
}

void getLocalTime(SYSTEMTIME* st) { getLocalSystemTime(st); }

uint64_t utcDayStartFileTime() {
  constexpr uint64_t kDay = 86400ULL * kFileTimeUnitsPerSecond;
  const uint64_t now = getUtcFileTime();
  // FILETIME counts from a midnight in UTC, so the remainder is the time passed since the day
  // began.
  return now - now % kDay;
}

uint64_t zeroTime64() { return 0; }

namespace {
std::atomic<uint32_t> g_lastUniqueSeconds{0};
}  // namespace

// Hands out the current second, or one more than the last when that second is already used or the
// clock went back: after 100, the seconds 100, 95 and 103 give 101, 102 and 103. Only the low 32
// bits of the second count are kept.
uint32_t nextUniqueSecondsAt(uint64_t utcNow) {
  const auto secs = static_cast<uint32_t>(utcNow / kFileTimeUnitsPerSecond);
  uint32_t last = g_lastUniqueSeconds.load();
  uint32_t next = 0;
  do {
    next = secs > last ? secs : last + 1;
  } while (!g_lastUniqueSeconds.compare_exchange_weak(last, next));
  return next;
}

uint32_t nextUniqueSeconds() { return nextUniqueSecondsAt(getUtcFileTime()); }

uint64_t fileTimeAddSecs(uint64_t t, int32_t seconds) {
  // Widened before multiplying, as the product soon exceeds 32 bits. A negative amount wraps as
  // unsigned and so moves t back.
  return t + static_cast<uint64_t>(static_cast<int64_t>(seconds) * static_cast<int64_t>(kFileTimeUnitsPerSecond));
}

uint64_t fileTimeSubSecs(uint64_t t, int32_t seconds) {
  return t - static_cast<uint64_t>(static_cast<int64_t>(seconds) * static_cast<int64_t>(kFileTimeUnitsPerSecond));
}

// Keeps fractions down to one FILETIME unit of 100 ns: 0.25 adds 2500000. A NaN leaves t as it is.
uint64_t fileTimeAddSeconds(uint64_t t, double seconds) {
  const double ticks = seconds * static_cast<double>(kFileTimeUnitsPerSecond);
  int64_t delta = 0;
  // Out-of-range and NaN amounts saturate instead of converting undefinedly.
  if (ticks >= 9.2e18) delta = INT64_MAX;
  else if (ticks <= -9.2e18) delta = INT64_MIN;
  else if (!std::isnan(ticks)) delta = static_cast<int64_t>(ticks);
  return t + static_cast<uint64_t>(delta);
}

// Positive when b is the later time. The unsigned difference is read as signed, so an earlier b
// gives a negative result instead of a huge one.
double fileTimeDiffSeconds(uint64_t a, uint64_t b) {
  return static_cast<double>(static_cast<int64_t>(b - a)) / static_cast<double>(kFileTimeUnitsPerSecond);
}

bool int64Less(uint32_t aLow, int32_t aHigh, uint32_t bLow, int32_t bHigh) {
  // The signed high words decide; the low words count only when those are equal, and compare as
  // unsigned.
  return aHigh < bHigh || (aHigh == bHigh && aLow < bLow);
}

bool int64Greater(uint32_t aLow, int32_t aHigh, uint32_t bLow, int32_t bHigh) {
  return aHigh > bHigh || (aHigh == bHigh && aLow > bLow);
}

namespace {

struct DateTimeFormat {
  const char* date;
  const char* time;  // null: date only
};

// Quoted parts of a picture are literal text. With English names, 5 March 2024 at 02:15:09 reads
// "5Mar2024_021509" in format 5; an unknown number gives the short date "5-Mar-24".
DateTimeFormat pictureOf(int format) {
  switch (format) {
    case 1: return {"dddd',' d'-'MMMM'-'yyyy", nullptr};
    case 2: return {"dMMMyyyy", nullptr};
    case 3: return {"d'-'MMM'-'yy", " hh':'mm':'ss tt"};
    case 4: return {"dddd',' d'-'MMMM'-'yyyy", " hh':'mm':'ss tt"};
    case 5: return {"dMMMyyyy", "'_'hhmmss"};
    default: return {"d'-'MMM'-'yy", nullptr};
  }
}

// UTC FILETIME to local calendar fields.
bool localSystemTime(uint64_t utc, SYSTEMTIME& st) {
  uint64_t local = 0;
  // The second conversion runs only if the first succeeded, so st is filled from a valid local
  // time or the result is false.
  return platform::utcToLocalFileTime(utc, local) && platform::fileTimeToSystemTime(local, st);
}

}  // namespace

const char* formatDateTime(int format, const SYSTEMTIME* st) {
  thread_local char text[256];
  SYSTEMTIME now;
  // now is declared at function level because st points to it until the end.
  if (st == nullptr) st = getLocalSystemTime(&now);
  const DateTimeFormat f = pictureOf(format);
  char date[256];
  char time[256];
  if (!platform::formatDatePicture(*st, f.date, date, sizeof date)) copyString(date, "**Date Error**", sizeof date);
  clearString(time);
  if (f.time != nullptr && !platform::formatTimePicture(*st, f.time, time, sizeof time))
    copyString(time, "**time Error**", sizeof time);
  formatToBuffer(text, sizeof text, "%s%s", date, time);
  return text;
}

// Use the returned pointer, not buf: if the date fails, it points to a constant error text and buf
// is left untouched. If only the time fails, the date stands alone.
const char* formatFileTimeLocal(uint64_t t, char* buf, int size) {
  static const char kError[] = " ** err ** ";
  SYSTEMTIME st;
  char date[128];
  char time[128];
  if (!localSystemTime(t, st) ||
      !platform::formatDatePicture(st, platform::userLongDatePicture().c_str(), date, sizeof date))
    return kError;
  formatToBuffer(buf, size, "%s", date);
  if (platform::formatTimePicture(st, platform::userTimePicture().c_str(), time, sizeof time)) {
    // Holds the separator's 2 characters, up to 127 of the time and the terminator.
    char part[132];
    formatToBuffer(part, sizeof part, ", %s", time);
    appendString(buf, part, size);
  }
  return buf;
}

const char* fileTimeToLocalDateText(uint64_t t) {
  thread_local char text[256];
  SYSTEMTIME st;
  if (!localSystemTime(t, st) ||
      !platform::formatDatePicture(st, platform::userShortDatePicture().c_str(), text, sizeof text))
    copyString(text, "time err", sizeof text);
  return text;
}

const char* fileTimeToLocalTimeText(uint64_t t) {
  thread_local char text[256];
  SYSTEMTIME st;
  if (!localSystemTime(t, st) ||
      !platform::formatTimePicture(st, platform::userTimePicture().c_str(), text, sizeof text))
    copyString(text, "time err", sizeof text);
  return text;
}

const char* fileTimeToClockText(uint64_t t) {
  thread_local char text[64];
  SYSTEMTIME st;
  // If the local conversion fails, the fields are taken from t directly, so the text then shows
  // UTC.
  if (!localSystemTime(t, st)) platform::fileTimeToSystemTime(t, st);
  // Hours run from 0 to 11, so noon shows as 00. The seconds are padded to 6 characters with the
  // point: 15:04:07 and 250 ms gives "03:04:07.250".
  formatToBuffer(text, sizeof text, "%02d:%02d:%06.3f", st.wHour % 12, st.wMinute,
                 st.wSecond + st.wMilliseconds / 1000.0);
  return text;
}

// Shares the thread's buffer with fileTimeToClockText, so either call overwrites the other's text.
const char* currentClockText() { return fileTimeToClockText(getUtcFileTime()); }
