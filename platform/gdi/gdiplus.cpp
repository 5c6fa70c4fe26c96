/*
 * Collects figures in a Qt path and draws gradients, smoothed paths and images with the painter
 * borrowed from a device context. The path calls share one flag, open_, which decides whether the
 * next arc, line or curve joins the last point or starts a new figure. Angles arrive clockwise and
 * are negated, since Qt counts them counterclockwise. The smoothed calls change the shared painter
 * and must put back its base transform and hint before returning. Without a context or painter the
 * drawing calls do nothing.
 */
#include "platform/gdi/gdiplus.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include "platform/gdi/gdidc.h"
#include "platform/gdi/gdisurface.h"

namespace {

// The alpha sits in the top byte but is QColor's last argument: 0x80FF0000 gives red 255 with
// alpha 128.
QColor qArgb(Argb c) {
  return QColor(static_cast<int>((c >> 16) & 0xFF), static_cast<int>((c >> 8) & 0xFF), static_cast<int>(c & 0xFF),
                static_cast<int>(c >> 24));
}

// Qt's pixel centres sit half a pixel in; the smoothed calls count from centres.
void centreOrigin(QPainter* p) { p->translate(0.5, 0.5); }  // after the base transform

}  // namespace

GpPath::GpPath() : path_(std::make_unique<QPainterPath>()) {}
GpPath::~GpPath() = default;

void GpPath::Reset() {
  *path_ = QPainterPath();
  open_ = false;
}

void GpPath::AddArc(GpRectF box, float start, float sweep) {
  QRectF r(box.x, box.y, box.w, box.h);
  if (!open_) {
    // Starts a new figure at the arc's first point; without it arcTo would draw a line there from
    // the path's last position.
    path_->arcMoveTo(r, -start);
    open_ = true;
  }
  path_->arcTo(r, -start, -sweep);
}

void GpPath::AddLine(GpPointF a, GpPointF b) {
  if (!open_) {
    path_->moveTo(a.x, a.y);
    open_ = true;
  } else {
    path_->lineTo(a.x, a.y);
  }
  path_->lineTo(b.x, b.y);
}

void GpPath::AddBezier(GpPointF a, GpPointF c1, GpPointF c2, GpPointF b) {
  if (!open_) {
    path_->moveTo(a.x, a.y);
    open_ = true;
  } else {
    path_->lineTo(a.x, a.y);
  }
  path_->cubicTo(c1.x, c1.y, c2.x, c2.y, b.x, b.y);
}

void GpPath::AddPie(GpRectF box, float start, float sweep) {
  QRectF r(box.x, box.y, box.w, box.h);
  path_->moveTo(r.center());
  // arcTo adds the line from the centre to the rim, and closing adds the one back.
  path_->arcTo(r, -start, -sweep);
  path_->closeSubpath();
  open_ = false;
}

void GpPath::AddRectangle(GpRectF r) {
  path_->addRect(QRectF(r.x, r.y, r.w, r.h));
  open_ = false;
}

void GpPath::CloseFigure() {
  path_->closeSubpath();
  open_ = false;
}

bool GpPath::IsEmpty() const { return path_->isEmpty(); }

void GpGraphics::FillRectLinear(GpRectF r, GpPointF p1, Argb c1, GpPointF p2, Argb c2) {
  QPainter* p = dc_ ? dc_->Painter() : nullptr;
  if (!p || r.w <= 0 || r.h <= 0) return;
  QLinearGradient g(p1.x, p1.y, p2.x, p2.y);
  g.setColorAt(0, qArgb(c1));
  g.setColorAt(1, qArgb(c2));
  g.setSpread(QGradient::RepeatSpread);
  // Sampled at the pixels' centres, so a tile's first pixel takes the start colour.
  p->fillRect(QRectF(r.x, r.y, r.w, r.h), QBrush(g));
}

void GpGraphics::FillPieGradient(GpRectF box, float start, float sweep, GpPointF centre, Argb centreColor,
                                 Argb surround) {
  QPainter* p = dc_ ? dc_->Painter() : nullptr;
  if (!p || box.w <= 0 || box.h <= 0) return;
  QRectF r(box.x, box.y, box.w, box.h);
  QPainterPath pie;
  pie.moveTo(r.center());
  pie.arcTo(r, -start, -sweep);
  pie.closeSubpath();
  // A unit circle stretched to the pie's ellipse, centred on the given point.
  QRadialGradient g(QPointF(0, 0), 1.0);
  g.setColorAt(0, qArgb(centreColor));
  g.setColorAt(1, qArgb(surround));
  g.setSpread(QGradient::PadSpread);
  QBrush brush(g);
  // The later call acts first, so the circle is scaled about its own origin and then moved; a 40
  // by 20 box gives radii 20 and 10.
  QTransform t;
  t.translate(centre.x, centre.y);
  t.scale(box.w / 2.0, box.h / 2.0);
  brush.setTransform(t);
  p->fillPath(pie, brush);
}

void GpGraphics::DrawPath(Argb color, float width, const GpPath& path) {
  QPainter* p = dc_ ? dc_->Painter() : nullptr;
  if (!p) return;
  p->setRenderHint(QPainter::Antialiasing, true);
  centreOrigin(p);
  QPen pen(qArgb(color), width, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
  p->strokePath(path.path(), pen);
  // Replaces the whole matrix, so the half-pixel shift does not add up from call to call.
  p->setTransform(dc_->BaseTransform());
  p->setRenderHint(QPainter::Antialiasing, false);
}

void GpGraphics::FillPath(Argb color, const GpPath& path) {
  QPainter* p = dc_ ? dc_->Painter() : nullptr;
  if (!p) return;
  p->setRenderHint(QPainter::Antialiasing, true);
  centreOrigin(p);
  // The path keeps Qt's default odd-even rule, so an area covered by two figures stays unpainted.
  p->fillPath(path.path(), qArgb(color));
  p->setTransform(dc_->BaseTransform());
  p->setRenderHint(QPainter::Antialiasing, false);
}

void GpGraphics::DrawImage(const GdiBitmap& image, int x, int y) {
  QPainter* p = dc_ ? dc_->Painter() : nullptr;
  if (p) p->drawImage(x, y, image.image());
}

GdiBitmap* gpRotateFlip(const GdiBitmap& src, int type) {
  int w = src.width(), h = src.height();
  // Keeps the low three bits, so 9 acts as 1.
  type &= 7;
  bool swap = type & 1;  // the odd types turn by a quarter
  auto* out = gdiCreateBitmap(swap ? h : w, swap ? w : h, src.format());
  GdiFormat f = src.format();
  QImage& dst = out->image();
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      int nx = x, ny = y;
      switch (type) {
        // For a source 3 wide and 2 high, pixel (0, 0) lands at (1, 0) and (2, 1) at (0, 2) of the
        // 2 by 3 result.
        case 1: nx = h - 1 - y; ny = x; break;          // a quarter clockwise
        case 2: nx = w - 1 - x; ny = h - 1 - y; break;  // half a turn
        case 3: nx = y; ny = w - 1 - x; break;          // three quarters
        case 4: nx = w - 1 - x; break;
        case 5: nx = y; ny = x; break;
        case 6: ny = h - 1 - y; break;
        case 7: nx = h - 1 - y; ny = w - 1 - x; break;
        default: break;
      }
      gdiPutPixel(dst, f, nx, ny, gdiGetPixel(src.image(), f, x, y));
    }
  }
  return out;
}
