/*
 * Draws a marker on a curve point and a callout box that points at it. calloutSizes turns design
 * units into pixels once per annotator, and calloutBox places the box from those sizes and the
 * anchor, for Draw and FillBox alike. Draw then paints back to front: marker, title band, body,
 * texts and close box. The top-left corner returned by FillBox is the origin that HitClose
 * expects.
 */
#include "Graphics/items/grannotator.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "Graphics/gdihandles.h"
#include "Graphics/globalgraphics.h"
#include "Graphics/drawtools.h"
#include "forms_src/grcolor.h"

CalloutSizes calloutSizes(SizedDrawingTools* t, double f) {
  // The scaled design size is cut to a whole unit before it is converted to pixels. The lower
  // limits below keep small parts visible when the conversion gives next to nothing.
  auto P = [&](int u) { return t->ToPixelsX(static_cast<int>(u * f)); };
  CalloutSizes z{};
  z.W = P(15000);
  z.L1 = z.L2 = z.L3 = P(3500);
  z.BH = z.L1 + z.L2 + z.L3;
  z.p = P(1500);
  z.R = std::max(P(1000), 3);
  z.S = std::max(P(1800), 5);
  // The line of the close cross grows with its box: a side of 40 pixels gives 4, and one of 5
  // pixels gives 0, raised to 1.
  z.cw = std::clamp(z.S / 9, 1, 9);
  z.c = std::max(P(1000), 2);
  z.c2 = 2 * z.c;
  z.m = std::max(P(500), 1);
  return z;
}

CalloutBox calloutBox(const CalloutSizes& z, int placement, int ax, int ay) {
  CalloutBox b;
  if (placement < 0 || placement > 5) return b;
  b.valid = true;
  const bool above = placement < 3;
  // The box keeps the pointer height and twice the marker radius away from the anchor. With BH
  // 100, p 15, R 10 and ay 300, a box above has its top at 165, its bottom at 265 and the
  // pointer's tip at 280, which is 10 pixels clear of the marker's edge.
  b.top = above ? ay - z.BH - z.p - 2 * z.R : ay + z.p + 2 * z.R;
  // Below the anchor, the left placement shifts by c2 more, because the band's top-left corner is
  // rounded with that radius and the pointer can only start where the arc ends.
  switch (placement % 3) {
    case 0: b.left = above ? ax - z.p : ax - z.p - z.c2; break;
    case 1: b.left = ax - z.W / 2; break;
    default: b.left = ax + z.p - z.W; break;
  }
  // Each case undoes the matching shift above, so tipX comes out at ax. A change to one switch
  // needs the same change in the other.
  switch (placement % 3) {
    case 0: b.tipX = above ? b.left + z.p : b.left + z.c2 + z.p; break;
    case 1: b.tipX = b.left + z.W / 2; break;
    default: b.tipX = b.left + z.W - z.p; break;
  }
  b.tipY = above ? b.top + z.BH + z.p : b.top - z.p;
  return b;
}

namespace {

constexpr double kPi = 3.14159265358979323846;

// A quarter circle of radius r around (cx, cy) from angle a0 to a1 (degrees,
// y down), as points appended to a polygon.
void arcPoints(std::vector<GdiPoint>& pts, int cx, int cy, int r, double a0, double a1) {
  // The number of steps follows the radius: r 10 gives 5 steps and 6 points, and the minimum of 2
  // still bends a tiny corner. Both end points are included, so the arc joins the straight edges.
  const int steps = std::max(2, r / 2);
  for (int i = 0; i <= steps; ++i) {
    const double a = (a0 + (a1 - a0) * i / steps) * kPi / 180.0;
    pts.push_back({cx + static_cast<int>(std::lround(r * std::cos(a))), cy + static_cast<int>(std::lround(r * std::sin(a)))});
  }
}

void centredText(GdiDC* dc, const std::string& text, int l, int t, int r, int b, int* offset = nullptr) {
  const GdiPoint size = dc->TextExtent(text);
  const int y = t + (b - t - size.y) / 2;
  // The caller gets the space above the centred line, which drawTexts uses to position its other
  // lines.
  if (offset) *offset = y - t;
  dc->TextOut(l + (r - l - size.x) / 2, y, text);
}

class GrAnnotatorImpl final : public GrAnnotator {
 public:
  GrAnnotatorImpl(SizedDrawingTools* tools, double factor) : tools_(tools), z_(calloutSizes(tools, factor)) {
    auto P = [&](int u) { return tools->ToPixelsX(static_cast<int>(u * factor)); };
    // Lower limits keep the fonts from vanishing at small scales; at 7 pixels or less the face
    // changes to Small Fonts.
    const int t = std::max(P(3186), 4), v = std::max(P(2800), 4), s = std::max(P(1800), 5);
    f1_.reset(createFont(t > 7 ? "Arial Black" : "Small Fonts", t, false, false, 0));
    f2_.reset(createFont(v > 7 ? "Arial" : "Small Fonts", v, true, false, 0));
    f3_.reset(createFont(v > 7 ? "Arial" : "Small Fonts", s, true, false, 0));
    closePen_.reset(gdiCreatePen(kPenSolid, z_.cw, g_stdPalette[1].toColorRef()));
  }

  int GetWidth() override { return z_.W; }
  int GetHeight() override { return z_.BH + z_.p + 2 * z_.R; }

  void Draw(GdiDC* dc, int ax, int ay, GdiBrush* markerBrush, int placement, bool blue, const char* text1,
            const char* text2, const char* text3, const char* text4, bool strong, bool showClose) override {
    DCStateGuard guard(dc);
    dc->Select(markerBrush);
    dc->Select(gdiStockObject(GdiStock::NullPen));
    // The marker comes before the placement test, so a placement outside 0 to 5 still shows it.
    dc->Ellipse(ax - z_.R, ay - z_.R, ax + z_.R, ay + z_.R);
    const CalloutBox b = calloutBox(z_, placement, ax, ay);
    if (!b.valid) return;
    // The index runs strong blue, pale blue, strong red, pale red; red that is not strong gives 2
    // + 1 = 3. The pen and brush arrays must keep this order.
    const int choice = (blue ? 0 : 2) + (strong ? 0 : 1);
    GdiPen* pens[4] = {tools_->GetNavyPen(), tools_->GetBlueGreyPen(), tools_->GetDarkRedPen(),
                       tools_->GetRoseGreyPen()};
    const int bandBrush[4] = {5, 12, 8, 13};
    dc->Select(pens[choice]);
    dc->Select(g_globalGraphics->PaletteBrush(bandBrush[choice]));
    std::vector<GdiPoint> band = bandOutline(b, placement);
    dc->Polygon(band.data(), static_cast<int>(band.size()));
    dc->Select(g_globalGraphics->PaletteBrush(1));
    std::vector<GdiPoint> body = bodyOutline(b, placement);
    dc->Polygon(body.data(), static_cast<int>(body.size()));
    drawTexts(dc, b, blue, text1, text2, text3, text4);
    if (showClose) drawClose(dc, b);
  }

  GdiPoint FillBox(GdiDC* dc, int ax, int ay, int placement, GdiBrush* brush) override {
    const CalloutBox b = calloutBox(z_, placement, ax, ay);
    DCStateGuard guard(dc);
    dc->Select(gdiStockObject(GdiStock::NullPen));
    dc->Select(brush);
    dc->RoundRect(b.left, b.top, b.left + z_.W, b.top + z_.BH, z_.c2, z_.c2);
    return {b.left, b.top};
  }

  bool HitClose(int boxLeft, int boxTop, int px, int py) override {
    const int x = px - boxLeft, y = py - boxTop;
    // The same square that drawClose paints, measured from the box corner: with W 150, S 18 and m
    // 5, x runs from 127 to 144 and y from 5 to 22.
    return x >= z_.W - z_.S - z_.m && x < z_.W - z_.m && y >= z_.m && y < z_.m + z_.S;
  }

 private:
  // The title band: top-left corner rounded; below the anchor its top edge
  // carries the pointer.
  std::vector<GdiPoint> bandOutline(const CalloutBox& b, int placement) const {
    std::vector<GdiPoint> pts;
    const int l = b.left, t = b.top, r = l + z_.W;
    // The points run clockwise on the screen from the left edge. The pointer has to be added
    // between this arc and the right corner, or the outline would cross itself.
    arcPoints(pts, l + z_.c2, t + z_.c2, z_.c2, 180, 270);
    if (placement >= 3) {
      pts.push_back({b.tipX - z_.p, t});
      pts.push_back({b.tipX, b.tipY});
      pts.push_back({b.tipX + z_.p, t});
    }
    pts.push_back({r, t});
    pts.push_back({r, t + z_.L1});
    pts.push_back({l, t + z_.L1});
    return pts;
  }

  // The body under the band; above the anchor its bottom edge carries the
  // pointer, and the corner the pointer starts or ends at stays square.
  std::vector<GdiPoint> bodyOutline(const CalloutBox& b, int placement) const {
    std::vector<GdiPoint> pts;
    const int l = b.left, t = b.top + z_.L1, r = l + z_.W, bottom = b.top + z_.BH, c = z_.c;
    // At these placements the pointer's base reaches the side of the box (tipX - p equals l, or
    // tipX + p equals r), so a rounded corner would cut into it.
    const bool squareLeft = placement == 0, squareRight = placement == 2;
    pts.push_back({l, t});
    pts.push_back({r, t});
    if (squareRight) pts.push_back({r, bottom});
    else arcPoints(pts, r - c, bottom - c, c, 0, 90);
    if (placement <= 2) {
      // The bottom edge is walked from right to left, hence the right side of the pointer first.
      pts.push_back({b.tipX + z_.p, bottom});
      pts.push_back({b.tipX, b.tipY});
      pts.push_back({b.tipX - z_.p, bottom});
    }
    if (squareLeft) pts.push_back({l, bottom});
    else arcPoints(pts, l + c, bottom - c, c, 90, 180);
    return pts;
  }

  void drawTexts(GdiDC* dc, const CalloutBox& b, bool blue, const char* text1, const char* text2, const char* text3,
                 const char* text4) {
    const int l = b.left, t = b.top, r = l + z_.W;
    const std::string s3 = text3 ? text3 : "";
    dc->SetBkMode(kBkTransparent);
    dc->Select(f1_.get());
    dc->SetTextColor(g_stdPalette[1].toColorRef());
    centredText(dc, text1 ? text1 : "", l, t, r, t + z_.L1);
    dc->Select(f2_.get());
    dc->SetTextColor(g_stdPalette[0].toColorRef());
    // The last line is drawn first because its top offset o is needed to place lines two and
    // three.
    int o = 0;
    centredText(dc, text4 ? text4 : "", l, t + z_.L1 + z_.L2, r, t + z_.BH, &o);
    int y2 = t + z_.L1 - tools_->ToPixelsX(500);
    // Without a third text the second line moves down, from 500 units above the band's lower edge
    // to 500 below it.
    if (s3.empty()) y2 += tools_->ToPixelsX(1000);
    dc->SetTextColor(g_stdPalette[blue ? 12 : 13].toColorRef());
    centredText(dc, text2 ? text2 : "", l, y2, r, y2 + z_.L2 + o);
    dc->Select(f3_.get());
    centredText(dc, s3, l, y2 + z_.L2, r, y2 + z_.L2 + o);
  }

  void drawClose(GdiDC* dc, const CalloutBox& b) {
    dc->Select(closePen_.get());
    dc->Select(gdiStockObject(GdiStock::NullBrush));
    int l = b.left + z_.W - z_.S - z_.m, t = b.top + z_.m, r = b.left + z_.W - z_.m, bo = b.top + z_.m + z_.S;
    // Rectangle and LineTo leave out the far edge and the last pixel, so the ends go one pixel
    // further.
    dc->Rectangle(l, t, r + 1, bo + 1);
    const int inset = 2 * z_.cw;
    l += inset, t += inset, r -= inset, bo -= inset;
    dc->MoveTo(l, t);
    dc->LineTo(r + 1, bo + 1);
    dc->MoveTo(r, t);
    dc->LineTo(l - 1, bo + 1);
  }

  // Borrowed, not owned: Draw still takes pens and conversions from it, so it must outlive the
  // annotator.
  SizedDrawingTools* tools_;
  CalloutSizes z_;
  GdiHandle f1_, f2_, f3_, closePen_;
};

}  // namespace

GrAnnotator* createGrAnnotator(SizedDrawingTools* tools, double factor) {
  // The negated comparison also turns away NaN, which a plain test for zero or less would let
  // through.
  if (!tools || !(factor > 0) || !std::isfinite(factor)) return nullptr;
  return new GrAnnotatorImpl(tools, factor);
}
