/*
 * Paints the button face once into an off-screen image and from then on copies that image, laying
 * the focus frame, the selection frame and the hover underline over it at each draw. The text is
 * measured in the constructor because the first draw centres it from that size, and the same step
 * sets the rectangle that the hover test and the underline use. Scale-dependent sizes, font, key
 * brush and outline path sit in a counted parts object, which the factory fetches before it makes
 * the widget.
 */
#include "Graphics/items/grlink.h"

#include <algorithm>
#include <string>

#include "Graphics/drawtools.h"
#include "Graphics/draw/gradientframe.h"
#include "forms_src/grcolor.h"

namespace {

constexpr ColorRef kOutline = rgbRef(130, 130, 130);
constexpr ColorRef kUnderline = rgbRef(255, 208, 19);

struct LinkParts {
  explicit LinkParts(SizedDrawingTools* t)
      : unit(t->GetUnit()), w(grPx(t, 24500)), h(grPx(t, 4300)), c(grPx(t, 2100)), e(grPx(t, 3200)) {
    // Must be the colour that Render later gives to BuildMask: the face is filled with this brush,
    // and what is still in that colour at the end is masked out.
    keyBrush.reset(gdiCreateSolidBrush(kGrLinkKey));
    penWidth = static_cast<float>(std::max(grPx(t, 200), 3));
    makeRoundRectPath(path, 0, 0, w, h, c, c);
    font.reset(createFont(grFontFace(e, "Arial Black"), e, false, false, 0));
  }
  int unit, w, h, c, e;
  GdiHandle keyBrush;
  float penWidth;
  GpPath path;
  GdiHandle font;
};

CountedPtr<LinkParts> g_linkPartsCache;

class GrLinkImpl final : public GrLink {
 public:
  GrLinkImpl(SizedDrawingTools* t, CountedPtr<LinkParts> parts, int colorIndex, const char* text)
      : tools_(t), parts_(std::move(parts)), text_(text ? text : ""), colour_(colorIndex) {
    width_ = parts_->w;
    height_ = parts_->h;
    Measure();
  }
  void Draw(GdiDC* hdc, int x, int y, bool focus, bool selected) override;
  bool UpdateHover(int x, int y) override {
    const bool over = grInRect(hoverArea_, x, y);
    const bool changed = over != hover_;
    hover_ = over;
    return changed;
  }
  const void* Parts() const { return parts_.getOrNull(); }

 private:
  // Leaves the tools' memory context with top-left alignment and a
  // transparent background, as the page expects; its own font is put back.
  void Measure() {
    GdiDC* mem = tools_->GetMemDC();
    // Without a context the text size stays 0, and Render would then start the text at the centre
    // of the button.
    if (mem == nullptr) return;
    {
      DCStateGuard guard(mem);  // the font may go before the context
      mem->Select(parts_->font.get());
      const GdiPoint e = mem->TextExtent(text_);
      tw_ = e.x;
      th_ = e.y;
    }
    mem->SetTextAlign(kTaLeft | kTaTop);
    mem->SetBkMode(kBkTransparent);
  }
  void Render();
  bool rendered_ = false;
  SizedDrawingTools* tools_;
  CountedPtr<LinkParts> parts_;
  std::string text_;  // a copy: the owner's text may change or go
  GdiRect hoverArea_;
  bool hover_ = false;
  int colour_;
  GrFace face_;
  int tw_ = 0, th_ = 0;
};

void GrLinkImpl::Render() {
  // Set before anything can fail, so a failed render is not tried again; the face then has no mask
  // and Blit draws nothing.
  rendered_ = true;
  const int W = width_, H = height_;
  // With W 200 and a text 80 wide the left edge is 100 - 40 = 60 and the hover area runs from 60
  // to 140. The drawing rectangle reaches on to the button's right and bottom edges.
  GdiRect textRect{W / 2 - tw_ / 2, H / 2 - th_ / 2, W, H};
  hoverArea_ = {textRect.left, textRect.top, textRect.left + tw_, textRect.top + th_ - 1};
  GdiDC* dc = face_.Begin(tools_->GetMemDC(), W, H, parts_->keyBrush.as<GdiBrush>());
  if (dc == nullptr) return;
  drawGradientFrame(dc, {0, 0, W, H}, grPx(tools_, 630), grPx(tools_, 1450), GrColor(130, 130, 130),
                    GrColor(220, 220, 220));
  dc->SetTextAlign(kTaLeft | kTaTop);
  dc->SetBkMode(kBkTransparent);
  dc->Select(parts_->font.get());
  // An index outside the palette falls back to entry 0 instead of reading past the table.
  const int k = colour_ >= 0 && colour_ < kStdPaletteSize ? colour_ : 0;
  dc->SetTextColor(g_stdPalette[k].toColorRef());
  dc->DrawText(text_, textRect, kDtWordBreak);
  GpGraphics(dc).DrawPath(GrColor(130, 130, 130).toArgb(), parts_->penWidth, parts_->path);
  face_.BuildMask(kGrLinkKey);
}

void GrLinkImpl::Draw(GdiDC* hdc, int x, int y, bool focus, bool selected) {
  if (hdc == nullptr) return;
  if (!rendered_) Render();
  DCStateGuard guard(hdc);
  face_.Blit(hdc, x, y);
  if (focus) {
    GdiHandle pen(gdiCreatePen(kPenSolid, std::max(grPx(tools_, 200), 3), kOutline));
    grFrameRounded(hdc, pen.as<GdiPen>(), x, y, width_, height_, tools_->GetWideLineWidth() / 2,
                   static_cast<int>(parts_->c * 0.5));
  }
  if (selected) grFrameSelected(hdc, tools_->GetSelectionPen(), x, y, width_, height_);
  if (hover_) {
    GdiHandle pen(gdiCreatePen(kPenSolid, 1, kUnderline));
    hdc->Select(pen.get());
    hdc->MoveTo(x + hoverArea_.left, y + hoverArea_.bottom);
    hdc->LineTo(x + hoverArea_.right, y + hoverArea_.bottom);
  }
}

}  // namespace

GrLink* createGrLink(const char*, int colorIndex, const char* text, SizedDrawingTools* tools) {
  if (tools == nullptr) return nullptr;
  // GDI+ has to be started first, since building the parts creates a path.
  startGdiplus();
  CountedPtr<LinkParts> parts = grPartsFor(g_linkPartsCache, tools);
  return parts.isSet() ? new (std::nothrow) GrLinkImpl(tools, std::move(parts), colorIndex, text) : nullptr;
}

const void* grSharedParts(GrLink* widget) {
  auto* impl = dynamic_cast<GrLinkImpl*>(widget);
  return impl ? impl->Parts() : nullptr;
}
