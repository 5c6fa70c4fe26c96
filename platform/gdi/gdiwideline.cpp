// Wide round-capped lines on one-bit surfaces. A segment's pixels are those
// whose centres lie within width/2 of it: found exactly in integers, one run
// per scan line across the segment's shorter direction (columns of a steep
// segment, rows of a flat one). A polyline's runs are merged per scan line
// first, so a pixel that many segments cover is written once.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/gdi/gdisurface.h"

namespace {

// Coordinates and widths up to these keep every product below in 64 bits;
// larger ones take the floating-point row filler.
constexpr int64_t kExactCoord = int64_t{1} << 20;
constexpr int kExactWidth = 1 << 8;

// ---- The floating-point row filler (any coordinates) ----

// Widens [lo, hi] by the part of row dy (relative to a disc's centre cx) inside the disc.
void discSpan(double cx, double dy, double r, double& lo, double& hi) {
  if (dy * dy >= r * r) return;
  const double half = std::sqrt(r * r - dy * dy);
  lo = std::min(lo, cx - half), hi = std::max(hi, cx + half);
}

// Rounding of values within the int range without a library call.
inline int ceilToInt(double v) {
  const int i = static_cast<int>(v);
  return i < v ? i + 1 : i;
}
inline int floorToInt(double v) {
  const int i = static_cast<int>(v);
  return i > v ? i - 1 : i;
}

void fillCapsuleRows(QImage& img, GdiPoint a, GdiPoint b, int width, GdiRect bound, uint8_t pixel) {
  const double r = width / 2.0;
  const double dx = static_cast<double>(b.x) - a.x, dy = static_cast<double>(b.y) - a.y;
  const double len2 = dx * dx + dy * dy, rl = r * std::sqrt(len2);
  if (len2 == 0) return;
  const double reach = std::ceil(r);
  const int top = static_cast<int>(std::max<double>(bound.top, std::min(a.y, b.y) - reach));
  const int bottom = static_cast<int>(std::min<double>(bound.bottom, std::max(a.y, b.y) + reach + 1));
  uint8_t* bits = img.bits();
  const qsizetype stride = img.bytesPerLine();
  for (int y = top; y < bottom; ++y) {
    const double ry = static_cast<double>(y) - a.y;
    double lo = HUGE_VAL, hi = -HUGE_VAL;
    discSpan(a.x, ry, r, lo, hi);
    discSpan(b.x, static_cast<double>(y) - b.y, r, lo, hi);
    double bl = -HUGE_VAL, bh = HUGE_VAL;
    if (dx == 0) {
      bl = ry * dy < 0 || ry * dy > len2 ? HUGE_VAL : -r;
      bh = r;
    } else {
      if (dy != 0) {
        const double u = (dx * ry - rl) / dy, v = (dx * ry + rl) / dy;
        bl = std::min(u, v), bh = std::max(u, v);
      } else if (std::abs(dx * ry) >= rl) {
        bl = HUGE_VAL;
      }
      const double u = -ry * dy / dx, v = (len2 - ry * dy) / dx;
      bl = std::max(bl, std::min(u, v)), bh = std::min(bh, std::max(u, v));
    }
    if (bl < bh) lo = std::min(lo, a.x + bl), hi = std::max(hi, a.x + bh);
    if (!(lo < hi)) continue;
    const int x0 = ceilToInt(std::max(lo, static_cast<double>(bound.left)));
    const int x1 = std::min(bound.right, floorToInt(std::min(hi, static_cast<double>(bound.right))) + 1);
    if (x0 < x1) std::memset(bits + stride * y + x0, pixel, static_cast<size_t>(x1 - x0));
  }
}

// ---- The exact filler ----

inline int64_t floorDiv(int64_t n, int64_t d) {  // d > 0
  const int64_t q = n / d;
  return n % d != 0 && n < 0 ? q - 1 : q;
}

int64_t isqrt(int64_t n) {
  auto s = static_cast<int64_t>(std::sqrt(static_cast<double>(n)));
  while (s * s > n) --s;
  while ((s + 1) * (s + 1) <= n) ++s;
  return s;
}

// floor((n0 + k * step) / d) for k = 0, 1, 2, ... with no division a step.
struct FloorWalk {
  int64_t q, r, d, sq, sr;
  FloorWalk(int64_t n0, int64_t step, int64_t den) : d(den) {
    q = floorDiv(n0, d), r = n0 - q * d;
    sq = floorDiv(step, d), sr = step - sq * d;
  }
  void next() {
    q += sq, r += sr;
    if (r >= d) r -= d, ++q;
  }
};

// A run of scan line `line` from lo to hi inclusive (rows or columns).
struct Run {
  int line, lo, hi;
};

// The half-widths of the end discs a scan line at offset k from the centre
// crosses (-1: none): |t| <= half[k + reach]. Rows leave out a disc's top
// and bottom pixel when the width is even (as the row filler does);
// columns then leave them out of the middle column.
struct Discs {
  int width, reach;
  std::vector<int> rows, cols;
  explicit Discs(int w) : width(w), reach(w / 2), rows(2 * reach + 1), cols(2 * reach + 1) {
    const int64_t w2 = int64_t{width} * width;
    for (int k = -reach; k <= reach; ++k) {
      const int64_t rest = w2 - 4 * int64_t{k} * k;  // >= 0 for |k| <= width / 2
      const int half = static_cast<int>(isqrt(rest) >> 1);
      rows[k + reach] = rest > 0 ? half : -1;
      cols[k + reach] = k == 0 && width % 2 == 0 ? width / 2 - 1 : half;
    }
  }
};

// Emits the runs of one segment: across columns when steep, across rows when
// flat. Lines outside [lineFrom, lineTo) and run ends outside [runFrom,
// runTo) are cut off.
template <class Out>
void segmentRuns(GdiPoint a, GdiPoint b, int width, const Discs& discs, const GdiRect& bound, Out out) {
  const int64_t dx = int64_t{b.x} - a.x, dy = int64_t{b.y} - a.y;
  if (dx == 0 && dy == 0) return;  // as the painter: a line without length paints nothing
  const bool byColumns = std::abs(dy) >= std::abs(dx);
  // s across the scan lines, t along them.
  int64_t as = byColumns ? a.x : a.y, at = byColumns ? a.y : a.x;
  int64_t bs = byColumns ? b.x : b.y, bt = byColumns ? b.y : b.x;
  if (bs < as || (bs == as && bt < at)) std::swap(as, bs), std::swap(at, bt);
  const int64_t ds = bs - as, dt = bt - at, len2 = ds * ds + dt * dt;
  const int64_t lineFrom = byColumns ? bound.left : bound.top, lineTo = byColumns ? bound.right : bound.bottom;
  const int64_t runFrom = byColumns ? bound.top : bound.left, runTo = (byColumns ? bound.bottom : bound.right) - 1;
  const int reach = discs.reach;
  const std::vector<int>& half = byColumns ? discs.cols : discs.rows;
  // The body: |ds * T - dt * k| <= r * length, i.e. <= its floor as the left side is whole.
  const int64_t w2 = int64_t{width} * width;
  const int64_t bodyReach = isqrt(w2 * len2) >> 1;
  const int64_t s0 = std::max(as - reach, lineFrom), s1 = std::min(bs + reach, lineTo - 1);
  if (s0 > s1) return;
  const int64_t k0 = s0 - as;
  // Walks over k of the body's limits on T = t - at (ds > 0): the band
  // ds*T in [dt*k - bodyReach, dt*k + bodyReach] and the ends dt*T in
  // [-ds*k, len2 - ds*k].
  const int64_t ad = std::abs(dt);
  FloorWalk bandLo(-(dt * k0 - bodyReach), -dt, ds > 0 ? ds : 1), bandHi(dt * k0 + bodyReach, dt, ds > 0 ? ds : 1);
  // dt > 0: T in [ceil(-ds*k / dt), floor((len2 - ds*k) / dt)]; dt < 0: T in
  // [ceil((ds*k - len2) / |dt|), floor(ds*k / |dt|)].
  const int64_t endLoN = dt > 0 ? -ds * k0 : ds * k0 - len2, endHiN = dt > 0 ? len2 - ds * k0 : ds * k0;
  const int64_t endStep = dt > 0 ? -ds : ds;
  FloorWalk endLo(-endLoN, -endStep, ad > 0 ? ad : 1), endHi(endHiN, endStep, ad > 0 ? ad : 1);
  for (int64_t s = s0; s <= s1; ++s) {
    const int64_t k = s - as;
    int64_t lo = INT64_MAX, hi = INT64_MIN;
    if (k >= -reach && k <= reach && half[k + reach] >= 0) {
      lo = at - half[k + reach], hi = at + half[k + reach];
    }
    const int64_t kb = s - bs;
    if (kb >= -reach && kb <= reach && half[kb + reach] >= 0) {
      lo = std::min(lo, bt - half[kb + reach]), hi = std::max(hi, bt + half[kb + reach]);
    }
    if (ds == 0) {
      // Across the segment: whole when within reach (a flat one's rows at
      // exactly width/2 are left out, as the row filler does).
      const bool in = ad * std::abs(k) <= bodyReach && (byColumns || 4 * k * k < w2);
      if (in) lo = std::min(lo, at), hi = std::max(hi, bt);
    } else {
      int64_t tl = -bandLo.q, th = bandHi.q;
      if (dt != 0) {
        tl = std::max(tl, -endLo.q), th = std::min(th, endHi.q);
      } else if (k < 0 || k > ds) {
        tl = 1, th = 0;
      }
      if (tl <= th) lo = std::min(lo, at + tl), hi = std::max(hi, at + th);
      bandLo.next(), bandHi.next();
      if (dt != 0) endLo.next(), endHi.next();
    }
    lo = std::max(lo, runFrom), hi = std::min(hi, runTo);
    if (lo <= hi) out(byColumns, static_cast<int>(s), static_cast<int>(lo), static_cast<int>(hi));
  }
}

bool exact(const GdiPoint* pts, int n, int width) {
  if (width > kExactWidth) return false;
  for (int i = 0; i < n; ++i) {
    if (std::abs(int64_t{pts[i].x}) > kExactCoord || std::abs(int64_t{pts[i].y}) > kExactCoord) return false;
  }
  return true;
}

void fillRun(uint8_t* bits, qsizetype stride, bool column, int line, int lo, int hi, uint8_t pixel) {
  if (!column) {
    std::memset(bits + stride * line + lo, pixel, static_cast<size_t>(hi - lo + 1));
    return;
  }
  uint8_t* p = bits + stride * lo + line;
  int n = hi - lo + 1;
  for (; n >= 4; n -= 4, p += 4 * stride) p[0] = p[stride] = p[2 * stride] = p[3 * stride] = pixel;
  for (; n > 0; --n, p += stride) *p = pixel;
}

// Sorts runs by line (counting) and, within a line, by start; then fills
// the union of each line's runs.
void fillMerged(std::vector<Run>& runs, std::vector<Run>& sorted, std::vector<int>& start, int lineFrom,
                int lineTo, bool column, uint8_t* bits, qsizetype stride, uint8_t pixel) {
  if (runs.empty()) return;
  start.assign(static_cast<size_t>(lineTo - lineFrom) + 1, 0);
  for (const Run& r : runs) ++start[static_cast<size_t>(r.line - lineFrom) + 1];
  for (size_t i = 1; i < start.size(); ++i) start[i] += start[i - 1];
  sorted.resize(runs.size());
  for (const Run& r : runs) sorted[static_cast<size_t>(start[static_cast<size_t>(r.line - lineFrom)]++)] = r;
  // start[i] now ends line i's runs.
  size_t from = 0;
  for (size_t i = 0; i + 1 < start.size(); ++i) {
    const auto to = static_cast<size_t>(start[i]);
    if (from == to) continue;
    Run* first = sorted.data() + from;
    Run* last = sorted.data() + to;
    for (Run* p = first + 1; p < last; ++p) {  // few runs a line, mostly in order
      const Run v = *p;
      Run* q = p;
      for (; q > first && (q - 1)->lo > v.lo; --q) *q = *(q - 1);
      *q = v;
    }
    int lo = first->lo, hi = first->hi;
    for (Run* p = first + 1; p < last; ++p) {
      if (p->lo > hi + 1) {
        fillRun(bits, stride, column, first->line, lo, hi, pixel);
        lo = p->lo;
      }
      hi = std::max(hi, p->hi);
    }
    fillRun(bits, stride, column, first->line, lo, hi, pixel);
    from = to;
  }
}

}  // namespace

void gdiFillWidePolyline(QImage& img, const GdiPoint* pts, int n, int width, GdiRect bound, uint8_t pixel) {
  if (n < 2 || width < 1 || bound.right <= bound.left || bound.bottom <= bound.top) return;
  if (!exact(pts, n, width)) {
    for (int i = 1; i < n; ++i) fillCapsuleRows(img, pts[i - 1], pts[i], width, bound, pixel);
    return;
  }
  // Rows are addressed from the first one: scanLine() checks for sharing on every call.
  uint8_t* bits = img.bits();
  const qsizetype stride = img.bytesPerLine();
  static thread_local Discs discs(1);
  if (discs.width != width) discs = Discs(width);
  if (n == 2) {  // one segment: one run a line, in order
    segmentRuns(pts[0], pts[1], width, discs, bound, [&](bool column, int line, int lo, int hi) {
      fillRun(bits, stride, column, line, lo, hi, pixel);
    });
    return;
  }
  static thread_local std::vector<Run> columns, rows, sorted;
  static thread_local std::vector<int> start, lastColumn, lastRow;
  columns.clear(), rows.clear();
  lastColumn.assign(static_cast<size_t>(bound.right - bound.left), -1);
  lastRow.assign(static_cast<size_t>(bound.bottom - bound.top), -1);
  // Neighbouring segments share an end and mostly cover the same pixels: a
  // run touching the line's last one extends it instead of adding one.
  auto add = [](std::vector<Run>& runs, int& last, int line, int lo, int hi) {
    if (last >= 0) {
      Run& r = runs[static_cast<size_t>(last)];
      if (lo <= r.hi + 1 && hi + 1 >= r.lo) {
        r.lo = std::min(r.lo, lo), r.hi = std::max(r.hi, hi);
        return;
      }
    }
    last = static_cast<int>(runs.size());
    runs.push_back({line, lo, hi});
  };
  for (int i = 1; i < n; ++i) {
    segmentRuns(pts[i - 1], pts[i], width, discs, bound, [&](bool column, int line, int lo, int hi) {
      if (column) {
        add(columns, lastColumn[static_cast<size_t>(line - bound.left)], line, lo, hi);
      } else {
        add(rows, lastRow[static_cast<size_t>(line - bound.top)], line, lo, hi);
      }
    });
  }
  fillMerged(columns, sorted, start, bound.left, bound.right, true, bits, stride, pixel);
  fillMerged(rows, sorted, start, bound.top, bound.bottom, false, bits, stride, pixel);
}

void gdiFillCapsule(QImage& img, GdiPoint a, GdiPoint b, int width, GdiRect bound, uint8_t pixel) {
  const GdiPoint pts[2] = {a, b};
  gdiFillWidePolyline(img, pts, 2, width, bound, pixel);
}
