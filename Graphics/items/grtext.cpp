/*
 * Draws a text label and a speech bubble straight into a context the caller supplies. Each
 * constructor creates its own font and drawing objects, measures the text and stores the resulting
 * size, and Draw works from that stored size without measuring again. A new text or a new window
 * size therefore needs a new widget. The tools are held by plain pointer and are asked again while
 * drawing, so they have to outlive the widgets.
 */
#include "Graphics/items/grtext.h"

#include <new>

#include "Graphics/drawtools.h"
#include "Graphics/items/grtext_impl.h"
#include "forms_src/grcolor.h"

namespace {

constexpr int kArialFrom = 8;      // pixels of height from which the face is used
constexpr int kMinTextWidth = 11;  // narrower texts get kEmptyWidth
constexpr int kEmptyWidth = 50;
constexpr int kMinTextHeight = 6;  // lower texts get kEmptyHeight
constexpr int kEmptyHeight = 15;
constexpr int kToolTipCorner = 16;
constexpr int kMaxToolTipText = 255;

// There is no bounds check here, so k must already be a valid index; GrTextImpl::Draw limits its
// colour index before calling.
ColorRef pal(int k) { return g_stdPalette[k].toColorRef(); }

// The context's state comes back after measuring and drawing: a widget's
// font or pen must not stay selected in a context that outlives the widget.
GdiPoint measure(GdiDC* dc, GdiFont* font, const std::string& text) {
  // An extent of 0 x 0 is a normal answer: GrTextImpl replaces it with its fallback size, and a
  // bubble is left with just its margin and tail.
  if (dc == nullptr || text.empty()) return {0, 0};
  DCStateGuard guard(dc);
  dc->Select(font);
  return dc->TextExtent(text);
}

}  // namespace

GrTextImpl::GrTextImpl(const char* face, int colorIndex, const char* text, SizedDrawingTools* tools, int style,
                       bool framed)
    : tools_(tools), text_(text != nullptr ? text : ""), colorIndex_(colorIndex), style_(style), framed_(framed) {
  const int h = tools->GetSmallFontHeight();
  // With a small font height of 12, style 1 gives 17, style 0 gives 12 and the others 8. At 11 the
  // small style comes to 7, and the next line then ignores the requested face.
  const int height = style == 1 ? h + 5 : (style == 0 ? h : h - 4);
  const char* faceName = height > 7 && face != nullptr ? face : "Small Fonts";
  font_.reset(createFont(faceName, height, style == 1, false, 0));
  framePen_.reset(gdiCreatePen(kPenSolid, 2, rgbRef(255, 255, 255)));
  GdiDC* mem = tools->GetMemDC();
  if (mem != nullptr) mem->SetTextAlign(kTaLeft | kTaTop);
  const GdiPoint e = measure(mem, Font(), text_);
  // Width and height fall back separately: an extent of 10 x 12 becomes 50 x 12, and an empty text
  // becomes 50 x 15.
  width_ = e.x < kMinTextWidth ? kEmptyWidth : e.x;
  height_ = e.y < kMinTextHeight ? kEmptyHeight : e.y;
}

void GrTextImpl::Draw(GdiDC* hdc, int x, int y, bool, bool selected) {
  if (hdc == nullptr) return;
  DCStateGuard guard(hdc);
  GdiRect box{x, y, x + width_, y + height_};
  hdc->SetTextAlign(kTaLeft | kTaTop);
  hdc->SetBkMode(kBkTransparent);
  hdc->Select(Font());
  // Only the standard palette's colours exist.
  hdc->SetTextColor(pal(colorIndex_ >= 0 && colorIndex_ < kStdPaletteSize ? colorIndex_ : 0));
  hdc->DrawText(text_, box, kDtWordBreak);
  // Selection takes precedence over the white frame; an unselected, unframed text ends here with
  // no outline.
  GdiObject* pen = selected ? tools_->GetSelectionPen() : (framed_ ? framePen_.get() : nullptr);
  if (pen == nullptr) return;
  hdc->Select(pen);
  // Rectangle also fills its inside with the selected brush, so without the null brush it would
  // paint over the text just drawn.
  hdc->Select(gdiStockObject(GdiStock::NullBrush));
  hdc->Rectangle(x - 2, y - 2, x + width_ + 2, y + height_ + 2);
}

GrText* createGrText(const char* face, int colorIndex, const char* text, SizedDrawingTools* tools, int style,
                     bool framed) {
  // The constructor uses the tools at once for the font height, so null has to be stopped before
  // it runs.
  if (tools == nullptr) return nullptr;
  return new (std::nothrow) GrTextImpl(face, colorIndex, text, tools, style, framed);
}

// For cx 60, cy 12, m 6 and t 9 the size is 72 x 27 and the text box is {3, 3, 69, 15}. The
// direction changes the pointer only, never the size or the text box.
GrToolTipShape grToolTipShape(int cx, int cy, int m, int t, int tipX, bool pointingDown) {
  GrToolTipShape s;
  s.width = cx + 2 * m;
  s.height = cy + m + t;
  if (pointingDown) {
    // The pointer's base reaches 3 pixels into the body, which Draw ends at height - t, so no gap
    // opens between them. With height 27 and t 9 the body ends at 18, the base lies at 15 and the
    // tip at 24.
    s.pointer[0] = {tipX, s.height - 3};
    s.pointer[1] = {tipX - t, s.height - 3 - t};
    s.pointer[2] = {tipX + t, s.height - 3 - t};
  } else {
    s.pointer[0] = {tipX, 0};
    s.pointer[1] = {tipX + t, t};
    s.pointer[2] = {tipX - t, t};
  }
  const int in = m / 2;
  s.textBox = {in, in, s.width - in, s.height - t - in};
  return s;
}

GrToolTipImpl::GrToolTipImpl(const char* text, bool pointingDown, SizedDrawingTools* tools, GdiDC* hdc)
    : tools_(tools), tail_(tools->ToPixelsX(1500)) {
  const int f = tools->ToPixelsX(3000);
  font_.reset(createFont(f >= kArialFrom ? "Arial" : "Small Fonts", f, true, false, 0));
  brush_.reset(gdiCreateSolidBrush(pal(5)));
  pen_.reset(gdiCreatePen(kPenSolid, 1, pal(5)));
  text_ = text != nullptr ? text : "";
  if (text_.size() > kMaxToolTipText) text_.resize(kMaxToolTipText);
  GdiPoint e{0, 0};
  if (hdc != nullptr && !text_.empty()) e = measure(hdc, Font(), text_);
  // The tip's x and the tail are both 1500 units, so the pointer's left base corner falls exactly
  // on the widget's left edge.
  shape_ = grToolTipShape(e.x, e.y, tools->ToPixelsX(1000), tail_, tools->ToPixelsX(1500), pointingDown);
  width_ = shape_.width;
  height_ = shape_.height;
}

void GrToolTipImpl::Draw(GdiDC* hdc, int x, int y) {
  if (hdc == nullptr) return;
  DCStateGuard guard(hdc);
  hdc->Select(brush_.get());
  hdc->Select(pen_.get());
  const int w = width_, h = height_, t = tail_;
  // Rounded only at the top left and the bottom right.
  hdc->RoundRect(x, y, x + w, y + h - t, kToolTipCorner, kToolTipCorner);
  // These two boxes cover the top right and bottom left quarters, squaring the corners the large
  // RoundRect rounded off. Pen and brush share one colour, so the overlaps do not show.
  hdc->RoundRect(x + w / 2, y, x + w, y + h / 2, 1, 1);
  hdc->RoundRect(x, y + h / 2, x + w / 2, y + h - t, 1, 1);
  GdiPoint p[3];
  for (int i = 0; i < 3; ++i) p[i] = {shape_.pointer[i].x + x, shape_.pointer[i].y + y};
  hdc->Polygon(p, 3);
  // The extra 500 units bring the text to about a full margin from the left. The box still stays
  // wider than the measured text, so the word break does not wrap a text that was measured as one
  // line.
  GdiRect box{shape_.textBox.left + x + tools_->ToPixelsX(500), shape_.textBox.top + y, shape_.textBox.right + x,
              shape_.textBox.bottom + y};
  hdc->Select(Font());
  hdc->SetTextColor(pal(1));
  hdc->SetBkMode(kBkTransparent);
  hdc->SetTextAlign(kTaLeft | kTaTop);
  hdc->DrawText(text_, box, kDtWordBreak);
}

GrToolTip* createGrToolTip(const char* text, bool pointingDown, SizedDrawingTools* tools, GdiDC* hdc) {
  if (tools == nullptr) return nullptr;
  return new (std::nothrow) GrToolTipImpl(text, pointingDown, tools, hdc);
}
