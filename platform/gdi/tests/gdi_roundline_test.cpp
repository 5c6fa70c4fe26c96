// Straight wide lines on a colour surface are filled row by row: they must
// paint exactly the painter's pixels, wherever they lie and whichever way
// they run, beside a painter that keeps drawing.
#include <gtest/gtest.h>

#include <QPainter>
#include <string>

#include "canvas.h"
#include "platform/gdi/gdiroundline.h"
#include "platform/gdi/gdisurface.h"

namespace {

// The painter's own line, as the device context draws a slanted one.
void painterLine(QImage& img, int width, GdiPoint a, GdiPoint b, QRect clip = {}) {
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing, false);
  if (!clip.isNull()) p.setClipRect(clip);
  GdiPen pen(kPenSolid, width, rgbRef(200, 30, 40));
  p.setPen(qPenOf(&pen, pen.color));
  p.translate(0.5, 0.5);
  p.drawLine(a.x, a.y, b.x, b.y);
}

// Pixels where two images differ, and the first of them.
std::string differences(const QImage& a, const QImage& b) {
  int n = 0;
  std::string first;
  for (int y = 0; y < a.height(); ++y) {
    for (int x = 0; x < a.width(); ++x) {
      if (a.pixel(x, y) == b.pixel(x, y)) continue;
      if (n++ == 0) first = " first at " + std::to_string(x) + "," + std::to_string(y);
    }
  }
  return n == 0 ? "" : std::to_string(n) + " pixels differ" + first;
}

// Draws through a device context and through the painter alone; the
// images hold the line's whole neighbourhood.
std::string compare(int width, GdiPoint a, GdiPoint b, int imgW, int imgH, const std::optional<GdiRect>& clip = {}) {
  Canvas c(imgW, imgH);
  QImage ref = c.dc->Pixels()->copy();
  GdiPen pen(kPenSolid, width, rgbRef(200, 30, 40));
  c.dc->Select(&pen);
  c.dc->SetClip(clip);
  c.dc->MoveTo(a.x, a.y);
  c.dc->LineTo(b.x, b.y);
  QRect qclip;
  if (clip) qclip = QRect(clip->left, clip->top, clip->width(), clip->height());
  painterLine(ref, width, a, b, qclip);
  return differences(*c.dc->Pixels(), ref);
}

TEST(GdiRoundLines, MatchThePainterAtEveryWidthLengthAndDirection) {
  for (int width = kGdiRoundLineLeastWidth; width <= 14; ++width) {
    for (int length : {1, 2, 3, width - 1, width, width + 1, 2 * width + 3, 40}) {
      if (length < 1) continue;
      for (int dir = 0; dir < 4; ++dir) {
        // Ends at odd and even places, near the origin and far out.
        for (int at : {17, 40, 1233, 4094}) {
          const int sign = dir % 2 == 0 ? 1 : -1;
          const bool across = dir < 2;
          const int from = at + (sign < 0 ? length : 0), to = from + sign * length;
          const int other = 19 + (at & 1);
          const GdiPoint a = across ? GdiPoint{from, other} : GdiPoint{other, from};
          const GdiPoint b = across ? GdiPoint{to, other} : GdiPoint{other, to};
          const int far = at + length + 3 * width;
          const std::string d = across ? compare(width, a, b, far, 40 + width) : compare(width, a, b, 40 + width, far);
          EXPECT_EQ(d, "") << "width " << width << " length " << length << " dir " << dir << " at " << at;
        }
      }
    }
  }
}

TEST(GdiRoundLines, WideAndClippedLinesMatchThePainter) {
  EXPECT_EQ(compare(33, {60, 50}, {140, 50}, 200, 100), "");
  EXPECT_EQ(compare(64, {100, 20}, {100, 150}, 200, 200), "");
  EXPECT_EQ(compare(5, {10, 30}, {90, 30}, 100, 60, GdiRect{20, 29, 50, 60}), "");
  EXPECT_EQ(compare(6, {30, 5}, {30, 90}, 60, 100, GdiRect{0, 10, 31, 88}), "");
  // Running off every side of the image.
  EXPECT_EQ(compare(7, {-20, 2}, {120, 2}, 100, 40), "");
  EXPECT_EQ(compare(7, {98, -30}, {98, 80}, 100, 40), "");
}

TEST(GdiRoundLines, LeaveSlantedEmptyAndOverwideLinesToThePainter) {
  QImage img(50, 50, QImage::Format_RGB32);
  img.fill(Qt::white);
  const QImage before = img.copy();
  const GdiRect all{0, 0, 50, 50};
  EXPECT_FALSE(gdiFillStraightRoundLine(img, {5, 5}, {20, 6}, 4, all, 0xFF000000u));
  EXPECT_FALSE(gdiFillStraightRoundLine(img, {5, 5}, {5, 5}, 4, all, 0xFF000000u));
  EXPECT_FALSE(gdiFillStraightRoundLine(img, {5, 5}, {20, 5}, kGdiRoundLineLeastWidth - 1, all, 0xFF000000u));
  EXPECT_FALSE(gdiFillStraightRoundLine(img, {5, 5}, {20, 5}, kGdiRoundLineMostWidth + 1, all, 0xFF000000u));
  QImage mono(50, 50, QImage::Format_Grayscale8);
  EXPECT_FALSE(gdiFillStraightRoundLine(mono, {5, 5}, {20, 5}, 4, all, 0u));
  EXPECT_EQ(differences(img, before), "");
}

// Fills beside a running painter land in the image between its strokes, and
// a copy taken of the image while the painter runs keeps its pixels.
TEST(GdiRoundLines, MixWithPainterShapesAndCopies) {
  Canvas c(80, 80);
  QImage ref = c.dc->Pixels()->copy();
  GdiPen wide(kPenSolid, 4, rgbRef(10, 20, 200));
  GdiBrush brush(false, rgbRef(0, 160, 0));
  c.dc->Select(&wide);
  c.dc->Select(&brush);
  c.dc->Ellipse(10, 10, 40, 40);
  // A copy sharing the rows while the painter runs.
  const QImage copy = c.bitmap->image();
  const QImage copyBefore = copy.copy();
  c.dc->MoveTo(5, 25);
  c.dc->LineTo(70, 25);
  c.dc->Ellipse(30, 30, 60, 60);
  c.dc->MoveTo(45, 5);
  c.dc->LineTo(45, 75);
  c.dc->Ellipse(50, 2, 70, 22);
  {
    QPainter p(&ref);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(qPenOf(&wide, wide.color));
    p.setBrush(qBrushOf(&brush, brush.color));
    p.drawEllipse(QRect(10, 10, 29, 29));
    p.translate(0.5, 0.5);
    p.drawLine(5, 25, 70, 25);
    p.resetTransform();
    p.drawEllipse(QRect(30, 30, 29, 29));
    p.translate(0.5, 0.5);
    p.drawLine(45, 5, 45, 75);
    p.resetTransform();
    p.drawEllipse(QRect(50, 2, 19, 19));
  }
  EXPECT_EQ(differences(*c.dc->Pixels(), ref), "");
  EXPECT_EQ(differences(copy, copyBefore), "");
}

}  // namespace
