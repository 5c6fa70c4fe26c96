// Date and time helpers over FILETIME values (unsigned 64-bit counts of
// 100-ns units since 1601-01-01, UTC unless a helper says local) and
// SYSTEMTIME records.
//
// The helpers that return text hand out a buffer of their own, one per
// thread, that the next call of the same helper on that thread overwrites.
#pragma once

#include <cstdint>

#include "platform/systime.h"

constexpr uint64_t kFileTimeUnitsPerSecond = 10000000ULL;

// Clock.
uint64_t getUtcFileTime();
uint64_t getLocalFileTime();
SYSTEMTIME* getLocalSystemTime(SYSTEMTIME* st);
void getLocalTime(SYSTEMTIME* st);
uint64_t utcDayStartFileTime();
uint64_t zeroTime64();
// Whole seconds since 1601-01-01 UTC modulo 2^32, strictly increasing from
// call to call in this process.
uint32_t nextUniqueSeconds();
// The same with the clock reading given (a UTC FILETIME).
uint32_t nextUniqueSecondsAt(uint64_t utcNow);

// Arithmetic.
uint64_t fileTimeAddSecs(uint64_t t, int32_t seconds);
uint64_t fileTimeSubSecs(uint64_t t, int32_t seconds);
uint64_t fileTimeAddSeconds(uint64_t t, double seconds);
// Seconds from a to b.
double fileTimeDiffSeconds(uint64_t a, uint64_t b);
// 64-bit values as (low, high) halves: high halves signed, low unsigned.
bool int64Less(uint32_t aLow, int32_t aHigh, uint32_t bLow, int32_t bHigh);
bool int64Greater(uint32_t aLow, int32_t aHigh, uint32_t bLow, int32_t bHigh);

// Texts.
// The date (and for formats 3, 4 and 5 the time) of st, null meaning now in
// local time. 1 "Sunday, 5-March-2017", 2 "5Mar2017", 3 "5-Mar-17 02:30:05
// PM", 4 "Sunday, 5-March-2017 02:30:05 PM", 5 "5Mar2017_023005", any other
// "5-Mar-17".
const char* formatDateTime(int format, const SYSTEMTIME* st);
constexpr int kFileTimeLocalSize = 258;
// The UTC time t in local time: long date, ", ", time. Returns buf, or the
// text " ** err ** " when the date cannot be formatted.
const char* formatFileTimeLocal(uint64_t t, char* buf, int size);
// Local short date and local time of day of a UTC time; "time err" on failure.
const char* fileTimeToLocalDateText(uint64_t t);
const char* fileTimeToLocalTimeText(uint64_t t);
// "hh:mm:ss.mmm" of the local time of a UTC time, the hour modulo 12.
const char* fileTimeToClockText(uint64_t t);
const char* currentClockText();
