// Mapping of samples to plot pixels and the thinning to at most two points
// a pixel column: a series of a million samples on a chart two thousand
// pixels wide draws the same columns from a few thousand points.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <limits>

#include "Graphics/chart/histcurve.h"

int histCurveX(HistTime t, HistTime t0, HistTime t1, int width) {
  if (t1 <= t0 || width <= 0) return 0;
  // In 128 bits: any two times, however far apart, map without overflow;
  // the time is limited to the window first (the result is kept in 0..width).
  using Wide = __int128;
  const Wide d = Wide(t1) - t0;
  const Wide rel = t <= t0 ? 0 : t >= t1 ? d : Wide(t) - t0;
  return static_cast<int>(std::clamp<Wide>((rel * width + d / 2) / d, 0, width));
}

namespace {

// Inlined into the per-sample loops below.
inline int curveRow(float v, float min, float max, int height) {
  if (!(max != min) || std::isnan(v)) return height;
  const float h = static_cast<float>(height);
  float scaled = h * ((v - min) / (max - min)) + 0.5f;
  if (std::isnan(scaled)) return height;
  scaled = std::clamp(scaled, 0.0f, h);  // before the conversion: no overflow
  return height - std::clamp(static_cast<int>(scaled), 0, height);
}

}  // namespace

int histCurveY(float v, float min, float max, int height) { return curveRow(v, min, max, height); }

HistCurveShift histCurveShift(HistTime t0, HistTime t1, HistTime s0, HistTime s1, int width) {
  using Wide = __int128;
  HistCurveShift s;
  const Wide d = Wide(t1) - t0;
  if (d <= 0 || d != Wide(s1) - s0 || width <= 0) return s;
  if (t0 == s0) {
    s = {true, 0, 0, width};
  } else if (s0 <= t0 && t0 < s1) {
    const int b = static_cast<int>(((Wide(t0) - s0) * width) / d);
    s = {true, 0, b, width - b};
  } else if (t0 < s0 && s0 < t1) {
    const int a = static_cast<int>(((Wide(s0) - t0) * width) / d);
    s = {true, a, 0, width - a};
  }
  return s;
}

namespace {

struct Mapper {
  HistTime t0, t1;
  int width;
  float min, max;
  int height;
  int x(const ParmHistSample& s) const { return histCurveX(s.time, t0, t1, width); }
  int y(float v) const { return curveRow(v, min, max, height); }
  // The value-to-row mapping is monotonic when the scale's ends and their
  // distance are finite: a column's extreme rows then come from its
  // extreme values, so the band maps two values a column, not two a sample.
  bool monotonic() const {
    const float d = max - min;
    return std::isfinite(min) && std::isfinite(max) && std::isfinite(d) && d != 0.0f;
  }
};

// The times of one pixel column, inclusive: the same test as histCurveX,
// with its division done once a column, not once a sample (a million
// samples make a few thousand columns).
struct ColumnSpan {
  HistTime first, last;
  bool holds(HistTime t) const { return first <= t && t <= last; }
};

ColumnSpan columnSpan(const Mapper& m, int x) {
  using Wide = __int128;
  const Wide d = Wide(m.t1) - m.t0, w = m.width;
  // The first offset of column c: the least rel with (rel * w + d / 2) / d >= c.
  auto first = [&](int c) {
    const Wide num = c * d - d / 2;
    return num <= 0 ? Wide(0) : (num + w - 1) / w;
  };
  // Times before the window map to column 0, times after it to the last.
  const Wide lo = x <= 0 ? Wide(0) : first(x);
  const HistTime from = lo == 0 ? std::numeric_limits<HistTime>::min() : static_cast<HistTime>(m.t0 + lo);
  if (x >= m.width) return {from, std::numeric_limits<HistTime>::max()};
  const Wide hi = first(x + 1);  // offsets up to hi - 1 lie within the window
  return {from, hi > d ? std::numeric_limits<HistTime>::max() : static_cast<HistTime>(m.t0 + hi - 1)};
}

// One column's running extremes, both for the line and for the band.
struct Column {
  int x = 0;
  int loY = 0, hiY = 0, lo = 0, hi = 0;  // line: rows and first samples of each
  float topMin = 0, topMax = 0, bottomMin = 0, bottomMax = 0;  // band: raw values
  bool topNaN = false, bottomNaN = false;
  int topY = 0, bottomY = 0;  // band rows when the mapping is not monotonic
};

class CurveBuilder {
 public:
  CurveBuilder(const Mapper& m, bool band, std::vector<GdiPoint>* line, std::vector<GdiPoint>* top)
      : m_(m), band_(band), monotonic_(m.monotonic()), line_(line), top_(top) {}

  void start(int x, int i, const ParmHistSample& s) {
    c_.x = x;
    c_.lo = c_.hi = i;
    c_.loY = c_.hiY = m_.y(s.average);
    if (!band_) return;
    if (monotonic_) {
      c_.topNaN = std::isnan(s.maximum), c_.bottomNaN = std::isnan(s.minimum);
      c_.topMin = c_.topMax = s.maximum;
      c_.bottomMin = c_.bottomMax = s.minimum;
    } else {
      c_.topY = m_.y(s.maximum), c_.bottomY = m_.y(s.minimum);
    }
  }

  void add(int i, const ParmHistSample& s) {
    const int y = m_.y(s.average);
    if (y < c_.loY) c_.loY = y, c_.lo = i;
    if (y > c_.hiY) c_.hiY = y, c_.hi = i;
    if (!band_) return;
    if (monotonic_) {
      track(s.maximum, c_.topMin, c_.topMax, c_.topNaN);
      track(s.minimum, c_.bottomMin, c_.bottomMax, c_.bottomNaN);
    } else {
      c_.topY = std::min(c_.topY, m_.y(s.maximum));
      c_.bottomY = std::max(c_.bottomY, m_.y(s.minimum));
    }
  }

  void finish() {
    if (c_.loY == c_.hiY) {
      line_->push_back({c_.x, c_.loY});
    } else if (c_.lo < c_.hi) {
      line_->push_back({c_.x, c_.loY});
      line_->push_back({c_.x, c_.hiY});
    } else {
      line_->push_back({c_.x, c_.hiY});
      line_->push_back({c_.x, c_.loY});
    }
    if (!band_) return;
    if (monotonic_) {
      // A not-a-number value sits on the bottom row; so does a column of them.
      c_.topY = std::min(rowOf(c_.topMin), rowOf(c_.topMax));
      if (c_.topNaN) c_.topY = std::min(c_.topY, m_.height);
      c_.bottomY = std::max(rowOf(c_.bottomMin), rowOf(c_.bottomMax));
      if (c_.bottomNaN) c_.bottomY = m_.height;
    }
    top_->push_back({c_.x, c_.topY});
    bottom_.push_back({c_.x, c_.bottomY});
  }

  // The band: tops left to right, then bottoms right to left.
  void closeBand() { top_->insert(top_->end(), bottom_.rbegin(), bottom_.rend()); }

 private:
  // Extremes of the values that are numbers; NaN stands for "none yet".
  static void track(float v, float& lo, float& hi, bool& nan) {
    if (std::isnan(v)) {
      nan = true;
    } else if (std::isnan(lo)) {
      lo = hi = v;
    } else {
      lo = std::min(lo, v), hi = std::max(hi, v);
    }
  }
  int rowOf(float v) const { return std::isnan(v) ? std::numeric_limits<int>::max() : m_.y(v); }

  const Mapper& m_;
  bool band_, monotonic_;
  std::vector<GdiPoint>* line_;
  std::vector<GdiPoint>* top_;
  std::vector<GdiPoint> bottom_;
  Column c_;
};

}  // namespace

namespace {

// One pass over the samples; sample(i) fetches each once.
template <class Sample>
void curvePass(int n, const Mapper& m, CurveBuilder& b, Sample sample) {
  const bool mapped = m.t1 > m.t0 && m.width > 0;  // otherwise every sample is column 0
  const ParmHistSample* s = sample(0);
  ColumnSpan span{std::numeric_limits<HistTime>::min(), std::numeric_limits<HistTime>::max()};
  int x = m.x(*s);
  if (mapped) span = columnSpan(m, x);
  b.start(x, 0, *s);
  for (int i = 1; i < n; ++i) {
    s = sample(i);
    if (span.holds(s->time)) {
      b.add(i, *s);
      continue;
    }
    b.finish();
    x = m.x(*s);
    span = columnSpan(m, x);
    b.start(x, i, *s);
  }
  b.finish();
}

// A sample's average, minimum and maximum and a zero in one register: the
// band's extremes and the not-a-number tests take one operation each for all
// three values.
using Values = float __attribute__((vector_size(16)));
using ValueBits = int32_t __attribute__((vector_size(16)));
static_assert(offsetof(ParmHistSample, minimum) == offsetof(ParmHistSample, average) + 4 &&
              offsetof(ParmHistSample, maximum) == offsetof(ParmHistSample, average) + 8 &&
              sizeof(ParmHistSample) >= offsetof(ParmHistSample, average) + sizeof(Values));

inline Values valuesOf(const ParmHistSample* s) {
  ValueBits b;
  std::memcpy(&b, &s->average, sizeof b);
  b &= ValueBits{-1, -1, -1, 0};  // the fourth word is the record's padding
  return Values(b);
}

// One column of the falling pass. A value no higher than the column's
// highest so far cannot lift its top row, nor one no lower than its lowest
// lower its bottom row: most samples are only compared, not mapped.
struct FallingColumn {
  ColumnSpan span;
  float vMax, vMin;  // averages seen, numbers only
  int loY, hiY;
  const ParmHistSample *lo, *hi;
  Values least, most;  // per value, numbers only
  ValueBits nan = {0, 0, 0, 0};

  FallingColumn(const ColumnSpan& sp, const Mapper& m, const ParmHistSample* s) : span(sp) {
    constexpr float kInf = std::numeric_limits<float>::infinity();
    const float v = s->average;
    vMax = std::isnan(v) ? -kInf : v, vMin = std::isnan(v) ? kInf : v;
    loY = hiY = m.y(v);
    lo = hi = s;
    least = Values{kInf, kInf, kInf, kInf}, most = -least;
    band(valuesOf(s));
  }
  void band(const Values x) {
    least = x < least ? x : least;
    most = x > most ? x : most;
    nan |= x != x;
  }
  // Takes samples from s on while they lie in the column and need no row;
  // returns the first one that does not (its band values taken when it is
  // in the column). Out of line, on local copies: the loop runs in registers.
  [[gnu::noinline]] const ParmHistSample* scan(const ParmHistSample* s, const ParmHistSample* end) {
    // first <= t <= last as one unsigned compare (first <= last).
    const auto first = static_cast<uint64_t>(span.first), width = static_cast<uint64_t>(span.last) - first;
    const float top = vMax, bottom = vMin;
    Values l = least, h = most;
    ValueBits nn = nan;
    for (; s < end; ++s) {
      if (static_cast<uint64_t>(s->time) - first > width) break;
      const Values x = valuesOf(s);
      l = x < l ? x : l, h = x > h ? x : h, nn |= x != x;
      if (x[0] > top || !(x[0] >= bottom)) break;
    }
    least = l, most = h, nan = nn;
    return s;
  }
  // The average of a sample that may move a row (NaN: the bottom row).
  void average(const Mapper& m, const ParmHistSample* s) {
    const float v = s->average;
    if (v > vMax) {
      vMax = v;
      const int y = m.y(v);
      if (y < loY) loY = y, lo = s;
    }
    if (!(v >= vMin)) {
      if (!std::isnan(v)) vMin = v;
      const int y = m.y(v);
      if (y > hiY) hiY = y, hi = s;
    }
  }
};

// The pass over an array of samples when rows fall as values rise (a finite
// scale with max above min), the case of every real chart. The band keeps
// the highest maximum and the lowest minimum, the ones that map to its
// extreme rows; no numbers leave -inf and +inf, which map to the bottom and
// top rows, and the not-a-number flags (set then) put both on the bottom row.
void fallingPass(const ParmHistSample* all, int n, const Mapper& m, std::vector<GdiPoint>* line,
                 std::vector<GdiPoint>* top) {
  std::vector<GdiPoint> bottom;
  const ParmHistSample* const end = all + n;
  for (const ParmHistSample* s = all; s < end;) {
    const int x = m.x(*s);
    FallingColumn c(columnSpan(m, x), m, s);  // the first sample's time gave the column
    for (s = c.scan(s + 1, end); s < end && c.span.holds(s->time); s = c.scan(s + 1, end)) c.average(m, s);
    if (c.loY == c.hiY) {
      line->push_back({x, c.loY});
    } else {
      line->push_back({x, c.lo < c.hi ? c.loY : c.hiY});
      line->push_back({x, c.lo < c.hi ? c.hiY : c.loY});
    }
    if (top == nullptr) continue;
    int topY = m.y(c.most[2]);
    if (c.nan[2]) topY = std::min(topY, m.height);
    top->push_back({x, topY});
    bottom.push_back({x, c.nan[1] ? m.height : m.y(c.least[1])});
  }
  if (top) top->insert(top->end(), bottom.rbegin(), bottom.rend());
}

}  // namespace

void histCurvePoints(const ParmHistData& series, int segment, HistTime t0, HistTime t1, int width, float min,
                     float max, int height, std::vector<GdiPoint>* line, std::vector<GdiPoint>* band) {
  const Mapper m{t0, t1, width, min, max, height};
  std::vector<GdiPoint> unusedLine;
  CurveBuilder b(m, band != nullptr, line ? line : &unusedLine, band);
  const int n = series.GetSampleCount(segment);
  if (n <= 0) return;
  const ParmHistSample* all = series.GetSamples(segment);
  if (all && m.t1 > m.t0 && m.width > 0 && m.monotonic() && max > min) {
    fallingPass(all, n, m, line ? line : &unusedLine, band);
    return;
  }
  if (all) {
    curvePass(n, m, b, [all](int i) { return all + i; });
  } else {
    curvePass(n, m, b, [&](int i) { return series.GetSample(segment, i); });
  }
  if (band) b.closeBand();
}

std::vector<GdiPoint> histLinePoints(const ParmHistData& series, int segment, HistTime t0, HistTime t1, int width,
                                     float min, float max, int height) {
  std::vector<GdiPoint> pts;
  histCurvePoints(series, segment, t0, t1, width, min, max, height, &pts, nullptr);
  return pts;
}

std::vector<GdiPoint> histBandPoints(const ParmHistData& series, int segment, HistTime t0, HistTime t1, int width,
                                     float min, float max, int height) {
  std::vector<GdiPoint> pts;
  histCurvePoints(series, segment, t0, t1, width, min, max, height, nullptr, &pts);
  return pts;
}

std::vector<GdiPoint> histStepPoints(const ParmHistData& series, int segment, HistTime t0, HistTime t1, int width,
                                     int step) {
  constexpr size_t kMaxPoints = 16384;
  const int n = series.GetSampleCount(segment);
  std::vector<GdiPoint> pts;
  if (n <= 0) return pts;
  const Mapper m{t0, t1, width, 0, 0, 0};
  // Exactly 0.0 is off; anything else (0.5: on for half an interval) is on.
  auto level = [&](int i) { return series.GetSample(segment, i)->average == 0.0f ? 0 : -step; };
  auto add = [&](int x, int y) {
    if (pts.size() < kMaxPoints) pts.push_back({x, y});
  };
  int prev = level(0);
  add(m.x(*series.GetSample(segment, 0)), prev);
  if (n == 1) return pts;
  int j = 1;
  while (j < n) {
    const int x = m.x(*series.GetSample(segment, j));
    int k = j, other = prev;
    bool both = false;
    for (; k < n && m.x(*series.GetSample(segment, k)) == x; ++k) {
      if (level(k) != prev) other = level(k), both = true;
    }
    const int last = level(k - 1);
    const bool final = k == n;
    if (last != prev) {
      add(x, prev);
      add(x, last);
    } else if (both) {  // a pulse inside one column: its edge, back to the level
      add(x, prev);
      add(x, other);
      add(x, last);
    } else if (final) {
      add(x, prev);
    }
    prev = last;
    j = k;
  }
  return pts;
}
