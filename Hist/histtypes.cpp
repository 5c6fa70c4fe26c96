/*
 * Compares and joins time spans, converts between times and seconds, and builds, orders and prints
 * device keys. Both forms of makeHistDeviceKey fill the fields through setField, the numeric one
 * by way of the text one, and Compare and Text read them back under the same 48-byte limit.
 * Nothing is kept between calls.
 */
#include "Hist/histtypes.h"

#include <cmath>
#include <cstring>

#include "qvtoolslib/textutil.h"
#include "qvtoolslib/timeutil.h"

int32_t HistTimeSpan::Classify(HistTime t) const {
  if (t < start) return 0;
  return t <= end ? 1 : 2;
}

int32_t HistTimeSpan::Relation(const HistTimeSpan& other) const {
  if (other.start >= start && other.start <= end) return other.end > end ? 1 : 3;
  if (other.start > end || other.end < start) return 0;
  return other.end < end ? 2 : 4;
}

void HistTimeSpan::Union(const HistTimeSpan& other) {
  if (IsEmpty()) {
    *this = other;
    return;
  }
  // HistNoTime is a real date, so without the check an empty other would pull a later start back
  // to it.
  if (!other.IsEmpty() && other.start < start) start = other.start;
  if (other.end > end) end = other.end;
}

const char* HistTimeSpan::Text(char* buf, int32_t size) const {
  if (IsEmpty()) {
    copyString(buf, "Empty Time Interval", size);
    return buf;
  }
  char from[kFileTimeLocalSize];
  char to[kFileTimeLocalSize];
  formatToBuffer(buf, size, "%s -> %s", formatFileTimeLocal(static_cast<uint64_t>(start), from, sizeof from),
                 formatFileTimeLocal(static_cast<uint64_t>(end), to, sizeof to));
  return buf;
}

double HistTimeSpan::LengthSeconds() const { return histSeconds(start, end); }

double histSeconds(HistTime a, HistTime b) {
  return fileTimeDiffSeconds(static_cast<uint64_t>(a), static_cast<uint64_t>(b));
}

HistTime histAddSeconds(HistTime t, double seconds) {
  return static_cast<HistTime>(fileTimeAddSeconds(static_cast<uint64_t>(t), seconds));
}

int32_t histRoundInterval(double x) {
  // NaN fails both range tests below and would reach the cast, which is undefined for it.
  if (std::isnan(x)) return 0;
  // 2.5 becomes 3.0 and gives 3; -2.4 becomes -2.9 and gives -2.
  const double r = std::trunc(x > 0 ? x + 0.5 : x - 0.5);
  if (r >= 2147483647.0) return INT32_MAX;
  if (r <= -2147483648.0) return INT32_MIN;
  return static_cast<int32_t>(r);
}

namespace {

// Fields are read up to their terminator or their 48 bytes, whichever comes
// first, so a key copied from outside bytes never reads past itself.
int32_t compareField(const char* a, const char* b) {
  return strncmp(a, b, kHistKeyFieldSize);
}

void setField(char* field, const char* text) {
  memset(field, 0, kHistKeyFieldSize);
  if (text) copyString(field, text, kHistKeyFieldSize);
}

}  // namespace

// A later field counts only when the earlier ones are equal. Addresses compare as text, so "10"
// sorts before "9".
int32_t HistDeviceKey::Compare(const HistDeviceKey& other) const {
  int32_t c = compareField(controller, other.controller);
  if (c == 0) c = compareField(comm, other.comm);
  if (c == 0) c = compareField(address, other.address);
  return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

const char* HistDeviceKey::Text(char* buf, int32_t size) const {
  formatToBuffer(buf, size, "%.*s.%.*s.%.*s", kHistKeyFieldSize, controller, kHistKeyFieldSize, comm,
                 kHistKeyFieldSize, address);
  return buf;
}

HistDeviceKey& makeHistDeviceKey(HistDeviceKey& key, const char* controller, const char* comm, const char* address) {
  setField(key.controller, controller);
  setField(key.comm, comm);
  setField(key.address, address);
  return key;
}

HistDeviceKey& makeHistDeviceKey(HistDeviceKey& key, const char* controller, const char* comm, int32_t address) {
  // The longest value, -2147483648, takes 11 characters and the terminator.
  char text[16];
  formatToBuffer(text, sizeof text, "%d", address);
  return makeHistDeviceKey(key, controller, comm, text);
}
