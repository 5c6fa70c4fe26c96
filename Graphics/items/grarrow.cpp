/*
 * Draws labelled arrows in four directions from a shared set of images and fonts. GrArrowSet
 * paints the arrows pointing up, once per unit and size. Each GrArrowImpl turns the image it needs
 * and renders it with its label into its own face, in the constructor. Draw afterwards only copies
 * that face, so label, style and direction are fixed for the widget's life.
 */
#include "Graphics/grarrow.h"

#include <algorithm>
#include <string>

#include "Graphics/drawtools.h"
#include "Graphics/globalgraphics.h"
#include "Graphics/draw/gradientframe.h"
#include "forms_src/grcolor.h"
#include "qvtoolslib/textutil.h"

namespace {

constexpr int kLabelSize = 20;
// Arrows: grey, red, navy, blue-grey, rose-grey, seven bands, twelve bands.
constexpr int kArrowColours[5] = {2, 8, 5, 12, 13};
// The first five values index kArrowColours and the heads as well, so the banded kinds must stay
// behind them.
enum { kGrey, kRed, kNavy, kBlueGrey, kRoseGrey, kBands7, kBands12, kArrows };
// The rotate-flip type that turns an upward arrow to each direction.
constexpr int kTurn[4] = {5, 7, 4, 6};

}  // namespace

// The parts are fractions of an arrow width that is itself three quarters of size: size 10000
// gives a width of 7500, a gap of 2250, a head of 3750 and a shaft of 9150 by 1875 units. The full
// length is added up in pixels, so head and shaft meet without a rounding gap.
GrArrowDims grArrowDims(SizedDrawingTools* t, int size) {
  GrArrowDims d;
  const int a = static_cast<int>(0.75 * size);
  d.aw = grPx(t, a);
  d.gap = grPx(t, static_cast<int>(0.3 * a));
  d.hl = grPx(t, static_cast<int>(0.5 * a));
  d.sl = grPx(t, static_cast<int>(1.22 * a));
  d.sw = grPx(t, static_cast<int>(0.25 * a));
  d.fl = d.hl + d.sl;
  return d;
}

// Holds what arrows of one unit and size have in common. Widgets keep counted references to it, so
// a set lives on after the cache has moved to another.
struct GrArrowSet {
  GrArrowSet(SizedDrawingTools* t, int size) : unit(t->GetUnit()), size(size), d(grArrowDims(t, size)) {
    for (int i = 0; i < kArrows; ++i) arrows[i].reset(Shape(t, i, false));
    // Only the five plain colours get a head image; the bands lie on the shaft, which a head
    // lacks.
    for (int i = 0; i < 5; ++i) heads[i].reset(Shape(t, i, true));
    const int lh = std::max(grPx(t, 3920), 4);
    const char* face = grFontFace(lh, "Arial");
    fonts[0].reset(createFont(face, lh, false, false, 0));
    fonts[1].reset(createFont(face, lh, false, false, -900));
    fonts[2].reset(createFont(face, lh, true, false, 0));
    fonts[3].reset(createFont(face, lh, true, false, -900));
  }
  // One upward arrow or head on the key grey.
  GdiBitmap* Shape(SizedDrawingTools* t, int kind, bool head) const {
    const int h = head ? d.hl : d.fl;
    GdiBitmap* bmp = gdiCreateCompatibleBitmap(t->GetMemDC(), d.aw, h);
    MemDCHandle dc(GdiDC::createMemoryDC(t->GetMemDC()));
    if (bmp == nullptr || dc.isEmpty()) return bmp;
    GdiDC* g = dc.get();
    g->Select(bmp);
    g->FillRect({0, 0, d.aw, h}, t->GetGreyBrush());
    g->Select(g_globalGraphics->NullPen());
    // Banded arrows get one colour for the whole shape here, and Bands then paints over the shaft,
    // leaving the head as it is.
    g->Select(g_globalGraphics->PaletteBrush(kind < kBands7 ? kArrowColours[kind] : 5));
    // The margin on either side of the shaft: a width of 20 and a shaft of 6 give 7.
    const int m = (d.aw - d.sw) / 2;
    if (head) {
      const GdiPoint p[3] = {{d.aw / 2, 0}, {d.aw, d.hl}, {0, d.hl}};
      g->Polygon(p, 3);
    } else {
      const GdiPoint p[7] = {{d.aw / 2, 0}, {d.aw, d.hl}, {d.aw - m, d.hl}, {d.aw - m, d.fl},
                             {m, d.fl},     {m, d.hl},    {0, d.hl}};
      g->Polygon(p, 7);
    }
    if (kind == kBands7 || kind == kBands12) Bands(g, m, kind == kBands7 ? 7 : 12);
    bmp->endPaint();
    return bmp;
  }
  // Bands of white and red down the shaft, white first; the seventh band
  // runs to the end, the twelfth is the last bh pixels.
  void Bands(GdiDC* g, int m, int n) const {
    // A shaft of 100 pixels in seven bands gives 14 each; the seventh starts at 84 and takes the 2
    // pixels left by the division. The minimum of 1 keeps a band height when the shaft has fewer
    // pixels than bands.
    const int bh = std::max(d.sl / n, 1);
    for (int i = 0; i < n; ++i) {
      int top = d.hl + i * bh, bottom = top + bh;
      if (i == n - 1) {
        if (n == 12) top = d.fl - bh;
        bottom = d.fl;
      }
      // With that minimum, later bands could start beyond a very short shaft; the limits turn them
      // into empty rectangles.
      top = std::min(top, d.fl);
      bottom = std::min(bottom, d.fl);
      g->FillRect({m, top, d.aw - m, bottom}, g_globalGraphics->PaletteBrush(i % 2 == 0 ? 1 : 8));
    }
  }
  int unit, size;
  GrArrowDims d;
  GdiHandle arrows[kArrows], heads[5], fonts[4];
};

namespace {

// Only the set asked for last is cached, so switching between two sizes builds the images anew
// each time.
CountedPtr<GrArrowSet> g_arrowSet;

// Label colour and set image by style.
struct StyleLook {
  int arrow, label;
};
// Style 2 and unknown numbers share the grey look, but Render gives style 2 its own pair of fonts.
StyleLook lookOf(int style) {
  switch (style) {
    case 0: return {kRed, 8};
    case 1: return {kNavy, 5};
    case 3: return {kBlueGrey, 5};
    case 4: return {kRoseGrey, 8};
    case 5: return {kBands7, 5};
    case 6: return {kBands12, 5};
    default: return {kGrey, 2};
  }
}

class GrArrowImpl final : public GrArrow {
 public:
  // Masking the direction keeps it within 0 to 3, the range of kTurn; 5 becomes 1.
  GrArrowImpl(SizedDrawingTools* t, CountedPtr<GrArrowSet> set, const char* label, bool atTip, int direction,
              int style, bool headOnly)
      : tools_(t), set_(std::move(set)), atTip_(atTip), direction_(direction & 3), style_(style), headOnly_(headOnly) {
    copyString(label_, label ? label : "", kLabelSize);
    // Render measures and draws label_, so the copy has to come first.
    Render();
  }
  void Draw(GdiDC* hdc, int x, int y, int side) override {
    const GdiPoint o = Offset(side);
    face_.Blit(hdc, x + o.x, y + o.y);
  }
  // The items draw on side 0, so that is where the area is.
  void Erase(GdiDC* hdc, int x, int y, GdiBrush* brush) override {
    const GdiPoint o = Offset(0);
    grEraseRounded(hdc, x + o.x, y + o.y, width_, height_, 1, 1, brush);
  }
  const void* Parts() const { return set_.getOrNull(); }

 private:
  bool Horizontal() const { return direction_ < 2; }
  // Places the face so that the given point touches the middle of one edge. A horizontal arrow 40
  // wide and 15 high gets (-40, -7) on side 0, which puts it left of the point; any other side
  // puts it to the right. Vertical arrows go above or below in the same way.
  GdiPoint Offset(int side) const {
    if (Horizontal()) return {side == 0 ? -width_ : 0, -(height_ / 2)};
    return {-(width_ / 2), side == 0 ? -height_ : 0};
  }
  // Works out the size before drawing: the label is measured first, because its length plus gap
  // and arrow gives the face's long side. Label and image are then placed one after the other
  // along that side, and the mask is built last from the finished picture.
  void Render();
  SizedDrawingTools* tools_;
  CountedPtr<GrArrowSet> set_;
  char label_[kLabelSize];
  bool atTip_;
  int direction_, style_;
  bool headOnly_;
  GrFace face_;
};

void GrArrowImpl::Render() {
  const GrArrowDims& d = set_->d;
  const StyleLook look = lookOf(style_);
  const bool banded = look.arrow == kBands7 || look.arrow == kBands12;
  // The heads array has no entries for banded kinds, so for these the request for a head is
  // ignored and the full arrow is used.
  const bool head = headOnly_ && !banded;
  const GdiBitmap* shape = (head ? set_->heads[look.arrow] : set_->arrows[look.arrow]).as<GdiBitmap>();
  const int len = head ? d.hl : d.fl;
  // Measure the label with the font of its direction.
  GdiFont* font = set_->fonts[(style_ == 2 ? 0 : 2) + (Horizontal() ? 0 : 1)].as<GdiFont>();
  GdiDC* mem = tools_->GetMemDC();
  int cx = 0;
  if (mem != nullptr) {
    DCStateGuard guard(mem);
    mem->Select(font);
    cx = mem->TextExtent(label_).x;
  }
  if (Horizontal()) {
    // The size is set before the face is created, so Offset and Erase have it even if that fails.
    width_ = d.gap + cx + len;
    height_ = d.aw;
  } else {
    width_ = d.aw;
    height_ = d.gap + cx + len;
  }
  // Label and image positions: the label at the tip or the tail.
  const int t = grPx(tools_, 100);
  // Directions 0 and 2 have their tip at the left or top, where the first position is. Direction 1
  // with the label at the tip compares false with true, so the label goes after the image, on the
  // right.
  const bool labelFirst = (direction_ == 0 || direction_ == 2) == atTip_;
  GdiPoint labelAt, imageAt;
  if (Horizontal()) {
    labelAt = labelFirst ? GdiPoint{0, 0} : GdiPoint{len + d.gap, 0};
    imageAt = labelFirst ? GdiPoint{cx + d.gap, 0} : GdiPoint{0, 0};
  } else {
    labelAt = labelFirst ? GdiPoint{-t, 0} : GdiPoint{-t, len + d.gap};
    imageAt = labelFirst ? GdiPoint{0, cx + d.gap} : GdiPoint{0, 0};
  }
  GdiDC* dc = face_.Begin(mem, width_, height_, tools_->GetGreyBrush());
  if (dc == nullptr) return;
  if (shape != nullptr) {
    // The shared image stays upright; the turned copy belongs to this handle and is gone after
    // drawing.
    GdiHandle turned(gpRotateFlip(*shape, kTurn[direction_]));
    if (!turned.isEmpty()) GpGraphics(dc).DrawImage(*turned.as<GdiBitmap>(), imageAt.x, imageAt.y);
  }
  dc->Select(font);
  dc->SetTextAlign(Horizontal() ? (kTaLeft | kTaTop) : kTaBottom);
  dc->SetBkMode(kBkTransparent);
  dc->SetTextColor(g_stdPalette[look.label].toColorRef());
  dc->TextOut(labelAt.x, labelAt.y, label_);
  face_.BuildMask(kGrFaceKey);
}

}  // namespace

CountedPtr<GrArrowSet> getArrowSet(SizedDrawingTools* tools, int size) {
  // Unit and size decide every dimension in the set, so an equal pair can reuse the images even
  // with another tools object.
  if (g_arrowSet.isSet() && g_arrowSet->unit == tools->GetUnit() && g_arrowSet->size == size) return g_arrowSet;
  GrArrowSet* made = new (std::nothrow) GrArrowSet(tools, size);
  if (made == nullptr) return CountedPtr<GrArrowSet>();
  g_arrowSet = CountedPtr<GrArrowSet>(made);
  return g_arrowSet;
}

GrArrow* createGrArrow(const char* label, bool atTip, int direction, int style, bool headOnly, SizedDrawingTools* tools,
                       int size) {
  if (tools == nullptr) return nullptr;
  // Has to come before the widget is built, because its constructor already draws through GDI+.
  startGdiplus();
  CountedPtr<GrArrowSet> set = getArrowSet(tools, size);
  if (!set.isSet()) return nullptr;
  return new (std::nothrow) GrArrowImpl(tools, std::move(set), label, atTip, direction, style, headOnly);
}

const void* grSharedParts(GrArrow* widget) {
  auto* impl = dynamic_cast<GrArrowImpl*>(widget);
  return impl ? impl->Parts() : nullptr;
}
