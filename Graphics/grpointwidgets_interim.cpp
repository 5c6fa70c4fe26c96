// Plain stand-ins of the point items' widgets: the right size class, the
// hit areas and a readable picture (frame, title, bar or lamp, value text,
// focus and selection marks), without the pre-rendered faces. The items
// depend only on grpointwidgets.h, so the full widgets replace this file.
#include <algorithm>
#include <new>
#include <string>

#include "Graphics/gdihandles.h"
#include "Graphics/globalgraphics.h"
#include "Graphics/grpointwidgets.h"
#include "forms_src/grcolor.h"

namespace {

// The index goes into the table unchecked, so a caller with an index of unknown range tests it
// first, as Link::Draw does.
ColorRef pal(int k) { return g_stdPalette[k].toColorRef(); }
// Heights pass through the x scale as well as widths. The minimum keeps a part usable at a small
// unit: a strip that comes to 9 pixels is made 12.
int px(SizedDrawingTools* t, int u, int min) { return std::max(t->ToPixelsX(u), min); }
// Left and top edges count, right and bottom do not, so two boxes that share an edge never both
// take the same point.
bool inside(const GdiRect& r, int x, int y) { return x >= r.left && x < r.right && y >= r.top && y < r.bottom; }
std::string text(const char* s) { return s != nullptr ? s : ""; }

// Only the font is put back here. Background mode, alignment and text colour stay changed on
// return, so callers must not count on their old values.
void writeText(GdiDC* dc, SizedDrawingTools* t, int x, int y, const std::string& s, ColorRef c) {
  GdiObject* old = dc->Select(t->GetFont());
  dc->SetBkMode(kBkTransparent);
  dc->SetTextAlign(kTaLeft | kTaTop);
  dc->SetTextColor(c);
  dc->TextOut(x, y, s);
  dc->Select(old);
}

void box(GdiDC* dc, const GdiRect& r, GdiPen* pen, GdiBrush* brush) {
  GdiObject* oldPen = dc->Select(pen);
  GdiObject* oldBrush = dc->Select(brush);
  dc->Rectangle(r.left, r.top, r.right, r.bottom);
  dc->Select(oldPen);
  dc->Select(oldBrush);
}

// Layouts are relative to the widget's corner. Draw shifts them with this, while the hit tests use
// them as they are, so both work from the same rectangles.
GdiRect at(const GdiRect& r, int x, int y) { return {r.left + x, r.top + y, r.right + x, r.bottom + y}; }

// Panel with a title strip, then the focus and selection marks on top.
void panel(GdiDC* dc, SizedDrawingTools* t, int x, int y, int w, int h, int strip, const std::string& title) {
  box(dc, {x, y, x + w, y + h}, g_globalGraphics->PalettePen(12), g_globalGraphics->PaletteBrush(1));
  if (strip > 0)
    box(dc, {x, y, x + w, y + strip}, g_globalGraphics->PalettePen(12), g_globalGraphics->PaletteBrush(12));
  if (!title.empty()) writeText(dc, t, x + 3, y + 1, title, pal(1));
}

// Must come last in a Draw, so that no later fill covers the frames. The focus frame lies one
// pixel inside the widget, the selection frame two pixels outside it.
void marks(GdiDC* dc, SizedDrawingTools* t, int x, int y, int w, int h, bool focus, bool selected) {
  GdiBrush* none = static_cast<GdiBrush*>(gdiStockObject(GdiStock::NullBrush));
  if (focus) box(dc, {x + 1, y + 1, x + w - 1, y + h - 1}, t->GetNavyPen(), none);
  if (selected) box(dc, {x - 2, y - 2, x + w + 2, y + h + 2}, t->GetSelectionPen(), none);
}

void bar(GdiDC* dc, const GdiRect& r, float fraction) {
  // Written as a negated test so that NaN, for which any comparison with > is false, also becomes
  // 0 and never reaches the conversion to int.
  if (!(fraction > 0)) fraction = 0;
  if (fraction > 1) fraction = 1;
  box(dc, r, g_globalGraphics->PalettePen(2), g_globalGraphics->PaletteBrush(1));
  // The fill grows upward from the bottom: for a bar from 16 to 74 and a fraction of 0.5, 58 * 0.5
  // gives 29 rows and a top of 45.
  const int top = r.bottom - static_cast<int>(static_cast<float>(r.height()) * fraction);
  if (top < r.bottom) dc->FillRect({r.left + 1, top, r.right - 1, r.bottom - 1}, g_globalGraphics->PaletteBrush(5));
}

void closeBox(GdiDC* dc, const GdiRect& r) {
  box(dc, r, g_globalGraphics->PalettePen(0), g_globalGraphics->PaletteBrush(1));
  GdiObject* old = dc->Select(g_globalGraphics->PalettePen(8));
  // LineTo leaves out its end point, so the two strokes need different end offsets to cover the
  // same columns, left + 2 to right - 3.
  dc->MoveTo(r.left + 2, r.top + 2);
  dc->LineTo(r.right - 2, r.bottom - 2);
  dc->MoveTo(r.right - 3, r.top + 2);
  dc->LineTo(r.left + 1, r.bottom - 2);
  dc->Select(old);
}

// The inverse of bar for the pointer: 1 at the top edge, 0 at the bottom, held there beyond the
// ends. In a bar from 16 to 74, y 45 gives 29 / 58 = 0.5.
float fractionIn(const GdiRect& r, int y) {
  const float f = static_cast<float>(r.bottom - y) / static_cast<float>(r.bottom - r.top);
  return f > 1 ? 1 : (f > 0 ? f : 0);
}

std::string joined(const char* value, const std::string& unit) {
  return unit.empty() ? text(value) : text(value) + " " + unit;
}

// The geometry shared by the two bar graphs: title strip, bar, value line.
struct BarLayout {
  GdiRect strip, bar, press;
  int valueY = 0;
  // With all measures at their minimum, 44 by 96 gives s 12, bw 8 and pad 4: the strip ends at 12,
  // the bar spans 18 to 26 across and 16 to 74 down, press spans 14 to 30 across and the value
  // starts at 78.
  BarLayout(SizedDrawingTools* t, int w, int h) {
    const int s = px(t, 3500, 12), bw = px(t, 2000, 8), pad = px(t, 1500, 4);
    strip = {0, 0, w, s};
    bar = {(w - bw) / 2, s + pad, (w + bw) / 2, h - px(t, 6000, 22)};
    press = {bar.left - pad, bar.top, bar.right + pad, bar.bottom};
    valueY = bar.bottom + pad;
  }
  // The bar with its range texts at its ends and the value below it.
  void DrawBar(GdiDC* dc, SizedDrawingTools* t, int x, int y, float fraction, const std::string& value,
               const std::string& minText, const std::string& maxText) const {
    ::bar(dc, at(bar, x, y), fraction);
    writeText(dc, t, x + 2, y + bar.top, maxText, pal(2));
    writeText(dc, t, x + 2, y + bar.bottom - 12, minText, pal(2));
    writeText(dc, t, x + 3, y + valueY, value, pal(5));
  }
};

// Stores no layout: drawing and hit tests rebuild BarLayout from the fixed size, so they agree.
// The strings are copied, but tools is only pointed to and must outlive the widget.
class BarGraph final : public GrBarGraph {
 public:
  BarGraph(const char* title, const char* unit, const char* minText, const char* maxText, SizedDrawingTools* t)
      : tools_(t), title_(text(title)), unit_(text(unit)), min_(text(minText)), max_(text(maxText)) {
    width_ = px(t, 10000, 44);
    height_ = px(t, 30000, 96);
  }
  void Draw(GdiDC* dc, int x, int y, float fraction, const char* value, bool focus, bool selected) override {
    DCStateGuard guard(dc);
    BarLayout l(tools_, width_, height_);
    panel(dc, tools_, x, y, width_, height_, l.strip.bottom, title_);
    l.DrawBar(dc, tools_, x, y, fraction, joined(value, unit_), min_, max_);
    marks(dc, tools_, x, y, width_, height_, focus, selected);
  }
  bool HitBar(int x, int y) override { return inside(BarLayout(tools_, width_, height_).press, x, y); }
  // x is ignored, so a drag that slips off the side of the bar still yields a fraction.
  float FractionAt(int, int y) override { return fractionIn(BarLayout(tools_, width_, height_).bar, y); }
  bool HitTitle(int x, int y) override { return inside(BarLayout(tools_, width_, height_).strip, x, y); }

 private:
  SizedDrawingTools* tools_;
  std::string title_, unit_, min_, max_;
};

// Close box at the right end of the title strip, size box left of it.
GdiRect closeRect(int w, int strip) { return {w - strip, 0, w, strip}; }
// Touches the close box without overlap: at width 44 and strip 12 the size box takes x 20 to 31
// and the close box 32 to 43.
GdiRect sizeRect(int w, int strip) { return {w - 2 * strip, 0, w - strip, strip}; }

// The same bar geometry as BarGraph, but the strip holds the size and close boxes in place of a
// title.
class QVBarGraph final : public GrQVBarGraph {
 public:
  QVBarGraph(const char* unit, const char* minText, const char* maxText, SizedDrawingTools* t)
      : tools_(t), unit_(text(unit)), min_(text(minText)), max_(text(maxText)) {
    width_ = px(t, 10000, 44);
    height_ = px(t, 30000, 96);
  }
  void Draw(GdiDC* dc, int x, int y, float fraction, const char* value, bool focus, bool selected) override {
    DCStateGuard guard(dc);
    BarLayout l(tools_, width_, height_);
    panel(dc, tools_, x, y, width_, height_, l.strip.bottom, "");
    closeBox(dc, at(closeRect(width_, l.strip.bottom), x, y));
    box(dc, at(sizeRect(width_, l.strip.bottom), x, y), g_globalGraphics->PalettePen(0),
        g_globalGraphics->PaletteBrush(1));
    l.DrawBar(dc, tools_, x, y, fraction, joined(value, unit_), min_, max_);
    marks(dc, tools_, x, y, width_, height_, focus, selected);
  }
  bool HitBar(int x, int y) override { return inside(BarLayout(tools_, width_, height_).press, x, y); }
  float FractionAt(int, int y) override { return fractionIn(BarLayout(tools_, width_, height_).bar, y); }
  bool HitSizeBox(int x, int y) override { return inside(sizeRect(width_, Strip()), x, y); }
  bool HitCloseBox(int x, int y) override { return inside(closeRect(width_, Strip()), x, y); }

 private:
  int Strip() { return BarLayout(tools_, width_, height_).strip.bottom; }
  SizedDrawingTools* tools_;
  std::string unit_, min_, max_;
};

class QVSmallBarGraph final : public GrQVSmallBarGraph {
 public:
  QVSmallBarGraph(const char* unit, SizedDrawingTools* t) : tools_(t), unit_(text(unit)) {
    width_ = px(t, 10000, 44);
    height_ = px(t, 7000, 26);
  }
  void Draw(GdiDC* dc, int x, int y, float, const char* value, bool focus, bool selected) override {
    DCStateGuard guard(dc);
    // HitSizeBox and HitCloseBox compute the strip with this same expression; change all three
    // together or presses miss the drawn boxes.
    const int s = px(tools_, 3500, 12);
    panel(dc, tools_, x, y, width_, height_, s, "");
    closeBox(dc, at(closeRect(width_, s), x, y));
    box(dc, at(sizeRect(width_, s), x, y), g_globalGraphics->PalettePen(0), g_globalGraphics->PaletteBrush(1));
    writeText(dc, tools_, x + 3, y + s + 1, joined(value, unit_), pal(5));
    marks(dc, tools_, x, y, width_, height_, focus, selected);
  }
  bool HitSizeBox(int x, int y) override { return inside(sizeRect(width_, px(tools_, 3500, 12)), x, y); }
  bool HitCloseBox(int x, int y) override { return inside(closeRect(width_, px(tools_, 3500, 12)), x, y); }

 private:
  SizedDrawingTools* tools_;
  std::string unit_;
};

// Lamp colours: grey for the missing value -1e37, dark when 0, lit otherwise.
GdiBrush* lampBrush(float v) {
  // An exact comparison, made first because the missing value is not 0 and would otherwise show as
  // lit. NaN fails both tests and shows as lit too.
  if (v == -1e37f) return g_globalGraphics->PaletteBrush(2);
  return g_globalGraphics->PaletteBrush(v == 0 ? 0 : 10);
}

class Led final : public GrLED {
 public:
  Led(const char* label, SizedDrawingTools* t) : tools_(t), label_(text(label)) {
    width_ = px(t, 14000, 60);
    height_ = px(t, 4000, 16);
  }
  void Draw(GdiDC* dc, int x, int y, float value, bool focus, bool selected) override {
    DCStateGuard guard(dc);
    panel(dc, tools_, x, y, width_, height_, 0, "");
    writeText(dc, tools_, x + 3, y + 1, label_, pal(5));
    const GdiRect l = at(Lamp(), x, y);
    GdiObject* oldBrush = dc->Select(lampBrush(value));
    GdiObject* oldPen = dc->Select(g_globalGraphics->PalettePen(0));
    dc->Ellipse(l.left, l.top, l.right, l.bottom);
    dc->Select(oldBrush);
    dc->Select(oldPen);
    marks(dc, tools_, x, y, width_, height_, focus, selected);
  }
  bool HitLamp(int x, int y) override { return inside(Lamp(), x, y); }
  // The left half answers for the label whatever the text's length. At 60 by 16 that is x 0 to 29;
  // the lamp has 44 to 55, and the gap answers to neither.
  bool HitLabel(int x, int y) override { return inside({0, 0, width_ / 2, height_}, x, y); }

 private:
  GdiRect Lamp() const {
    const int d = height_ - 4;
    return {width_ - d - 4, 2, width_ - 4, 2 + d};
  }
  SizedDrawingTools* tools_;
  std::string label_;
};

// Lamp at the left, square close box at the right: at 40 by 16 they span x 2 to 14 and 24 to 40.
class QVLed final : public GrQVLED {
 public:
  QVLed(const char* label, SizedDrawingTools* t) : tools_(t), label_(text(label)) {
    width_ = px(t, 9000, 40);
    height_ = px(t, 4000, 16);
  }
  void Draw(GdiDC* dc, int x, int y, float value, bool focus, bool selected) override {
    DCStateGuard guard(dc);
    panel(dc, tools_, x, y, width_, height_, 0, "");
    const GdiRect l = at(Lamp(), x, y);
    GdiObject* oldBrush = dc->Select(lampBrush(value));
    dc->Ellipse(l.left, l.top, l.right, l.bottom);
    dc->Select(oldBrush);
    writeText(dc, tools_, l.right + 3, y + 1, label_, pal(5));
    // Drawn after the label, so that a long label ends under the box instead of running across it.
    closeBox(dc, at(Close(), x, y));
    marks(dc, tools_, x, y, width_, height_, focus, selected);
  }
  bool HitLamp(int x, int y) override { return inside(Lamp(), x, y); }
  bool HitCloseBox(int x, int y) override { return inside(Close(), x, y); }

 private:
  GdiRect Lamp() const { return {2, 2, height_ - 2, height_ - 2}; }
  GdiRect Close() const { return {width_ - height_, 0, width_, height_}; }
  SizedDrawingTools* tools_;
  std::string label_;
};

class Link final : public GrLink {
 public:
  Link(int colorIndex, const char* s, SizedDrawingTools* t) : tools_(t), text_(text(s)), colour_(colorIndex) {
    GdiDC* mem = t->GetMemDC();
    // The extent depends on the selected font, so the font writeText uses must be in place first;
    // the context belongs to the tools and gets its old font back.
    GdiObject* old = mem->Select(t->GetFont());
    const GdiPoint e = mem->TextExtent(text_);
    mem->Select(old);
    // The text is drawn 2 pixels in, so 4 leaves a margin on both sides; the minimum keeps an
    // empty link large enough to point at.
    width_ = std::max(e.x + 4, 20);
    height_ = std::max(e.y + 4, 12);
  }
  void Draw(GdiDC* dc, int x, int y, bool focus, bool selected) override {
    DCStateGuard guard(dc);
    // An index outside the palette falls back to 5, since pal does no check.
    writeText(dc, tools_, x + 2, y + 1, text_, pal(colour_ >= 0 && colour_ < kStdPaletteSize ? colour_ : 5));
    if (hover_)
      dc->FillRect({x + 2, y + height_ - 3, x + width_ - 2, y + height_ - 2}, g_globalGraphics->PaletteBrush(5));
    marks(dc, tools_, x, y, width_, height_, focus, selected);
  }
  // Records the state but draws nothing. True means that it flipped, so the caller needs to redraw
  // only then; a point outside clears it.
  bool UpdateHover(int x, int y) override {
    const bool over = inside({0, 0, width_, height_}, x, y);
    const bool changed = over != hover_;
    hover_ = over;
    return changed;
  }

 private:
  SizedDrawingTools* tools_;
  std::string text_;
  int colour_;
  bool hover_ = false;
};

class Numeric final : public GrNumeric {
 public:
  Numeric(const char* unit, const char* label, SizedDrawingTools* t)
      : tools_(t), unit_(text(unit)), label_(text(label)) {
    width_ = px(t, 15900, 60);
    height_ = px(t, 8000, 30);
  }
  void Draw(GdiDC* dc, int x, int y, float, const char* value, bool focus, bool selected) override {
    DCStateGuard guard(dc);
    const int s = px(tools_, 3500, 12);
    panel(dc, tools_, x, y, width_, height_, s, label_);
    writeText(dc, tools_, x + px(tools_, 2124, 3), y + s + 2, joined(value, unit_), pal(5));
    marks(dc, tools_, x, y, width_, height_, focus, selected);
  }
  bool HitLabel(int x, int y) override { return inside({0, 0, width_, px(tools_, 3500, 12)}, x, y); }

 private:
  SizedDrawingTools* tools_;
  std::string unit_, label_;
};

// Drawn against an anchor point, not a top left corner: OffsetX and OffsetY place the area beside
// (x, y) according to side, centred on it across the arrow.
class Arrow final : public GrArrow {
 public:
  Arrow(const char* label, int direction, int style, SizedDrawingTools* t, int size)
      : tools_(t), label_(text(label)), direction_(direction), style_(style) {
    // Multiplying before dividing keeps the precision: 3 / 4 by itself is 0 in integers.
    const int len = px(t, size * 2, 12), thick = px(t, size * 3 / 4, 8);
    horizontal_ = direction == 0 || direction == 1;
    width_ = horizontal_ ? len : thick;
    height_ = horizontal_ ? thick : len;
  }
  void Draw(GdiDC* dc, int x, int y, int side) override {
    DCStateGuard guard(dc);
    const int l = x + OffsetX(side), t = y + OffsetY(side), r = l + width_, b = t + height_;
    GdiPoint p[3];
    // p[0] is the tip: direction 0 points left, 1 right, 2 up and any other value down.
    switch (direction_) {
      case 0:
        p[0] = {l, (t + b) / 2}, p[1] = {r, t}, p[2] = {r, b};
        break;
      case 1:
        p[0] = {r, (t + b) / 2}, p[1] = {l, t}, p[2] = {l, b};
        break;
      case 2:
        p[0] = {(l + r) / 2, t}, p[1] = {l, b}, p[2] = {r, b};
        break;
      default:
        p[0] = {(l + r) / 2, b}, p[1] = {l, t}, p[2] = {r, t};
        break;
    }
    // Styles 0 and 4 take colour 8, styles 1, 5 and 6 colour 5, any other colour 2; the label uses
    // the same one.
    const int colour = style_ == 0 || style_ == 4 ? 8 : (style_ == 1 || style_ == 5 || style_ == 6 ? 5 : 2);
    GdiObject* oldPen = dc->Select(g_globalGraphics->NullPen());
    GdiObject* oldBrush = dc->Select(g_globalGraphics->PaletteBrush(colour));
    dc->Polygon(p, 3);
    dc->Select(oldPen);
    dc->Select(oldBrush);
    writeText(dc, tools_, l, b + 1, label_, pal(colour));
  }
  // The items draw on side 0, so that is where the area is.
  void Erase(GdiDC* dc, int x, int y, GdiBrush* brush) override {
    // The corner is shifted as in Draw: a horizontal arrow of 12 by 8 at (100, 50) has its area
    // from (88, 46) to (100, 54).
    GrObject::Erase(dc, x + OffsetX(0), y + OffsetY(0), brush);
  }

 private:
  int OffsetX(int side) const { return horizontal_ ? (side == 0 ? -width_ : 0) : -(width_ / 2); }
  int OffsetY(int side) const { return horizontal_ ? -(height_ / 2) : (side == 0 ? -height_ : 0); }
  SizedDrawingTools* tools_;
  std::string label_;
  int direction_, style_;
  bool horizontal_ = true;
};

}  // namespace

// Null tools give null here, before the constructor would use them, and so does a failed
// allocation of the widget; the create functions below do the same.
GrBarGraph* createGrBarGraph(const char* title, const char* unit, const char* minText, const char* maxText,
                             SizedDrawingTools* tools) {
  return tools ? new (std::nothrow) BarGraph(title, unit, minText, maxText, tools) : nullptr;
}
GrQVBarGraph* createGrQVBarGraph(const char* unit, const char* minText, const char* maxText, SizedDrawingTools* tools) {
  return tools ? new (std::nothrow) QVBarGraph(unit, minText, maxText, tools) : nullptr;
}
GrQVSmallBarGraph* createGrQVSmallBarGraph(const char* unit, SizedDrawingTools* tools) {
  return tools ? new (std::nothrow) QVSmallBarGraph(unit, tools) : nullptr;
}
GrLED* createGrLED(const char* label, SizedDrawingTools* tools) {
  return tools ? new (std::nothrow) Led(label, tools) : nullptr;
}
GrQVLED* createGrQVLED(const char* label, SizedDrawingTools* tools) {
  return tools ? new (std::nothrow) QVLed(label, tools) : nullptr;
}
GrLink* createGrLink(const char*, int colorIndex, const char* text, SizedDrawingTools* tools) {
  return tools ? new (std::nothrow) Link(colorIndex, text, tools) : nullptr;
}
GrNumeric* createGrNumeric(const char* unit, const char* label, SizedDrawingTools* tools) {
  return tools ? new (std::nothrow) Numeric(unit, label, tools) : nullptr;
}
// The two unnamed flags have no effect on the arrow.
GrArrow* createGrArrow(const char* label, bool, int direction, int style, bool, SizedDrawingTools* tools, int size) {
  return tools ? new (std::nothrow) Arrow(label, direction, style, tools, size) : nullptr;
}
