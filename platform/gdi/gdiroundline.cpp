#include "platform/gdi/gdiroundline.h"

#include "platform/gdi/gdisurface.h"

#include <QPainter>
#include <QPen>
#include <algorithm>
#include <array>
#include <climits>
#include <memory>
#include <vector>

namespace {

// Lines whose ends lie further out are left to the painter, so no sum below
// can overflow.
constexpr int kReach = 1 << 24;

// The painted pixels of a straight line in one direction: the lines across
// it, numbered first..last from its axis (every one painted), each from lo
// beyond its lower end to hi beyond its upper end along the axis.
struct Outline {
  int first = 0, last = -1;
  std::vector<int> lo, hi;
  int minLo = 0, maxLo = 0, minHi = 0, maxHi = 0;
};

// Right, left, down, up.
struct PenOutlines {
  bool valid = false;
  std::array<Outline, 4> dir;
};

// Lines across the axis: rows of a horizontal line, columns of a vertical one.
struct Scan {
  int from = INT_MAX, to = INT_MIN, count = 0;
};

// Strokes one line as the device context does and reads back its outline
// relative to the ends; false when a line across is broken or the outline
// reaches further than the pen is wide.
bool measure(int width, int dir, Outline& out) {
  const bool horizontal = dir < 2;
  const int length = 2 * width + 8, margin = 2 * width + 4;
  const int along = length + 2 * margin + 1, across = 2 * margin + 1;
  QImage img(horizontal ? along : across, horizontal ? across : along, QImage::Format_RGB32);
  img.fill(Qt::black);
  const int lowEnd = margin, highEnd = margin + length, axis = margin;
  const bool rising = dir == 0 || dir == 2;
  const int p0 = rising ? lowEnd : highEnd, p1 = rising ? highEnd : lowEnd;
  {
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(QPen(QColor(255, 255, 255), width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.translate(0.5, 0.5);
    if (horizontal) p.drawLine(p0, axis, p1, axis);
    else p.drawLine(axis, p0, axis, p1);
  }
  std::vector<Scan> scans(static_cast<size_t>(across));
  const QRgb ink = QColor(255, 255, 255).rgb();
  for (int y = 0; y < img.height(); ++y) {
    const QRgb* row = reinterpret_cast<const QRgb*>(img.constScanLine(y));
    for (int x = 0; x < img.width(); ++x) {
      if (row[x] != ink) continue;
      Scan& s = scans[static_cast<size_t>(horizontal ? y : x)];
      const int t = horizontal ? x : y;
      s.from = std::min(s.from, t), s.to = std::max(s.to, t), ++s.count;
    }
  }
  out = Outline{};
  for (int k = -margin; k <= margin; ++k) {
    const Scan& s = scans[static_cast<size_t>(k + margin)];
    if (s.count == 0) continue;
    if (s.count != s.to - s.from + 1 || std::abs(k) > width) return false;
    if (out.last >= out.first && k != out.last + 1) return false;
    if (out.last < out.first) out.first = k;
    out.last = k;
    out.lo.push_back(s.from - lowEnd);
    out.hi.push_back(s.to - highEnd);
  }
  if (out.lo.empty()) return false;
  out.minLo = *std::min_element(out.lo.begin(), out.lo.end());
  out.maxLo = *std::max_element(out.lo.begin(), out.lo.end());
  out.minHi = *std::min_element(out.hi.begin(), out.hi.end());
  out.maxHi = *std::max_element(out.hi.begin(), out.hi.end());
  return std::abs(out.minLo) <= width && std::abs(out.maxHi) <= width;
}

// Measured once per thread and width (a painter on an image may run on any thread).
const PenOutlines& outlinesOf(int width) {
  thread_local std::array<std::unique_ptr<PenOutlines>, kGdiRoundLineMostWidth + 1> cache;
  std::unique_ptr<PenOutlines>& slot = cache[static_cast<size_t>(width)];
  if (!slot) {
    slot = std::make_unique<PenOutlines>();
    bool ok = true;
    for (int d = 0; d < 4 && ok; ++d) ok = measure(width, d, slot->dir[static_cast<size_t>(d)]);
    slot->valid = ok;
  }
  return *slot;
}

void fillHorizontal(QImage& img, const Outline& o, int x0, int x1, int y, GdiRect bound, uint32_t pixel) {
  uchar* bits = img.bits();
  const qsizetype stride = img.bytesPerLine();
  for (int k = o.first; k <= o.last; ++k) {
    const int row = y + k;
    if (row < bound.top || row >= bound.bottom) continue;
    const size_t i = static_cast<size_t>(k - o.first);
    const int l = std::max(x0 + o.lo[i], bound.left), r = std::min(x1 + o.hi[i] + 1, bound.right);
    if (l >= r) continue;
    uint32_t* px = reinterpret_cast<uint32_t*>(bits + stride * row);
    std::fill(px + l, px + r, pixel);
  }
}

// Row by row: between the caps every column is painted, within them each
// column by its own extent.
void fillVertical(QImage& img, const Outline& o, int x, int y0, int y1, GdiRect bound, uint32_t pixel) {
  uchar* bits = img.bits();
  const qsizetype stride = img.bytesPerLine();
  const int top = std::max(y0 + o.minLo, bound.top), bottom = std::min(y1 + o.maxHi + 1, bound.bottom);
  const int fullTop = y0 + o.maxLo, fullBottom = y1 + o.minHi;
  const int l = std::max(x + o.first, bound.left), r = std::min(x + o.last + 1, bound.right);
  if (l >= r) return;
  // The caps row by row, each column by its own extent; between them one band.
  auto capRows = [&](int from, int to) {
    for (int y = from; y < to; ++y) {
      uint32_t* px = reinterpret_cast<uint32_t*>(bits + stride * y);
      for (int c = l; c < r; ++c) {
        const size_t i = static_cast<size_t>(c - x - o.first);
        if (y >= y0 + o.lo[i] && y <= y1 + o.hi[i]) px[c] = pixel;
      }
    }
  };
  const int bandTop = std::clamp(fullTop, top, std::max(top, bottom));
  const int bandBottom = std::clamp(fullBottom + 1, bandTop, std::max(bandTop, bottom));
  capRows(top, bandTop);
  gdiFillBand(bits, stride, bandTop, bandBottom, l, r - l, pixel);
  capRows(bandBottom, bottom);
}

bool inReach(GdiPoint p) { return p.x > -kReach && p.x < kReach && p.y > -kReach && p.y < kReach; }

}  // namespace

bool gdiFillStraightRoundLine(QImage& img, GdiPoint a, GdiPoint b, int width, GdiRect bound, uint32_t pixel) {
  if (width < kGdiRoundLineLeastWidth || width > kGdiRoundLineMostWidth) return false;
  if (img.format() != QImage::Format_RGB32) return false;
  if ((a.x != b.x && a.y != b.y) || (a.x == b.x && a.y == b.y) || !inReach(a) || !inReach(b)) return false;
  const PenOutlines& pen = outlinesOf(width);
  if (!pen.valid) return false;
  bound = GdiRect{std::max(bound.left, 0), std::max(bound.top, 0), std::min(bound.right, img.width()),
                  std::min(bound.bottom, img.height())};
  if (bound.left >= bound.right || bound.top >= bound.bottom) return true;
  if (a.y == b.y) {
    fillHorizontal(img, pen.dir[a.x < b.x ? 0 : 1], std::min(a.x, b.x), std::max(a.x, b.x), a.y, bound, pixel);
  } else {
    fillVertical(img, pen.dir[a.y < b.y ? 2 : 3], a.x, std::min(a.y, b.y), std::max(a.y, b.y), bound, pixel);
  }
  return true;
}
