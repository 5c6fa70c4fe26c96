#include "Hist/keptparmseries.h"

#include <algorithm>
#include <cfloat>
#include <memory>

#include "Hist/histviews.h"

namespace {

// One record as the step view folds a group of one: the sums start at 0,
// the least at the largest float, the greatest at the lowest, so that a
// NaN bound or a -0 average comes out as the fold makes it.
ParmHistSample stepOfOne(HistTime t, const HistPointValue& v) {
  ParmHistSample s;
  s.time = t;
  s.average = 0.0f + v.average;
  s.minimum = v.minimum < FLT_MAX ? v.minimum : FLT_MAX;
  s.maximum = v.maximum > -FLT_MAX ? v.maximum : -FLT_MAX;
  return s;
}

}  // namespace

HistTimeSpan KeptParmSeries::Segment::Span() const {
  if (samples.empty()) return HistTimeSpan{};
  return HistTimeSpan{samples.front().time, samples.back().time};
}

int32_t KeptParmSeries::GetSampleCount(int32_t segment) const {
  if (segment < 0 || segment >= GetSegmentCount()) return 0;
  return segments_[static_cast<size_t>(segment)].Count();
}

void KeptParmSeries::Append(const HistData& history, int32_t segment, int32_t from, int32_t to) {
  if (segment < 0) return;
  if (segment >= GetSegmentCount()) segments_.resize(static_cast<size_t>(segment) + 1);
  std::vector<ParmHistSample>& samples = segments_[static_cast<size_t>(segment)].samples;
  for (int32_t r = from; r <= to; ++r)
    samples.push_back(stepOfOne(history.GetRecordTime(segment, r), history.GetValue(segment, r, point_)));
}

void KeptParmSeries::DropFront(int32_t segmentsGone, int32_t recordsGone) {
  const auto gone = static_cast<std::ptrdiff_t>(std::clamp(segmentsGone, 0, GetSegmentCount()));
  segments_.erase(segments_.begin(), segments_.begin() + gone);
  if (segments_.empty() || recordsGone <= 0) return;
  std::vector<ParmHistSample>& first = segments_.front().samples;
  first.erase(first.begin(), first.begin() + std::min<std::ptrdiff_t>(recordsGone, std::ssize(first)));
}

// The time view's cut (first segment met cut at the window's start, each
// cut at its end, the same quirks at the edges), then a step of one record
// a sample.
ParmHistData* KeptParmSeries::Window(const HistTimeSpan& window, int32_t step) const {
  std::vector<std::vector<ParmHistSample>> out;
  const int32_t count = GetSegmentCount();
  for (const Segment& s : segments_) {
    if (s.samples.empty()) return nullptr;
  }
  if (count == 0) return newParmHistData(std::move(out));
  const HistTimeSpan all{segments_.front().samples.front().time, segments_.back().samples.back().time};
  const int32_t relation = all.Relation(window);
  if (relation == 0) return newParmHistData(std::move(out));
  struct Cut {
    int32_t segment, first, last;
  };
  std::vector<Cut> cuts;
  auto lastUpTo = [&](const Segment& s) {
    for (int32_t r = s.Count() - 1; r > 0; --r) {
      if (s.samples[static_cast<size_t>(r)].time <= window.end) return r;
    }
    return 0;
  };
  auto firstFrom = [&](const Segment& s) {
    for (int32_t r = 0; r < s.Count(); ++r) {
      if (s.samples[static_cast<size_t>(r)].time >= window.start) return r;
    }
    return 0;
  };
  if (relation == 4) {
    for (int32_t s = 0; s < count; ++s) cuts.push_back(Cut{s, 0, segments_[static_cast<size_t>(s)].Count() - 1});
  } else {
    int32_t s = 0;
    if (relation != 2) {
      while (s < count && segments_[static_cast<size_t>(s)].Span().Relation(window) == 0) ++s;
      if (s < count) {
        const Segment& first = segments_[static_cast<size_t>(s)];
        cuts.push_back(Cut{s, firstFrom(first), lastUpTo(first)});
        ++s;
      } else {
        s = count;
      }
    }
    for (; s < count && segments_[static_cast<size_t>(s)].Span().Relation(window) != 0; ++s)
      cuts.push_back(Cut{s, 0, lastUpTo(segments_[static_cast<size_t>(s)])});
  }
  // A history whose first cut segment has no record reads as empty.
  if (cuts.empty() || cuts.front().last < cuts.front().first) return newParmHistData(std::move(out));
  for (const Cut& c : cuts) {
    const Segment& s = segments_[static_cast<size_t>(c.segment)];
    // The step groups records by the whole segment's interval.
    const int32_t n = s.Count();
    int64_t interval = 1;
    if (n >= 2) interval = histRoundInterval(s.Span().LengthSeconds() / (n - 1));
    interval = std::max<int64_t>(1, interval);
    if (std::max<int64_t>(1, (step + interval - 1) / interval) != 1) return nullptr;
    if (c.last < c.first) {
      out.emplace_back();
    } else {
      out.emplace_back(s.samples.begin() + c.first, s.samples.begin() + c.last + 1);
    }
  }
  return newParmHistData(std::move(out));
}

ParmHistData* steppedPointSeries(const HistData& history, int32_t point, const HistTimeSpan& window, int32_t step) {
  const bool known = point >= 0 && point < history.GetPointCount();
  std::unique_ptr<HistData> points(known ? createHistDataPoints(&history, {point}) : new EmptyHistData);
  std::unique_ptr<HistData> cut(createHistDataTime(points.get(), window));
  std::unique_ptr<HistData> stepped(createHistDataDT(cut.get(), step));
  return newParmHistData(*stepped);
}
