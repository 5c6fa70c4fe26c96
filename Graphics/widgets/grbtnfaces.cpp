// The four faces of the chart buttons: a caption, a magnifier with plus or
// minus, a band between two zigzags, and play or stop.
#include <algorithm>
#include <string>
#include <vector>

#include "Graphics/widgets/grbtn.h"
#include "qvtoolslib/textutil.h"

namespace {

GdiObject* stock(GdiStock s) { return gdiStockObject(s); }
// Stock objects belong to the system, so nothing here deletes them.
GdiBrush* stockBrush(GdiStock s) { return static_cast<GdiBrush*>(gdiStockObject(s)); }

GdiRect shrunk(GdiRect r, int by) { return {r.left + by, r.top + by, r.right - by, r.bottom - by}; }

// Draws one shape on the image with the given pen and brush and on the mask
// in white: filled shapes with the null pen and the white brush, outlines
// with the white line pen and the null brush.
struct Ink {
  GdiDC* image;
  GdiDC* mask;
  GrHistTools* t;

  // Runs shape twice, first on the image and then on the mask, so shape must make the same calls
  // for both or colour and opacity drift apart. Pen and brush are both set each time, which keeps
  // a shape independent of what was drawn before it.
  template <class Shape>
  void fill(GdiBrush* brush, Shape shape) const {
    image->Select(stock(GdiStock::NullPen)), image->Select(brush);
    mask->Select(stock(GdiStock::NullPen)), mask->Select(stock(GdiStock::WhiteBrush));
    shape(image), shape(mask);
  }
  // The null brush leaves the inside of the outline untouched on the mask, so the chart shows
  // through there unless another shape covers it.
  template <class Shape>
  void outline(GdiPen* pen, Shape shape) const {
    image->Select(pen), image->Select(stock(GdiStock::NullBrush));
    mask->Select(t->pen(t->whitePen)), mask->Select(stock(GdiStock::NullBrush));
    shape(image), shape(mask);
  }
};

// Turns the four draw calls into one look(n, y, ...) with n from 0 to 3, so a face can share code
// between looks. The row comes in y and not from n. w and h must match those given to createGrBtn,
// because a taller face would paint into the next row.
class FaceBase : public GrBtnDraw {
 public:
  FaceBase(int w, int h, GrHistTools* tools) : w_(w), h_(h), t_(tools) {}
  void DrawOff(int y, GdiDC* image, GdiDC* mask) override { look(0, y, image, mask); }
  void DrawOffHot(int y, GdiDC* image, GdiDC* mask) override { look(1, y, image, mask); }
  void DrawOn(int y, GdiDC* image, GdiDC* mask) override { look(2, y, image, mask); }
  void DrawOnHot(int y, GdiDC* image, GdiDC* mask) override { look(3, y, image, mask); }

 protected:
  virtual void look(int n, int y, GdiDC* image, GdiDC* mask) = 0;
  GdiRect rect(int y) const { return {0, y, w_, y + h_}; }

  // The symbol faces draw at 85 % in their plain looks, full size when
  // highlighted, centred in the face.
  struct Frame {
    double s;
    int bw, bh, x0, y0;
  };
  // Sizes and offsets are cut to whole pixels. For w = 40, h = 20, y = 20 and a plain look, this
  // gives bw = 34, bh = 17, x0 = 3 and y0 = 20 + 1 = 21.
  Frame frame(int y, bool full) const {
    const double s = full ? 1.0 : 0.85;
    return {s, static_cast<int>(w_ * s), static_cast<int>(h_ * s), static_cast<int>((w_ - w_ * s) / 2),
            y + static_cast<int>((h_ - h_ * s) / 2)};
  }

  int w_, h_;
  GrHistTools* t_;
};

class TextButton final : public FaceBase {
 public:
  TextButton(int w, int h, const char* c1, const char* c2, GrHistTools* tools) : FaceBase(w, h, tools) {
    // A null caption becomes an empty one, so look() can build a string from it without a check.
    copyString(caption1_, c1 ? c1 : "", 256);
    copyString(caption2_, c2 ? c2 : "", 256);
  }

 private:
  void look(int n, int y, GdiDC* image, GdiDC* mask) override {
    const bool hot = n == 1 || n == 3;
    const ColorRef colours[4] = {0, rgbRef(50, 50, 180), 0, rgbRef(100, 100, 202)};
    // The smaller inset makes the highlighted frame larger: with lw = 4 and w = 60, it spans 2 to
    // 58 instead of 4 to 56.
    GdiRect r = shrunk(rect(y), hot ? t_->lw / 2 : t_->lw);
    const Ink ink{image, mask, t_};
    const int cr = t_->small;
    ink.outline(t_->pen(hot ? t_->pen1 : t_->pen2),
                [&](GdiDC* dc) { dc->RoundRect(r.left, r.top, r.right, r.bottom, cr, cr); });
    const std::string caption = n < 2 ? caption1_ : caption2_;
    GdiFont* font = t_->font(hot ? t_->fontABold : t_->fontA);
    // The caption is drawn with the same font and box on both contexts so that the glyphs line up.
    // White text makes them opaque on the mask, and the transparent background mode keeps the box
    // around them see-through.
    for (GdiDC* dc : {image, mask}) {
      dc->Select(font);
      dc->SetBkMode(kBkTransparent);
      dc->SetTextColor(dc == mask ? 0xFFFFFF : colours[n]);
      GdiRect box = r;  // clipped to the rectangle: never into the next look
      dc->DrawText(caption, box, kDtCenter | kDtVCenter | kDtSingleLine);
    }
  }

  char caption1_[256], caption2_[256];
};

class MagButton final : public FaceBase {
 public:
  MagButton(int w, int h, int sign, GrHistTools* tools) : FaceBase(w, h, tools), minus_(sign != 0) {}

 private:
  void look(int n, int y, GdiDC* image, GdiDC* mask) override {
    // Changes only the style: y still points at the fourth row, so that row is filled with a copy
    // of look 2.
    if (n == 3) n = 2;  // no own look for held down under the pointer
    const bool hot = n == 1 || n == 2;
    const Frame f = frame(y, hot);
    const int l5 = w_ / 5;
    const double s = f.s, k = l5 * s;
    const Ink ink{image, mask, t_};
    // Handle.
    const double lx = f.x0 + 0.55 * f.bw, ly = f.y0 + 0.55 * f.bh, o = 0.3 * k, tt = 0.62 * k, m = 0.1 * k;
    // A slanted bar from the lens rim to the lower right corner. For w = h = 40 at full size, k =
    // 8 and the points are (24, 22), (22, 24), (35, 39) and (39, 35), with y added to the second
    // number.
    const GdiPoint handle[4] = {{static_cast<int>(lx + o), static_cast<int>(ly)},
                                {static_cast<int>(lx), static_cast<int>(ly + o)},
                                {static_cast<int>(f.x0 + f.bw - tt), static_cast<int>(f.y0 + f.bh - m)},
                                {static_cast<int>(f.x0 + f.bw - m), static_cast<int>(f.y0 + f.bh - tt)}};
    ink.fill(t_->brush(hot ? t_->brush4 : t_->brush3), [&](GdiDC* dc) { dc->Polygon(handle, 4); });
    // Lens.
    const int v = static_cast<int>(0.5 * k), u = static_cast<int>(3.6 * k);
    // Drawn after the handle, so the rim lies over the handle's inner end. For w = h = 40 at full
    // size, the lens runs from 4 to 28 in x.
    const GdiRect lens{f.x0 + v, f.y0 + v, f.x0 + u, f.y0 + u};
    ink.outline(t_->pen(hot ? t_->pen1 : t_->pen2),
                [&](GdiDC* dc) { dc->Ellipse(lens.left, lens.top, lens.right, lens.bottom); });
    // Sign.
    const GdiRect sr = shrunk(lens, static_cast<int>((n == 2 ? 0.5 : 0.75) * k));
    // l5 / 2 is a whole-number division. For w = 40, look 1 gives 4 - 1 = 3, which the minimum
    // raises to 4, while look 2 gives 4 - 1 + 3 = 6.
    int bar = n == 2 ? static_cast<int>(l5 / 2 - s + std::max(0.3 * l5, 3.0)) : static_cast<int>(l5 / 2 - s);
    if (bar <= 3) bar = 4;
    const int cx = (sr.left + sr.right) / 2, cy = (sr.top + sr.bottom) / 2;
    // The horizontal bar is common to both signs; the vertical one turns a minus into a plus.
    ink.fill(hot ? t_->brush(t_->brush5) : stockBrush(GdiStock::BlackBrush), [&](GdiDC* dc) {
      if (!minus_) dc->Rectangle(cx - bar / 2, sr.top, cx + bar / 2, sr.bottom);
      dc->Rectangle(sr.left, cy - bar / 2, sr.right, cy + bar / 2);
    });
  }

  bool minus_;
};

class HiLoButton final : public FaceBase {
 public:
  using FaceBase::FaceBase;

 private:
  void look(int n, int y, GdiDC* image, GdiDC* mask) override {
    const bool hot = n == 1 || n == 3;
    const Frame f = frame(y, hot);
    const double l = f.bw / 5.0;
    const Ink ink{image, mask, t_};
    // x is in pixels from the left of the frame, but yy is a fraction of its height. With l = 8
    // and bh = 40, pt(2 * l, 0.5) lies 16 right of and 20 below the frame's corner.
    auto pt = [&](double x, double yy) { return GdiPoint{static_cast<int>(f.x0 + x), static_cast<int>(f.y0 + yy * f.bh)}; };
    if (n < 2) {  // the band: off looks only
      // The first six points run along the upper edge from left to right, the last four come back
      // along the lower edge, and Polygon closes the shape.
      const GdiPoint band[10] = {pt(0, 0.5),  pt(l, 0.4),        pt(2 * l, 0.5), pt(3.1 * l, 0.1), pt(4 * l, 0.6),
                                 pt(f.bw, 0.6), pt(3 * l, 0.4), pt(2 * l, 0.8), pt(l, 0.5),       pt(0, 0.6)};
      ink.fill(t_->brush(n == 0 ? t_->brush3 : t_->brush4), [&](GdiDC* dc) { dc->Polygon(band, 10); });
    }
    // Drawn after the band so that the line stays visible on top of it. The ends are pulled in by
    // the line width to meet the border.
    const GdiPoint line[5] = {pt(t_->lw / 2, 0.6), pt(l, 0.5), pt(2 * l, 0.6), pt(3 * l, 0.4), pt(f.bw - t_->lw, 0.6)};
    ink.outline(t_->pen(hot ? t_->pen4 : t_->blackPen), [&](GdiDC* dc) { dc->Polyline(line, 5); });
    const GdiRect r = shrunk({f.x0, f.y0, f.x0 + f.bw, f.y0 + f.bh}, t_->lw / 2);
    ink.outline(t_->pen(hot ? t_->pen1 : t_->pen2),
                [&](GdiDC* dc) { dc->RoundRect(r.left, r.top, r.right, r.bottom, t_->small, t_->small); });
  }
};

class PlayButton final : public FaceBase {
 public:
  using FaceBase::FaceBase;

 private:
  void look(int n, int y, GdiDC* image, GdiDC* mask) override {
    const bool hot = n == 1 || n == 3;
    const Frame f = frame(y, hot);
    const int l5 = f.bw / 5;
    const Ink ink{image, mask, t_};
    const GdiRect r = shrunk({f.x0, f.y0, f.x0 + f.bw, f.y0 + f.bh}, t_->lw / 2);
    ink.outline(t_->pen(hot ? t_->pen1 : t_->pen2), [&](GdiDC* dc) { dc->Ellipse(r.left, r.top, r.right, r.bottom); });
    GdiBrush* brush = hot ? t_->brush(t_->brush5) : stockBrush(GdiStock::BlackBrush);
    if (n >= 2) {  // live: stop
      // The inset shrinks under the pointer, so the square grows with the circle. For w = h = 40
      // and lw = 2, look 2 insets 9 and leaves a side of 14, while look 3 insets 10 from a larger
      // circle and leaves 18.
      const GdiRect sq = shrunk(r, static_cast<int>((n == 2 ? 1.5 : 1.3) * l5));
      ink.fill(brush, [&](GdiDC* dc) { dc->Rectangle(sq.left, sq.top, sq.right, sq.bottom); });
    } else {
      // e is half the triangle's height and also its depth, with the tip on the right. For bw =
      // 40, e = 11, so from the frame's corner the tip is at (28, 19) and the other corners are at
      // (17, 8) and (17, 30).
      const int e = static_cast<int>((0.62 * f.bw - 1) / 2);
      const int tx = f.x0 + static_cast<int>(2.55 * e), ty = f.y0 + static_cast<int>(1.75 * e);
      const GdiPoint tri[3] = {{tx, ty}, {tx - e, ty - e}, {tx - e, ty + e}};
      ink.fill(brush, [&](GdiDC* dc) { dc->Polygon(tri, 3); });
    }
  }
};

// A refused face is null, and createGrBtn answers a null face with null, so a caller that nests
// the two calls can check just the final result.
bool usable(int w, int h, GrHistTools* tools) { return tools && w > 0 && h > 0; }

}  // namespace

GrBtnDraw* createTextButton(int w, int h, const char* caption1, const char* caption2, GrHistTools* tools) {
  return usable(w, h, tools) ? new TextButton(w, h, caption1, caption2, tools) : nullptr;
}
GrBtnDraw* createMagButton(int w, int h, int sign, GrHistTools* tools) {
  return usable(w, h, tools) ? new MagButton(w, h, sign, tools) : nullptr;
}
GrBtnDraw* createHiLoButton(int w, int h, GrHistTools* tools) {
  return usable(w, h, tools) ? new HiLoButton(w, h, tools) : nullptr;
}
GrBtnDraw* createPlayButton(int w, int h, GrHistTools* tools) {
  return usable(w, h, tools) ? new PlayButton(w, h, tools) : nullptr;
}
