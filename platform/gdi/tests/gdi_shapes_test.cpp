/*
 * Draws lines, polygons, curves and filled shapes on small canvases and checks which pixels they
 * ink. Expected results come from three places: boxes and points worked out by hand, Qt's painter
 * drawing the same polygon on a plain image, and an exact integer distance test for wide lines on
 * masks. The mask tests matter because one-bit surfaces have fill code of their own, which must
 * agree with the painter or with the geometry. The remaining tests cover the context's state:
 * clip, save and restore, and what selecting an object returns.
 */
#include <gtest/gtest.h>

#include <QPainter>
#include <QPolygon>

#include <cmath>
#include <cstdint>
#include <vector>

#include "canvas.h"

namespace {

struct LineCase {
  GdiPoint from, to;
};

class LineEnds : public testing::TestWithParam<LineCase> {};

// The start is painted and the end is not, so that joined lines do not paint the shared point
// twice.
TEST_P(LineEnds, LineToPaintsStartButNeverEnd) {
  Canvas c;
  GdiPen pen(kPenSolid, 1, 0);
  c.dc->Select(&pen);
  const LineCase& k = GetParam();
  c.dc->MoveTo(k.from.x, k.from.y);
  c.dc->LineTo(k.to.x, k.to.y);
  EXPECT_TRUE(c.inked(k.from.x, k.from.y));
  EXPECT_FALSE(c.inked(k.to.x, k.to.y));
  // One pixel per step along the longer axis, the end left out: from (5,5) to (25,15) is 20
  // pixels.
  EXPECT_EQ(c.inkCount(), std::max(std::abs(k.to.x - k.from.x), std::abs(k.to.y - k.from.y)));
  // The position still moves to the unpainted end, where the next LineTo begins.
  EXPECT_EQ(c.dc->Position().x, k.to.x);
  EXPECT_EQ(c.dc->Position().y, k.to.y);
}

// Both directions of each axis, slanted lines, and a single diagonal step that must ink exactly
// one pixel.
INSTANTIATE_TEST_SUITE_P(Gdi, LineEnds,
                         testing::Values(LineCase{{5, 5}, {20, 5}}, LineCase{{20, 5}, {5, 5}},
                                         LineCase{{5, 5}, {5, 30}}, LineCase{{5, 30}, {5, 5}},
                                         LineCase{{5, 5}, {25, 15}}, LineCase{{30, 30}, {10, 40}},
                                         LineCase{{7, 7}, {8, 8}}));

// Start and end are the same pixel, and the rule that leaves out the end wins.
TEST(GdiShapes, ZeroLengthLinePaintsNothing) {
  Canvas c;
  GdiPen pen(kPenSolid, 1, 0);
  c.dc->Select(&pen);
  c.dc->MoveTo(9, 9);
  c.dc->LineTo(9, 9);
  EXPECT_EQ(c.inkCount(), 0);
}

enum class Shape { Rect, Ellipse, RoundRect };
struct ExtentCase {
  Shape shape;
  // Selects a null pen instead of the one-pixel black one, so that only the brush paints.
  bool nullPen;
  GdiRect expect;  // inclusive box of ink for (10, 12, 40, 30)
};

class ShapeExtents : public testing::TestWithParam<ExtentCase> {};

TEST_P(ShapeExtents, CoverLeftToRightMinusOne) {
  Canvas c;
  GdiPen pen(kPenSolid, 1, 0);
  GdiPen none(kPenNull, 1, 0);
  GdiBrush brush(false, 0x0000FF);
  // Both pens live until the end of the test, since the context refers to the selected one while
  // drawing.
  c.dc->Select(GetParam().nullPen ? &none : &pen);
  c.dc->Select(&brush);
  switch (GetParam().shape) {
    case Shape::Rect: c.dc->Rectangle(10, 12, 40, 30); break;
    case Shape::Ellipse: c.dc->Ellipse(10, 12, 40, 30); break;
    case Shape::RoundRect: c.dc->RoundRect(10, 12, 40, 30, 8, 6); break;
  }
  EXPECT_EQ(c.ink(), GetParam().expect);
}

// The right and bottom edges, 40 and 30, are outside the shape, so ink ends at 39 and 29. Without
// an outline the fill stops one pixel sooner, at 38 and 28.
INSTANTIATE_TEST_SUITE_P(Gdi, ShapeExtents,
                         testing::Values(ExtentCase{Shape::Rect, false, {10, 12, 39, 29}},
                                         ExtentCase{Shape::Rect, true, {10, 12, 38, 28}},
                                         ExtentCase{Shape::Ellipse, false, {10, 12, 39, 29}},
                                         ExtentCase{Shape::RoundRect, false, {10, 12, 39, 29}}));

TEST(GdiShapes, RectangleOutlineInPenAndInsideInBrush) {
  Canvas c;
  GdiPen pen(kPenSolid, 1, 0);
  GdiBrush brush(false, 0x0000FF);
  c.dc->Select(&pen);
  c.dc->Select(&brush);
  // The outline runs through 10 and 19; column 20 is the excluded edge and stays white.
  c.dc->Rectangle(10, 10, 20, 20);
  EXPECT_EQ(c.at(10, 10), 0u);
  EXPECT_EQ(c.at(19, 19), 0u);
  EXPECT_EQ(c.at(15, 15), 0x0000FFu);
  EXPECT_EQ(c.at(20, 15), 0xFFFFFFu);
}

TEST(GdiShapes, FillRectLeavesOutRightAndBottom) {
  Canvas c;
  GdiBrush brush(false, 0x00FF00);
  // The third rectangle hangs over the 64-pixel canvas and is cut at 63; the others end one short
  // of their right and bottom.
  const GdiRect cases[] = {{3, 4, 10, 9}, {0, 0, 1, 1}, {60, 60, 70, 70}};
  const GdiRect expect[] = {{3, 4, 9, 8}, {0, 0, 0, 0}, {60, 60, 63, 63}};
  for (int i = 0; i < 3; ++i) {
    Canvas k;
    k.dc->FillRect(cases[i], &brush);
    EXPECT_EQ(k.ink(), expect[i]) << i;
  }
  // Left equals right, so there is nothing to fill although the height is 4.
  c.dc->FillRect({5, 5, 5, 9}, &brush);  // empty
  EXPECT_EQ(c.inkCount(), 0);
}

TEST(GdiShapes, WidePenHasRoundCaps) {
  Canvas c;
  // Half the width is 2.5. Pixel (18,20) is 2 from the end and inside the round cap; (18,18) is
  // about 2.83 away and outside.
  GdiPen pen(kPenSolid, 5, 0);
  c.dc->Select(&pen);
  c.dc->MoveTo(20, 20);
  c.dc->LineTo(40, 20);
  // The cap reaches past both ends on the line's axis ...
  EXPECT_TRUE(c.inked(18, 20));
  EXPECT_TRUE(c.inked(42, 20));
  // ... but not into the corners a square cap would fill.
  EXPECT_FALSE(c.inked(18, 18));
  EXPECT_FALSE(c.inked(42, 22));
}

// A mask's wide line is drawn row by row, not by the painter: it paints what
// the painter paints on a colour surface, but for pixels right on the edge of
// a round end (where the painter's flattened arc passes near their centres).
struct WideCase {
  // The full width of the pen in pixels; the tests derive the radius from it.
  int width;
  GdiPoint from, to;
};

class WideMaskLines : public testing::TestWithParam<WideCase> {};

TEST_P(WideMaskLines, MatchThePaintersLine) {
  const WideCase& k = GetParam();
  Canvas colour(64, 64), mask(64, 64, GdiFormat::Mono);
  GdiPen pen(kPenSolid, k.width, 0);
  // The same pen and line go to both surfaces, so a difference can only come from the way each one
  // draws.
  for (Canvas* c : {&colour, &mask}) {
    c->dc->Select(&pen);
    c->dc->MoveTo(k.from.x, k.from.y);
    c->dc->LineTo(k.to.x, k.to.y);
  }
  const double r = k.width / 2.0;
  // Excuses a ring a quarter pixel to either side of each end's circle. For width 3 that is 1.25
  // to 1.75, so a diagonal neighbour at about 1.41 may differ, while pixels at distance 1 or 2
  // must agree.
  auto nearEnd = [&](int x, int y) {
    for (GdiPoint e : {k.from, k.to}) {
      const double d = std::hypot(x - e.x, y - e.y);
      if (d > r - 0.25 && d < r + 0.25) return true;
    }
    return false;
  };
  int painted = 0;
  for (int y = 0; y < 64; ++y) {
    for (int x = 0; x < 64; ++x) {
      painted += mask.inked(x, y);
      if (!nearEnd(x, y)) {
        EXPECT_EQ(colour.inked(x, y), mask.inked(x, y)) << x << "," << y;
      }
    }
  }
  // Two blank pictures would agree everywhere, so the mask must also show a fair amount of ink.
  EXPECT_GT(painted, k.width * 6);
}

INSTANTIATE_TEST_SUITE_P(Gdi, WideMaskLines,
                         testing::Values(WideCase{3, {10, 10}, {40, 10}}, WideCase{3, {12, 40}, {14, 10}},
                                         WideCase{3, {20, 20}, {25, 22}}, WideCase{5, {10, 50}, {50, 15}},
                                         WideCase{5, {30, 5}, {30, 55}}, WideCase{15, {15, 15}, {45, 40}},
                                         WideCase{15, {48, 20}, {20, 24}}));

// A wide polyline on a mask paints the pixels whose centres lie within
// width/2 of any of its segments (exact in integers; odd widths have no ties),
// inside the clip, each segment's round ends included.
bool withinHalfWidth(GdiPoint p, GdiPoint a, GdiPoint b, int width) {
  // Works on squares in 64 bits to avoid roots and rounding. The dot product tells where the point
  // falls along the segment: before a, beyond b, or between.
  const int64_t dx = b.x - a.x, dy = b.y - a.y, px = p.x - a.x, py = p.y - a.y;
  const int64_t len2 = dx * dx + dy * dy, dot = px * dx + py * dy, w2 = int64_t{width} * width;
  // A segment between two equal points paints nothing; without this line it would fall into the
  // next test and count as a round dot.
  if (len2 == 0) return false;
  // Distance at most width/2 becomes 4 * distance² <= width² once both sides are squared and
  // multiplied by 4.
  if (dot <= 0) return 4 * (px * px + py * py) <= w2;
  const int64_t qx = p.x - b.x, qy = p.y - b.y;
  if (dot >= len2) return 4 * (qx * qx + qy * qy) <= w2;
  // Between the ends, the distance to the line is cross / length, so both sides are multiplied by
  // len2. With a = (0,0), b = (10,0) and width 5, the point (2,2) gives 1600 <= 2500 and is in;
  // (2,3) gives 3600 and is out.
  const int64_t cross = dx * py - dy * px;
  return 4 * cross * cross <= w2 * len2;
}

struct PolyCase {
  int width;
  // Each point is joined to the one before it; a closed figure has to repeat its first point at
  // the end.
  std::vector<GdiPoint> pts;
};

class WideMaskPolylines : public testing::TestWithParam<PolyCase> {};

TEST_P(WideMaskPolylines, PaintPixelsWithinHalfTheWidth) {
  const PolyCase& k = GetParam();
  Canvas mask(72, 64, GdiFormat::Mono);
  GdiPen pen(kPenSolid, k.width, 0);
  mask.dc->Select(&pen);
  // Smaller than the mask on all four sides, so that paint leaking past any edge of the clip would
  // be seen. Right and bottom are exclusive.
  const GdiRect clip{2, 3, 70, 60};
  mask.dc->IntersectClip(clip);
  mask.dc->Polyline(k.pts.data(), static_cast<int>(k.pts.size()));
  int painted = 0;
  for (int y = 0; y < 64; ++y) {
    for (int x = 0; x < 72; ++x) {
      bool in = false;
      // A pixel is expected if any one segment reaches it. Overlaps count once, and joints need no
      // rule of their own because each segment has round ends.
      for (size_t i = 1; i < k.pts.size(); ++i) in = in || withinHalfWidth({x, y}, k.pts[i - 1], k.pts[i], k.width);
      in = in && x >= clip.left && x < clip.right && y >= clip.top && y < clip.bottom;
      EXPECT_EQ(mask.inked(x, y), in) << x << "," << y;
      painted += in;
    }
  }
  // Guards against a case whose line lies wholly outside the clip, which would pass without
  // testing anything.
  EXPECT_GT(painted, 0);
}

// All widths are odd on purpose: the expected edge is then free of ties, and every pixel can be
// compared without a tolerance.
INSTANTIATE_TEST_SUITE_P(
    Gdi, WideMaskPolylines,
    testing::Values(PolyCase{3, {{5, 10}, {5, 50}, {6, 12}, {6, 40}, {7, 20}, {8, 20}}},  // a thinned chart line
                    PolyCase{15, {{10, 5}, {10, 58}, {11, 30}, {12, 31}, {40, 33}, {41, 8}}},
                    PolyCase{5, {{0, 30}, {30, 28}, {60, 35}, {30, 45}, {0, 30}}},  // flat, closed
                    PolyCase{15, {{-20, -5}, {80, 70}, {66, 1}}},                   // beyond the clip
                    PolyCase{7, {{20, 20}, {20, 20}, {45, 44}, {45, 44}}}));        // repeated points

// A mask's polygon is filled by scan lines, not by the painter: it fills the
// same pixels as the painter does on a colour surface, clip included.
struct MaskPolygonCase {
  // The last point is joined back to the first by the fill, so it need not be repeated.
  std::vector<GdiPoint> pts;
  bool clipped;
};

class MaskPolygons : public testing::TestWithParam<MaskPolygonCase> {};

// The painter's own fill of the polygon, black on white, aliased, alternate
// rule, no outline (what a context's polygon with the null pen asks of it).
QImage painterPolygon(const std::vector<GdiPoint>& pts, bool clipped, int w = 64, int h = 56) {
  // Called here as well, so that the helper does not depend on a Canvas having been made before
  // it.
  platform::ui::ensureApplication();
  QImage img(w, h, QImage::Format_RGB32);
  img.fill(Qt::white);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing, false);
  // QRect takes a width and a height: 5 + 45 and 7 + 37 give the same area as the clip {5, 7, 50,
  // 44} that the tests set on their contexts.
  if (clipped) p.setClipRect(QRect(5, 7, 45, 37));
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(0, 0, 0));
  QPolygon poly;
  for (const GdiPoint& q : pts) poly << QPoint(q.x, q.y);
  // The rule is passed explicitly because it decides whether doubly enclosed areas, such as the
  // middle of a star, stay empty.
  p.drawPolygon(poly, Qt::OddEvenFill);
  return img;
}

TEST_P(MaskPolygons, FillWhatThePainterFills) {
  const MaskPolygonCase& k = GetParam();
  Canvas colour(64, 56), mask(64, 56, GdiFormat::Mono);
  GdiPen none(kPenNull, 1, 0);
  GdiBrush brush(false, 0);
  // The null pen leaves only the fill, to match the reference, which has no outline either.
  for (Canvas* c : {&colour, &mask}) {
    c->dc->Select(&none);
    c->dc->Select(&brush);
    if (k.clipped) c->dc->IntersectClip({5, 7, 50, 44});
    c->dc->Polygon(k.pts.data(), static_cast<int>(k.pts.size()));
  }
  // Both surfaces fill by scan lines now: each is held to the painter itself.
  const QImage painted = painterPolygon(k.pts, k.clipped);
  int inked = 0;
  for (int y = 0; y < 56; ++y) {
    for (int x = 0; x < 64; ++x) {
      // A QImage pixel carries an opaque alpha byte, so white here is 0xFFFFFFFF, not the 0xFFFFFF
      // a context returns.
      const bool byPainter = painted.pixel(x, y) != 0xFFFFFFFFu;
      EXPECT_EQ(mask.inked(x, y), byPainter) << x << "," << y;
      EXPECT_EQ(colour.inked(x, y), byPainter) << x << "," << y;
      inked += mask.inked(x, y);
    }
  }
  EXPECT_GT(inked, 0);
}

// Small fills such as arrow heads, every direction and a few offsets, edges
// and clip: the colour context's scan lines give the painter's pixels.
TEST(GdiShapes, SmallPolygonsOnColourFillWhatThePainterFills) {
  // Points are relative to the first one, the tip at (0,0), and are shifted to each place below.
  const std::vector<std::vector<GdiPoint>> shapes = {
      {{0, 0}, {-6, -4}, {-6, 4}},  {{0, 0}, {6, -4}, {6, 4}},   {{0, 0}, {-4, -6}, {4, -6}},
      {{0, 0}, {-4, 6}, {4, 6}},    {{0, 0}, {-5, -3}, {-2, 0}, {-5, 3}}, {{0, 0}, {3, 7}, {-3, 7}, {0, 2}}};
  for (size_t k = 0; k < shapes.size(); ++k) {
    // One place is well inside; (2,50) and (62,3) push shapes over the canvas edges, and (33,9)
    // and (48,43) put them across the top and the lower right corner of the clip.
    for (GdiPoint at : {GdiPoint{20, 20}, GdiPoint{33, 9}, GdiPoint{2, 50}, GdiPoint{62, 3}, GdiPoint{48, 43}}) {
      for (bool clipped : {false, true}) {
        std::vector<GdiPoint> pts;
        for (GdiPoint q : shapes[k]) pts.push_back({q.x + at.x, q.y + at.y});
        Canvas colour(64, 56);
        GdiPen none(kPenNull, 1, 0);
        // The three bytes differ, so swapped colour channels are caught as well as wrong pixels.
        // The reference is black and only tells where ink belongs.
        GdiBrush brush(false, 0x123456);
        colour.dc->Select(&none);
        colour.dc->Select(&brush);
        if (clipped) colour.dc->IntersectClip({5, 7, 50, 44});
        colour.dc->Polygon(pts.data(), static_cast<int>(pts.size()));
        const QImage painted = painterPolygon(pts, clipped);
        for (int y = 0; y < 56; ++y) {
          for (int x = 0; x < 64; ++x) {
            const bool byPainter = painted.pixel(x, y) != 0xFFFFFFFFu;
            // Stops at the first wrong pixel, as one bad shape could otherwise report hundreds.
            ASSERT_EQ(colour.at(x, y), byPainter ? 0x123456u : 0xFFFFFFu)
                << "shape " << k << " at " << at.x << "," << at.y << " pixel " << x << "," << y;
          }
        }
      }
    }
  }
}

// The third polygon has corners beyond all four sides of the surface, so its edges must be cut at
// the clip without changing their slope; the last one crosses only the clip.
INSTANTIATE_TEST_SUITE_P(
    Gdi, MaskPolygons,
    testing::Values(MaskPolygonCase{{{30, 2}, {42, 50}, {4, 18}, {58, 18}, {16, 50}}, false},  // a star: alternate
                    MaskPolygonCase{{{0, 20}, {1, 14}, {2, 30}, {3, 9}, {64, 31}, {64, 40}, {3, 33}, {2, 41},
                                     {1, 22}, {0, 30}},
                                    false},  // a band to the right edge
                    MaskPolygonCase{{{-20, -10}, {90, 5}, {40, 80}, {10, 30}}, true},
                    MaskPolygonCase{{{7, 9}, {61, 13}, {33, 51}}, true}));

// Masks have their own wide-line code, where a zero length could easily leave a round dot made of
// the two caps.
TEST(GdiShapes, WideZeroLengthLineOnMaskPaintsNothing) {
  Canvas mask(32, 32, GdiFormat::Mono);
  GdiPen pen(kPenSolid, 5, 0);
  mask.dc->Select(&pen);
  mask.dc->MoveTo(9, 9);
  mask.dc->LineTo(9, 9);
  EXPECT_EQ(mask.inkCount(), 0);
}

TEST(GdiShapes, PolygonFillsAlternate) {
  Canvas c(80, 80);
  GdiPen none(kPenNull, 1, 0);
  GdiBrush brush(false, 0);
  c.dc->Select(&none);
  c.dc->Select(&brush);
  // A five-pointed star drawn in one stroke: its centre lies inside twice.
  const GdiPoint star[] = {{40, 5}, {61, 70}, {6, 29}, {74, 29}, {19, 70}};
  // The middle is enclosed twice and so stays empty under the alternate rule, while points in the
  // star's arms are enclosed once and filled.
  c.dc->Polygon(star, 5);
  EXPECT_FALSE(c.inked(40, 40));
  EXPECT_TRUE(c.inked(40, 15));
  EXPECT_TRUE(c.inked(14, 31));
}

TEST(GdiShapes, ArcRunsCounterClockwise) {
  Canvas c;
  GdiPen pen(kPenSolid, 1, 0);
  c.dc->Select(&pen);
  // From the right-hand point to the top point: the upper right quarter.
  c.dc->Arc(0, 0, 41, 41, 40, 20, 20, 0);
  bool upperRight = false, lowerRight = false, upperLeft = false;
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) {
      if (!c.inked(x, y)) continue;
      // The bands around the centre lines, 16 to 24, are left out, so that the arc's own end
      // points cannot count for a neighbouring quarter.
      upperRight |= x > 24 && y < 16;
      lowerRight |= x > 24 && y > 24;
      upperLeft |= x < 16 && y < 16;
    }
  EXPECT_TRUE(upperRight);
  EXPECT_FALSE(lowerRight);
  EXPECT_FALSE(upperLeft);
}

TEST(GdiShapes, PolyBezierRunsThroughItsEnds) {
  Canvas c;
  GdiPen pen(kPenSolid, 1, 0);
  c.dc->Select(&pen);
  const GdiPoint pts[] = {{5, 50}, {20, 5}, {40, 5}, {55, 50}};
  c.dc->PolyBezier(pts, 4);
  EXPECT_TRUE(c.inked(5, 50));
  // Halfway along, the curve is at x = (5 + 3*20 + 3*40 + 55) / 8 = 30 and y = (50 + 3*5 + 3*5 +
  // 50) / 8 = 16.25; one row of rounding is allowed either way.
  EXPECT_TRUE(c.inked(30, 16) || c.inked(30, 17) || c.inked(30, 15));
  // This point lies under the arch, which must not be filled.
  EXPECT_FALSE(c.inked(30, 40));
}

TEST(GdiShapes, SaveAndRestoreBringBackSelectionsAndClip) {
  Canvas c;
  GdiPen a(kPenSolid, 1, 0), b(kPenSolid, 1, 0xFF);
  c.dc->Select(&a);
  int depth = c.dc->Save();
  c.dc->Select(&b);
  c.dc->IntersectClip({0, 0, 10, 10});
  c.dc->SetTextColor(0x123456);
  // -1 goes back to the latest save. It is used up by that, so the same call at the end finds
  // nothing to restore and returns false.
  EXPECT_TRUE(c.dc->Restore(-1));
  EXPECT_EQ(depth, 1);
  EXPECT_EQ(c.dc->CurrentPen(), &a);
  // An empty optional means no clip at all, the state at the time of the save, and not an empty
  // area.
  EXPECT_FALSE(c.dc->Clip().has_value());
  EXPECT_EQ(c.dc->TextColor(), 0u);
  EXPECT_FALSE(c.dc->Restore(-1));
}

TEST(GdiShapes, ClipKeepsDrawingInside) {
  Canvas c;
  GdiBrush brush(false, 0);
  c.dc->IntersectClip({10, 10, 20, 20});
  c.dc->FillRect({0, 0, 64, 64}, &brush);
  // Single pixels obey the clip too: (30,30) would otherwise stretch the box of ink.
  c.dc->SetPixel(30, 30, 0);
  EXPECT_EQ(c.ink(), (GdiRect{10, 10, 19, 19}));
}

TEST(GdiShapes, SelectReturnsWhatItReplaces) {
  Canvas c;
  GdiPen a(kPenSolid, 1, 0), b(kPenSolid, 2, 0);
  GdiBrush br(false, 0);
  // A new context has no pen and no brush selected, so the first selection of each kind returns
  // null. The two kinds are kept apart: choosing a brush leaves the pen alone.
  EXPECT_EQ(c.dc->Select(&a), nullptr);
  EXPECT_EQ(c.dc->Select(&b), &a);
  EXPECT_EQ(c.dc->Select(&br), nullptr);
  EXPECT_EQ(c.dc->CurrentPen(), &b);
}

// Puts the main primitives on one sheet for a person to look at. The only automatic check is that
// a reasonable amount of ink arrived, so a misdrawn shape has to be noticed by eye or by the tests
// above.
TEST(GdiShapes, PrimitivesSheet) {
  Canvas c(240, 120);
  GdiPen thin(kPenSolid, 1, rgbRef(8, 8, 128)), wide(kPenSolid, 4, rgbRef(128, 8, 8));
  GdiBrush grey(false, rgbRef(192, 192, 192)), yellow(false, rgbRef(255, 255, 0));
  c.dc->Select(&thin);
  c.dc->Select(&grey);
  c.dc->Rectangle(5, 5, 45, 35);
  c.dc->Ellipse(50, 5, 90, 35);
  c.dc->RoundRect(95, 5, 135, 35, 12, 12);
  c.dc->Arc(140, 5, 180, 45, 180, 25, 160, 5);
  c.dc->Select(&wide);
  c.dc->MoveTo(190, 10);
  c.dc->LineTo(230, 40);
  c.dc->Select(&thin);
  c.dc->Select(&yellow);
  const GdiPoint star[] = {{30, 50}, {45, 95}, {8, 65}, {52, 65}, {15, 95}};
  c.dc->Polygon(star, 5);
  const GdiPoint bez[] = {{60, 100}, {70, 50}, {100, 50}, {110, 100}};
  c.dc->PolyBezier(bez, 4);
  GdiFont font(GdiFontSpec{14, 0, 0, false, "Arial"});
  c.dc->Select(&font);
  c.dc->SetBkMode(kBkTransparent);
  c.dc->TextOut(120, 60, "TextOut Hg");
  GdiFont up(GdiFontSpec{12, 900, 0, false, "Arial"});
  c.dc->Select(&up);
  c.dc->TextOut(225, 115, "up 900");
  c.save("gdi_primitives");
  EXPECT_GT(c.inkCount(), 500);
}

}  // namespace
