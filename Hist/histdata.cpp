/*
 * Derives spans, intervals, positions and a text summary from the basic reads that each kind of
 * history supplies. Searching by time goes in two steps, first halving over the segments' spans
 * and then over the records of the segment found. Positions outside the history are marked by
 * negative indexes, which RecordTimeAt answers with HistNoTime.
 */
#include "Hist/histdata.h"

#include <algorithm>
#include <cmath>

#include "qvtoolslib/textutil.h"

HistTimeSpan HistData::GetTimeSpan() const {
  HistTimeSpan span;
  if (IsEmpty()) return span;
  const int32_t segments = GetSegmentCount();
  bool first = true;
  for (int32_t s = 0; s < segments; ++s) {
    // A segment without records has no times to widen with, and first stays set until one with
    // records is met.
    if (GetRecordCount(s) < 1) continue;
    histWiden(span, GetSegmentTimeSpan(s), first);
    first = false;
  }
  return span;
}

HistTimeSpan HistData::GetSegmentTimeSpan(int32_t segment) const {
  HistTimeSpan span;
  // A segment without records has no first record to read either.
  if (segment < 0 || GetRecordCount(segment) < 1) return span;
  span.start = GetRecordTime(segment, 0);
  span.end = GetRecordTime(segment, GetRecordCount(segment) - 1);
  return span;
}

int32_t HistData::GetSegmentInterval(int32_t segment) const {
  const int32_t n = GetRecordCount(segment);
  if (n < 2) return 1;
  // n records enclose n - 1 gaps: 11 records over 100 seconds give 10.
  return histRoundInterval(GetSegmentTimeSpan(segment).LengthSeconds() / (n - 1));
}

void HistData::ReadRecordValues(int32_t segment, int32_t record, HistPointValue* out) const {
  const int32_t points = GetPointCount();
  if (const HistPointValue* values = GetRecordValues(segment, record)) {
    std::copy(values, values + points, out);
    return;
  }
  for (int32_t p = 0; p < points; ++p) out[p] = GetValue(segment, record, p);
}

bool HistData::IsEmpty() const {
  return GetPointCount() == 0 || GetSegmentCount() == 0 || GetRecordCount(0) == 0;
}

int32_t HistData::GetTotalRecordCount() const {
  int64_t total = 0;
  const int32_t segments = GetSegmentCount();
  for (int32_t s = 0; s < segments; ++s) total += GetRecordCount(s);
  return total > INT32_MAX ? INT32_MAX : static_cast<int32_t>(total);
}

HistPosition HistData::FirstPosition() const {
  if (IsEmpty()) return HistPosition{};
  return HistPosition{0, 0};
}

HistPosition HistData::LastPosition() const {
  for (int32_t s = GetSegmentCount() - 1; s >= 0; --s) {
    if (GetRecordCount(s) > 0) return LastPositionOfSegment(s);
  }
  return HistPosition{};
}

HistPosition HistData::LastPositionOfSegment(int32_t segment) const {
  // For a segment without records this gives record -1, which RecordTimeAt accepts.
  return HistPosition{segment, GetRecordCount(segment) - 1};
}

HistTime HistData::RecordTimeAt(HistPosition position) const {
  if (position.segment < 0 || position.record < 0) return HistNoTime;
  return GetRecordTime(position.segment, position.record);
}

HistPosition HistData::FindExactTime(HistTime t) const {
  if (IsEmpty() || GetTimeSpan().Classify(t) != 1) return HistPosition{};
  int32_t low = 0;
  int32_t high = GetSegmentCount() - 1;
  // Halving relies on segment spans that rise in time. Classify gives 0 for a time before the span
  // and 2 for one after it. With spans 0 to 100 and 200 to 300, t = 150 moves past segment 0, then
  // before segment 1, and the loop ends without a match.
  while (low <= high) {
    const int32_t middle = low + (high - low) / 2;
    const int32_t where = GetSegmentTimeSpan(middle).Classify(t);
    if (where == 0) {
      high = middle - 1;
    } else if (where == 2) {
      low = middle + 1;
    } else {
      const int32_t record = findRecordTime(middle, t);
      if (record < 0) return HistPosition{};
      return HistPosition{middle, record};
    }
  }
  return HistPosition{};
}

// Needs times that do not decrease. Where several records share the time, the one the halving
// meets first is returned, which need not be the earliest.
int32_t HistData::findRecordTime(int32_t segment, HistTime t) const {
  int32_t low = 0;
  int32_t high = GetRecordCount(segment) - 1;
  while (low <= high) {
    const int32_t middle = low + (high - low) / 2;
    const HistTime at = GetRecordTime(segment, middle);
    if (at == t) return middle;
    if (at > t) high = middle - 1;
    else low = middle + 1;
  }
  return -1;
}

const char* HistData::Dump(char* buf, int32_t size) const {
  if (IsEmpty()) {
    copyString(buf, "Empty History Data", size);
    return buf;
  }
  char spanText[600];
  const HistTimeSpan span = GetTimeSpan();
  formatToBuffer(buf, size, "%d points, %d Segments, %d Records\n  %s %8.1lf seconds", GetPointCount(),
                 GetSegmentCount(), GetTotalRecordCount(), span.Text(spanText, sizeof spanText),
                 span.LengthSeconds());
  return buf;
}

int32_t histLevelInterval(double baseSeconds, int32_t level) {
  const double factor = level == 2 ? 100.0 : std::pow(10.0, level);
  return histRoundInterval(baseSeconds * factor);
}

int32_t LeveledHistData::GetLevelInterval(int32_t segment, int32_t level) const {
  const int32_t n = GetRecordCount(segment);
  if (n < 2) return 1;
  // The unrounded spacing is scaled, not level 0's rounded interval: 11 records over 14 seconds
  // lie 1.4 apart, so level 0 gives 1 but level 1 gives 14.
  return histLevelInterval(GetSegmentTimeSpan(segment).LengthSeconds() / (n - 1), level);
}
