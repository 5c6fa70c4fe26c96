// Mapping of samples to plot pixels and the thinning to at most two points
// a pixel column: a series of a million samples on a chart two thousand
// pixels wide draws the same columns from a few thousand points.
#include <algorithm>
#include <cmath>

#include "Graphics/histcurve.h"

int histCurveX(HistTime t, HistTime t0, HistTime t1, int width) {
  if (t1 <= t0 || width <= 0) return 0;
  // In 128 bits: any two times, however far apart, map without overflow;
  // the time is limited to the window first (the result is kept in 0..width).
  using Wide = __int128;
  const Wide d = Wide(t1) - t0;
  const Wide rel = t <= t0 ? 0 : t >= t1 ? d : Wide(t) - t0;
  return static_cast<int>(std::clamp<Wide>((rel * width + d / 2) / d, 0, width));
}

int histCurveY(float v, float min, float max, int height) {
  if (!(max != min) || std::isnan(v)) return height;
  const float h = static_cast<float>(height);
  float scaled = h * ((v - min) / (max - min)) + 0.5f;
  if (std::isnan(scaled)) return height;
  scaled = std::clamp(scaled, 0.0f, h);  // before the conversion: no overflow
  return height - std::clamp(static_cast<int>(scaled), 0, height);
}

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
  int y(float v) const { return histCurveY(v, min, max, height); }
};

// The times of one pixel column as offsets into the window, [lo, hi): the
// same test as histCurveX, with its division done once a column, not once a
// sample (a million samples make a few thousand columns).
struct ColumnSpan {
  using Wide = __int128;
  Wide lo, hi;
  bool holds(HistTime t, HistTime t0, HistTime t1) const {
    const Wide rel = t <= t0 ? 0 : t >= t1 ? Wide(t1) - t0 : Wide(t) - t0;
    return lo <= rel && rel < hi;
  }
};

ColumnSpan columnSpan(const Mapper& m, int x) {
  using Wide = __int128;
  const Wide d = Wide(m.t1) - m.t0, w = m.width;
  // The first offset of column c: the least rel with (rel * w + d / 2) / d >= c.
  auto first = [&](int c) {
    const Wide num = c * d - d / 2;
    return num <= 0 ? Wide(0) : (num + w - 1) / w;
  };
  const Wide lo = x <= 0 ? Wide(0) : first(x);
  const Wide hi = x >= m.width ? d + 1 : first(x + 1);
  return {lo, hi};
}

// Calls column(x, first, last) for each run of samples in one pixel column.
template <class Column>
void forEachColumn(const ParmHistData& series, int segment, const Mapper& m, Column column) {
  const int n = series.GetSampleCount(segment);
  const bool mapped = m.t1 > m.t0 && m.width > 0;  // otherwise every sample is column 0
  int j = 0;
  while (j < n) {
    const int x = m.x(*series.GetSample(segment, j));
    int k = j + 1;
    if (mapped) {
      const ColumnSpan span = columnSpan(m, x);
      while (k < n && span.holds(series.GetSample(segment, k)->time, m.t0, m.t1)) ++k;
    } else {
      k = n;
    }
    column(x, j, k);
    j = k;
  }
}

}  // namespace

std::vector<GdiPoint> histLinePoints(const ParmHistData& series, int segment, HistTime t0, HistTime t1, int width,
                                     float min, float max, int height) {
  const Mapper m{t0, t1, width, min, max, height};
  std::vector<GdiPoint> pts;
  forEachColumn(series, segment, m, [&](int x, int j, int k) {
    int lo = j, hi = j;  // first sample of the lowest and of the highest y
    int loY = m.y(series.GetSample(segment, j)->average), hiY = loY;
    for (int i = j + 1; i < k; ++i) {
      const int y = m.y(series.GetSample(segment, i)->average);
      if (y < loY) loY = y, lo = i;
      if (y > hiY) hiY = y, hi = i;
    }
    if (loY == hiY) {
      pts.push_back({x, loY});
    } else if (lo < hi) {
      pts.push_back({x, loY});
      pts.push_back({x, hiY});
    } else {
      pts.push_back({x, hiY});
      pts.push_back({x, loY});
    }
  });
  return pts;
}

std::vector<GdiPoint> histBandPoints(const ParmHistData& series, int segment, HistTime t0, HistTime t1, int width,
                                     float min, float max, int height) {
  const Mapper m{t0, t1, width, min, max, height};
  std::vector<GdiPoint> top, bottom;
  forEachColumn(series, segment, m, [&](int x, int j, int k) {
    int topY = m.y(series.GetSample(segment, j)->maximum);
    int bottomY = m.y(series.GetSample(segment, j)->minimum);
    for (int i = j + 1; i < k; ++i) {
      topY = std::min(topY, m.y(series.GetSample(segment, i)->maximum));
      bottomY = std::max(bottomY, m.y(series.GetSample(segment, i)->minimum));
    }
    top.push_back({x, topY});
    bottom.push_back({x, bottomY});
  });
  top.insert(top.end(), bottom.rbegin(), bottom.rend());
  return top;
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
