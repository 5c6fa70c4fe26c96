// The refetch rule of live trend charts: a window that crept by less than a
// hundredth of its span keeps the data already fetched.
#include "QVAPPS/live/lists/histrequest.h"

namespace {

constexpr int64_t kRequestTicksPerSecond = 10000000;  // FILETIME counts 100 ns

int64_t spanSeconds(const HistRequestSpan& s) {
  return (static_cast<int64_t>(s.end) - static_cast<int64_t>(s.start)) / kRequestTicksPerSecond;
}

}  // namespace

HistRequestSpan histRequestSpan(const HistTimeWindow& window, uint64_t now) {
  HistRequestSpan s;
  s.start = window.GetStart();
  s.end = window.GetEnd();
  if (!window.IsLive() && s.end > now) s.end = now;
  return s;
}

bool histRequestNeeded(bool first, const HistRequestSpan& last, const HistRequestSpan& next) {
  if (first || next.start < last.start) return true;
  const int64_t span = spanSeconds(next);
  const int64_t slack = span / 100;
  int64_t diff = span - spanSeconds(last);
  if (diff < 0) diff = -diff;
  if (diff > slack) return true;
  return static_cast<int64_t>(next.end) > static_cast<int64_t>(last.end) + slack * kRequestTicksPerSecond;
}
