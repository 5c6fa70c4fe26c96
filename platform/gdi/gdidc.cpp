/*
 * Draws lines, shapes and pixels for a context whose target is a selected bitmap, a paint device
 * or a borrowed painter. Drawing takes one of two routes: straight into the image's rows, through
 * Surface() or Pixels(), or through the QPainter that Painter() sets up afresh on each call.
 * Pixels() ends the painter running on a bitmap or device, so a painter obtained earlier must be
 * fetched again afterwards. Pen, brush, font, colours, clip and position live in st_, which Save()
 * and Restore() copy as a whole; the selected bitmap is not part of it.
 */
#include "platform/gdi/gdidc.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>
#include <numbers>

#include "platform/gdi/gdiroundline.h"
#include "platform/gdi/gdisurface.h"

GdiDC* GdiDC::createMemoryDC(const GdiDC* like) {
  auto* dc = new GdiDC();
  // This format counts only until a bitmap is selected; from then on Format() reports the
  // bitmap's.
  dc->deviceFormat_ = like ? like->Format() : GdiFormat::Rgb32;
  return dc;
}

GdiDC* GdiDC::onDevice(QPaintDevice* device) {
  auto* dc = new GdiDC();
  // No painter is started here: Painter() makes one when first needed, and Pixels() may end it
  // again.
  dc->device_ = device;
  if (auto* img = dynamic_cast<QImage*>(device)) {
    dc->deviceFormat_ = img->format() == QImage::Format_RGB555 ? GdiFormat::Rgb555 : GdiFormat::Rgb32;
  }
  dc->width_ = device ? device->width() : 0;
  dc->height_ = device ? device->height() : 0;
  return dc;
}

GdiDC* GdiDC::onPainter(QPainter* painter, int width, int height) {
  auto* dc = new GdiDC();
  dc->external_ = painter;
  // Painter() sets the transform on every call, so the caller's own is kept here as the base;
  // without it the caller's offset or scale would be lost at the first drawing. The painter stays
  // the caller's and is not deleted with the context.
  if (painter) dc->base_ = std::make_unique<QTransform>(painter->transform());
  dc->width_ = width;
  dc->height_ = height;
  return dc;
}

// A selected bitmap keeps its painter until it is selected out, read or
// deleted: the context may go before or after it.
GdiDC::~GdiDC() {
  if (own_) {
    own_->end();
    delete own_;
  }
}

const QTransform& GdiDC::BaseTransform() const {
  static const QTransform identity;
  return base_ ? *base_ : identity;
}

void gdiDeleteDC(GdiDC* dc) { delete dc; }

GdiBitmap* gdiCreateCompatibleBitmap(const GdiDC* dc, int width, int height) {
  return gdiCreateBitmap(width, height, dc ? dc->Format() : GdiFormat::Rgb32);
}

// A selected bitmap's format and size take precedence over those the context was created with.
GdiFormat GdiDC::Format() const { return bitmap_ ? bitmap_->format() : deviceFormat_; }
int GdiDC::Width() const { return bitmap_ ? bitmap_->width() : width_; }
int GdiDC::Height() const { return bitmap_ ? bitmap_->height() : height_; }

// Returns the object that was selected before, so that the caller can select it again. Null comes
// back when obj is null, when nothing of that kind was selected, and when a bitmap is offered to a
// context on a device or painter, which keeps its target. The context does not delete selected
// objects.
GdiObject* GdiDC::Select(GdiObject* obj) {
  if (!obj) return nullptr;
  GdiObject* old = nullptr;
  switch (obj->kind()) {
    case GdiKind::Pen: old = st_.pen; st_.pen = static_cast<GdiPen*>(obj); break;
    case GdiKind::Brush: old = st_.brush; st_.brush = static_cast<GdiBrush*>(obj); break;
    case GdiKind::Font: old = st_.font; st_.font = static_cast<GdiFont*>(obj); break;
    case GdiKind::Bitmap:
      if (!device_ && !external_) {
        old = bitmap_;
        // The outgoing bitmap's drawing is ended here, as this context no longer reaches it after
        // the switch.
        if (bitmap_) bitmap_->endPaint();
        bitmap_ = static_cast<GdiBitmap*>(obj);
      }
      break;
  }
  return old;
}

ColorRef GdiDC::SetTextColor(ColorRef c) { return std::exchange(st_.textColor, c); }
ColorRef GdiDC::SetBkColor(ColorRef c) { return std::exchange(st_.bkColor, c); }
int GdiDC::SetBkMode(int mode) { return std::exchange(st_.bkMode, mode); }
unsigned GdiDC::SetTextAlign(unsigned align) { return std::exchange(st_.align, align); }

// The returned depth counts from 1 and can be handed to Restore() to come back to exactly this
// state.
int GdiDC::Save() {
  saved_.push_back(st_);
  return static_cast<int>(saved_.size());
}

bool GdiDC::Restore(int depth) {
  // Negative depths count back from the newest: with three states saved, -1 becomes 3 + 1 - 1 = 3,
  // the last one.
  if (depth < 0) depth = static_cast<int>(saved_.size()) + 1 + depth;
  if (depth < 1 || depth > static_cast<int>(saved_.size())) return false;
  st_ = saved_[static_cast<size_t>(depth - 1)];
  // Drops the restored state together with those saved after it, so each can be restored only
  // once.
  saved_.resize(static_cast<size_t>(depth - 1));
  return true;
}

void GdiDC::IntersectClip(const GdiRect& r) {
  // Without a clip the start is a rectangle of half the integer range on each side: its width,
  // 1073741823 + 1073741824, is just the largest int, so right - left cannot overflow. Rectangles
  // that do not meet leave right below left, which the drawing methods treat as empty.
  GdiRect c = st_.clip.value_or(GdiRect{INT32_MIN / 2, INT32_MIN / 2, INT32_MAX / 2, INT32_MAX / 2});
  st_.clip = GdiRect{std::max(c.left, r.left), std::max(c.top, r.top), std::min(c.right, r.right),
                     std::min(c.bottom, r.bottom)};
}

void GdiDC::SetClip(const std::optional<GdiRect>& r) { st_.clip = r; }

// Gives the painter of the target, or null when there is none. Hints, composition mode, transform
// and clip are set on every call, because the state may have changed since the last one and an
// external painter may have been altered by its owner. Pen and brush are left to the caller.
QPainter* GdiDC::Painter() {
  QPainter* p = external_;
  if (!p && bitmap_) p = bitmap_->painter();
  if (!p && device_) {
    if (!own_) own_ = new QPainter(device_);
    p = own_;
  }
  if (!p) return nullptr;
  p->setRenderHint(QPainter::Antialiasing, false);
  p->setRenderHint(QPainter::TextAntialiasing, false);
  p->setCompositionMode(QPainter::CompositionMode_SourceOver);
  // Set before the clip, since Qt reads the clip rectangle in the coordinates of the current
  // transform.
  p->setTransform(BaseTransform());
  if (st_.clip) {
    const GdiRect& c = *st_.clip;
    p->setClipRect(QRect(c.left, c.top, std::max(c.right - c.left, 0), std::max(c.bottom - c.top, 0)));
  } else {
    p->setClipping(false);
  }
  return p;
}

// The image for direct access, with any painter on it ended first; the next Painter() call starts
// a new one. Null for an external painter, for a device that is not an image and for a memory
// context without a bitmap.
QImage* GdiDC::Pixels() {
  if (bitmap_) {
    bitmap_->endPaint();
    return &bitmap_->image();
  }
  if (device_) {
    if (own_) {
      own_->end();
      delete own_;
      own_ = nullptr;
    }
    return dynamic_cast<QImage*>(device_);
  }
  return nullptr;
}

// Colour pixels are written beside a running painter (it draws straight into
// the image's rows; ending and beginning one costs more than most fills).
// An image sharing its rows is detached first, with drawing ended, so the
// painter never keeps writing into rows that are no longer the image's.
QImage* GdiDC::Surface() {
  QImage* img = nullptr;
  // One-bit surfaces leave img null and so go through Pixels(), which ends their painter.
  if (Format() != GdiFormat::Mono) img = bitmap_ ? &bitmap_->image() : dynamic_cast<QImage*>(device_);
  return img && img->isDetached() ? img : Pixels();
}

GdiRect GdiDC::clipBound(const QImage& img) const {
  const GdiRect whole{0, 0, img.width(), img.height()};
  return st_.clip ? gdiIntersect(whole, *st_.clip) : whole;
}

ColorRef GdiDC::surfaceColor(ColorRef c) const { return Format() == GdiFormat::Mono ? gdiMonoColor(c) : c; }

// Fills columns l to r - 1 and rows t to b - 1. The clip is applied before the surface is fetched,
// so a fill that is clipped away does not end a running painter.
void GdiDC::fillPixels(int l, int t, int r, int b, ColorRef c) {
  if (st_.clip) {
    l = std::max(l, st_.clip->left);
    t = std::max(t, st_.clip->top);
    r = std::min(r, st_.clip->right);
    b = std::min(b, st_.clip->bottom);
  }
  if (r <= l || b <= t) return;
  if (external_) {
    QPainter* p = Painter();
    p->fillRect(QRect(l, t, r - l, b - t), qColorOf(c));
    return;
  }
  QImage* img = Surface();
  if (!img || img->isNull()) return;
  gdiFillImage(*img, Format(), GdiRect{l, t, r, b}, surfaceColor(c));
}

// Draws one-pixel lines from a list of points. Points outside the clip or the image are dropped
// one by one, so a line may run far beyond the surface.
void GdiDC::strokePoints(const std::vector<GdiPoint>& pts) {
  if (!st_.pen || st_.pen->isNull() || pts.empty()) return;
  ColorRef c = surfaceColor(st_.pen->color);
  if (external_) {
    QPainter* p = Painter();
    p->setPen(QPen(qColorOf(c), 1));
    for (const GdiPoint& q : pts) p->drawPoint(q.x, q.y);
    return;
  }
  QImage* img = Surface();
  if (!img || img->isNull()) return;
  const GdiRect bound = clipBound(*img);
  uint32_t px = gdiPixelOf(Format(), c);
  for (const GdiPoint& q : pts) {
    if (q.x >= bound.left && q.x < bound.right && q.y >= bound.top && q.y < bound.bottom) {
      gdiPutPixel(*img, Format(), q.x, q.y, px);
    }
  }
}

void GdiDC::MoveTo(int x, int y) { st_.pos = {x, y}; }

// True when a line must go through maskPolyline(), which uses the pen without checking it; callers
// there rely on this test.
bool GdiDC::wideOnMask() const {
  return Format() == GdiFormat::Mono && bitmap_ && st_.pen && !st_.pen->isNull() && st_.pen->width > 1;
}

// Masks of wide lines are filled by spans: thousands of short painter
// strokes cost far more in set-up and Qt's span threads than in pixels.
void GdiDC::maskPolyline(const GdiPoint* pts, int n) {
  QImage* img = Pixels();
  if (!img || img->isNull()) return;
  const GdiRect bound = clipBound(*img);
  gdiFillWidePolyline(*img, pts, n, st_.pen->width, bound, static_cast<uint8_t>(gdiPixelOf(Format(), st_.pen->color)));
}

void GdiDC::LineTo(int x, int y) {
  GdiPoint from = st_.pos;
  // The position moves even when no pen is selected, so that a chain of LineTo() calls goes on
  // from the right point.
  st_.pos = {x, y};
  if (!st_.pen || st_.pen->isNull()) return;
  if (st_.pen->width <= 1) {
    strokePoints(gdiLinePoints(from, {x, y}));
    return;
  }
  if (wideOnMask()) {
    const GdiPoint pts[2] = {from, {x, y}};
    maskPolyline(pts, 2);
    return;
  }
  if (Format() == GdiFormat::Rgb32 && !external_ && (from.x == x || from.y == y)) {
    // Straight wide lines (wires, frames) are filled row by row with the
    // painter's pixels, beside the painter.
    QImage* img = Surface();
    if (img && !img->isNull()) {
      // When this returns false the line falls through to the painter below.
      if (gdiFillStraightRoundLine(*img, from, {x, y}, st_.pen->width, clipBound(*img),
                                   gdiPixelOf(Format(), st_.pen->color))) {
        return;
      }
    }
  }
  if (QPainter* p = Painter()) {
    p->setPen(qPenOf(st_.pen, surfaceColor(st_.pen->color)));
    // Centred on the pixels of its end points, as the one-pixel line is.
    p->translate(0.5, 0.5);
    p->drawLine(from.x, from.y, x, y);
    // Takes back the half-pixel shift, which would otherwise stay on an external painter after the
    // call.
    p->setTransform(BaseTransform());
  }
}

void GdiDC::Rectangle(int l, int t, int r, int b) {
  bool pen = st_.pen && !st_.pen->isNull();
  bool fill = st_.brush && !st_.brush->hollow;
  if (!pen) {
    // Without a pen the right column and bottom row are left out as well: (0, 0, 10, 10) fills
    // pixels 0 to 8 each way.
    if (fill) fillPixels(l, t, r - 1, b - 1, st_.brush->color);
    return;
  }
  if (st_.pen->width <= 1) {
    // The inside only, as the four fills below draw the border: for (0, 0, 10, 10) the inside is 1
    // to 8 and the border lies on 0 and 9.
    if (fill) fillPixels(l + 1, t + 1, r - 1, b - 1, st_.brush->color);
    ColorRef c = st_.pen->color;
    fillPixels(l, t, r, t + 1, c);
    fillPixels(l, b - 1, r, b, c);
    fillPixels(l, t, l + 1, b, c);
    fillPixels(r - 1, t, r, b, c);
    return;
  }
  if (QPainter* p = Painter()) {
    p->setPen(qPenOf(st_.pen, surfaceColor(st_.pen->color)));
    p->setBrush(qBrushOf(st_.brush, surfaceColor(fill ? st_.brush->color : 0)));
    // Qt's outline runs from x to x + width, so one is taken off: (0, 0, 10, 10) becomes a width
    // of 9 with the pen centred on 0 and 9. Ellipse(), RoundRect() and Arc() do the same.
    p->drawRect(QRect(l, t, r - l - 1, b - t - 1));
  }
}

void GdiDC::Ellipse(int l, int t, int r, int b) {
  if (QPainter* p = Painter()) {
    p->setPen(qPenOf(st_.pen, surfaceColor(st_.pen ? st_.pen->color : 0)));
    p->setBrush(qBrushOf(st_.brush, surfaceColor(st_.brush ? st_.brush->color : 0)));
    p->drawEllipse(QRect(l, t, r - l - 1, b - t - 1));
  }
}

void GdiDC::RoundRect(int l, int t, int r, int b, int ew, int eh) {
  if (QPainter* p = Painter()) {
    p->setPen(qPenOf(st_.pen, surfaceColor(st_.pen ? st_.pen->color : 0)));
    p->setBrush(qBrushOf(st_.brush, surfaceColor(st_.brush ? st_.brush->color : 0)));
    // The corner arguments are the sizes of the corner ellipses.
    p->drawRoundedRect(QRect(l, t, r - l - 1, b - t - 1), ew / 2.0, eh / 2.0);
  }
}

// Uses the brush passed in, not the selected one, and draws no outline; the right and bottom edges
// are excluded.
void GdiDC::FillRect(const GdiRect& r, const GdiBrush* brush) {
  if (!brush || brush->hollow) return;
  fillPixels(r.left, r.top, r.right, r.bottom, brush->color);
}

// Tries the direct fills first and leaves the rest to the painter. On a one-bit bitmap a pen of
// width one still goes to the painter, as neither noPen nor wideOnMask() holds.
void GdiDC::Polygon(const GdiPoint* pts, int n) {
  if (n < 2) return;
  const bool noPen = !st_.pen || st_.pen->isNull();
  if (Format() == GdiFormat::Mono && bitmap_ && (noPen || wideOnMask())) {
    // A mask's fill without the painter's span threads; a wide outline by spans.
    QImage* img = Pixels();
    if (!img || img->isNull()) return;
    if (st_.brush && !st_.brush->hollow) {
      gdiFillMaskPolygon(*img, pts, n, st_.clip, static_cast<uint8_t>(gdiPixelOf(Format(), st_.brush->color)));
    }
    // Past this line wideOnMask() must have been true, so the pen exists, as maskPolyline() needs.
    if (noPen) return;
    std::vector<GdiPoint> closed;
    closed.reserve(static_cast<size_t>(n) + 1);
    // Starting with the last point adds the closing edge: A, B, C becomes C, A, B, C, three edges
    // from four points.
    closed.push_back(pts[n - 1]);
    closed.insert(closed.end(), pts, pts + n);
    maskPolyline(closed.data(), n + 1);
    return;
  }
  if (noPen && st_.brush && !st_.brush->hollow && Format() == GdiFormat::Rgb32 && !external_) {
    // A plain fill (an arrow head) by scan lines with the painter's pixels,
    // beside the painter.
    QImage* img = Surface();
    if (img && !img->isNull() &&
        gdiFillPolygonRgb32(*img, pts, n, clipBound(*img), gdiPixelOf(Format(), st_.brush->color))) {
      return;
    }
  }
  QPainter* p = Painter();
  if (!p) return;
  QPolygon poly;
  for (int i = 0; i < n; ++i) poly << QPoint(pts[i].x, pts[i].y);
  p->setPen(qPenOf(st_.pen, surfaceColor(st_.pen ? st_.pen->color : 0)));
  p->setBrush(qBrushOf(st_.brush, surfaceColor(st_.brush ? st_.brush->color : 0)));
  // Odd-even filling leaves areas that the outline encloses twice empty.
  p->drawPolygon(poly, Qt::OddEvenFill);
}

void GdiDC::Polyline(const GdiPoint* pts, int n) {
  // The mask route takes all points in one call; otherwise each segment goes through LineTo(),
  // which picks its own route.
  if (n >= 2 && wideOnMask()) {
    maskPolyline(pts, n);
    return;
  }
  GdiPoint keep = st_.pos;
  for (int i = 1; i < n; ++i) {
    MoveTo(pts[i - 1].x, pts[i - 1].y);
    LineTo(pts[i].x, pts[i].y);
  }
  // LineTo() has moved the position, but a polyline leaves it where it was.
  st_.pos = keep;
}

void GdiDC::PolyBezier(const GdiPoint* pts, int n) {
  // The count must be 3k + 1: a start point, then two control points and an end point per curve.
  // With n = 7 the loop below runs for i = 1 and i = 4; a count such as 5 draws nothing.
  if (n < 4 || (n - 1) % 3 != 0 || !st_.pen || st_.pen->isNull()) return;
  QPainter* p = Painter();
  if (!p) return;
  QPainterPath path(QPointF(pts[0].x, pts[0].y));
  for (int i = 1; i + 2 < n; i += 3) {
    path.cubicTo(pts[i].x, pts[i].y, pts[i + 1].x, pts[i + 1].y, pts[i + 2].x, pts[i + 2].y);
  }
  p->strokePath(path, qPenOf(st_.pen, surfaceColor(st_.pen->color)));
}

void GdiDC::Arc(int l, int t, int r, int b, int xs, int ys, int xe, int ye) {
  if (!st_.pen || st_.pen->isNull()) return;
  QPainter* p = Painter();
  if (!p) return;
  double cx = (l + r) / 2.0, cy = (t + b) / 2.0;
  // Angles counter-clockwise with y upwards, as the painter counts them.
  double a0 = std::atan2(cy - ys, xs - cx) * 180.0 / std::numbers::pi;
  double a1 = std::atan2(cy - ye, xe - cx) * 180.0 / std::numbers::pi;
  double span = a1 - a0;
  // The arc runs counter-clockwise from start to end. A start straight above the centre (90) and
  // an end to its right (0) give -90, hence 270; equal angles give the full 360.
  if (span <= 0) span += 360.0;
  p->setPen(qPenOf(st_.pen, surfaceColor(st_.pen->color)));
  p->setBrush(Qt::NoBrush);
  // Qt counts angles in sixteenths of a degree, so 270 is passed as 4320.
  p->drawArc(QRect(l, t, r - l - 1, b - t - 1), static_cast<int>(std::lround(a0 * 16)),
             static_cast<int>(std::lround(span * 16)));
}

void GdiDC::SetPixel(int x, int y, ColorRef c) {
  // Tested before the target is chosen, so the clip holds on both routes.
  if (st_.clip && (x < st_.clip->left || x >= st_.clip->right || y < st_.clip->top || y >= st_.clip->bottom)) return;
  if (external_) {
    QPainter* p = Painter();
    p->setPen(QPen(qColorOf(c), 1));
    p->drawPoint(x, y);
    return;
  }
  QImage* img = Surface();
  if (!img || x < 0 || y < 0 || x >= img->width() || y >= img->height()) return;
  gdiPutPixel(*img, Format(), x, y, gdiPixelOf(Format(), c));
}

// Reading ignores the clip and gives 0xFFFFFFFF outside the image or when there is none. The cast
// is needed because Pixels() may end a running painter, so reads mixed with painter drawing
// restart it each time.
ColorRef GdiDC::GetPixel(int x, int y) const {
  auto* self = const_cast<GdiDC*>(this);
  QImage* img = self->Pixels();
  if (!img || x < 0 || y < 0 || x >= img->width() || y >= img->height()) return 0xFFFFFFFFu;
  return gdiColorOf(Format(), gdiGetPixel(*img, Format(), x, y));
}
