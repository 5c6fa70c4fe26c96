// The markers, values, spans, positions and device keys that every piece of
// history shares: the recorder's store, its views, merged histories and the
// packed history blob.
#pragma once

#include <cstdint>

// Times are FILETIMEs (100-ns units since 1601-01-01 UTC) handled as signed
// 64-bit quantities, so that order and means stay right for any stored value.
using HistTime = int64_t;

// 2000-01-01 00:00:00 UTC: the time that stands for none. Means of times are
// taken as offsets from it.
constexpr HistTime HistNoTime = 125911584000000000LL;
// The blank value -1e37 (float bits 0xFCF0BDC2).
constexpr uint32_t kHistNoValueBits = 0xFCF0BDC2u;
constexpr float HistNoValue = -1e37f;

// One point in one record: the average, least and greatest value seen during
// the record's interval.
struct HistPointValue {
  float average = HistNoValue;
  float minimum = HistNoValue;
  float maximum = HistNoValue;
};

inline HistPointValue histBlankValue() { return HistPointValue{}; }

// {segment, record}, both from 0; {-1, -1} is no position.
struct HistPosition {
  int32_t segment = -1;
  int32_t record = -1;
  bool operator==(const HistPosition&) const = default;
};

// From start to end, both included. A span whose start is HistNoTime is
// empty.
struct HistTimeSpan {
  HistTime start = HistNoTime;
  HistTime end = HistNoTime;

  bool IsEmpty() const { return start == HistNoTime; }
  void SetEmpty() { start = end = HistNoTime; }
  // 0 before the span, 1 inside it (ends included), 2 after it.
  int32_t Classify(HistTime t) const;
  // How other lies against this span: 0 apart; 1 starts inside and ends
  // after; 2 starts before and ends inside; 3 inside; 4 covers this span.
  int32_t Relation(const HistTimeSpan& other) const;
  void Union(const HistTimeSpan& other);
  // "Empty Time Interval", or "start -> end" in local date and time.
  const char* Text(char* buf, int32_t size) const;
  double LengthSeconds() const;
  bool operator==(const HistTimeSpan&) const = default;
};

// Takes part into span: its start when earlier, its end when later; the
// first part (first true) sets both. Unlike Union, a part that starts at
// HistNoTime counts as a time.
inline void histWiden(HistTimeSpan& span, const HistTimeSpan& part, bool first) {
  if (first || part.start < span.start) span.start = part.start;
  if (first || part.end > span.end) span.end = part.end;
}

// Seconds between two times, a to b.
double histSeconds(HistTime a, HistTime b);
// t plus whole or fractional seconds (wrapping like the stored 64 bits do).
HistTime histAddSeconds(HistTime t, double seconds);
// x rounded half away from zero and held to 32 bits; NaN gives 0.
int32_t histRoundInterval(double x);

constexpr int32_t kHistKeyFieldSize = 48;

// The key of one device's history: controller name, comm name and the
// device's Modbus address in decimal, each cut to 47 characters. Equal and
// ordered byte-wise, field by field.
struct HistDeviceKey {
  char controller[kHistKeyFieldSize] = {};
  char comm[kHistKeyFieldSize] = {};
  char address[kHistKeyFieldSize] = {};

  int32_t Compare(const HistDeviceKey& other) const;
  bool operator==(const HistDeviceKey& other) const { return Compare(other) == 0; }
  bool operator<(const HistDeviceKey& other) const { return Compare(other) < 0; }
  // "controller.comm.address".
  const char* Text(char* buf, int32_t size) const;
};
constexpr int32_t kHistDeviceKeySize = 3 * kHistKeyFieldSize;
static_assert(sizeof(HistDeviceKey) == kHistDeviceKeySize);

// A missing text gives an empty field.
HistDeviceKey& makeHistDeviceKey(HistDeviceKey& key, const char* controller, const char* comm, const char* address);
HistDeviceKey& makeHistDeviceKey(HistDeviceKey& key, const char* controller, const char* comm, int32_t address);
