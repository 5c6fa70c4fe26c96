/*
 * Draws two kinds of LED widget from a face kept in memory. Draw first lets SetState repaint the
 * lamp in the face, which happens only when the value has changed, then copies the face out. Focus
 * and selection frames go straight to the target afterwards and so never become part of the face.
 * Sizes, pens and fonts sit in part sets that widgets share through a cache, while the face and
 * the label belong to each widget.
 */
#include "Graphics/items/grled.h"

#include <algorithm>

#include "Graphics/drawtools.h"
#include "Graphics/globalgraphics.h"
#include "Graphics/draw/gradientframe.h"
#include "forms_src/grcolor.h"
#include "qvtoolslib/textutil.h"

namespace {

constexpr int kLedTextSize = 20;
constexpr float kMissing = -1e37f;

// Outer and inner cushion colours of the lamp by state.
constexpr int kLampOuter[3] = {2, 17, 15};
// Indexed by grLampState, as are the outer colours above: missing, zero, other values.
constexpr int kLampInner[3] = {3, 16, 14};

// Holds only what follows from the scale, so widgets can share one set; anything that depends on
// the label stays in the widget.
struct LedParts {
  explicit LedParts(SizedDrawingTools* t)
      : unit(t->GetUnit()), w(grPx(t, 24500)), h(grPx(t, 4300)), c(grPx(t, 2900)), s(std::max(grPx(t, 3200), 4)),
        lamp{grPx(t, 15000), grPx(t, 900), grPx(t, 22000), grPx(t, 3400)} {
    font.reset(createFont(grFontFace(s, "Arial Black"), s, false, false, 0));
    penWidth = static_cast<float>(std::max(grPx(t, 200), 2));
    // The path takes width and height where lamp holds right and bottom: 15000 + 7000 = 22000 and
    // 900 + 2500 = 3400, so both describe the same area. Change them together.
    makeRoundRectPath(lampPath, grPx(t, 15000), grPx(t, 900), grPx(t, 7000), grPx(t, 2500), grPx(t, 2100),
                      grPx(t, 2100));
    focusPen.reset(gdiCreatePen(kPenSolid, grPx(t, 600), rgbRef(80, 0, 0)));
  }
  int unit, w, h, c, s;
  GdiRect lamp;
  GdiHandle font;
  float penWidth;
  GpPath lampPath;
  GdiHandle focusPen;
};

struct QVLedParts {
  explicit QVLedParts(SizedDrawingTools* t)
      : unit(t->GetUnit()), w(grPx(t, 3000)), h(grPx(t, 1375)), c(grPx(t, 550)),
        lamp{0, grPx(t, 375), grPx(t, 2000), grPx(t, 1375)} {
    const int pw = std::max(grPx(t, 210), 2);
    const int colours[4] = {2, 17, 15, 17};  // missing, off, on, close box
    // Pens 0 to 2 follow the order of grLampState, so SetState can index them by state; pen 3 is
    // for the close box.
    for (int i = 0; i < 4; ++i) pens[i].reset(gdiCreatePen(kPenSolid, pw, g_stdPalette[colours[i]].toColorRef()));
    focusPen.reset(gdiCreatePen(kPenSolid, std::max(grPx(t, 200), 1), g_stdPalette[8].toColorRef()));
  }
  int unit, w, h, c;
  GdiRect lamp;
  GdiHandle pens[4];
  GdiHandle focusPen;
};

// Each widget holds its own counted pointer, so a set stays alive while a widget uses it, whatever
// the cache holds by then.
CountedPtr<LedParts> g_ledPartsCache;
CountedPtr<QVLedParts> g_qvLedPartsCache;

// The lamp as the widgets count its renders.
class LampWidget {
 public:
  int renders = 0;

 protected:
  // True when the value differs from the last one rendered (which it becomes).
  bool Changed(float v) {
    // The values are compared, not the states: going from 5 to 7 repaints although both show the
    // lamp as on.
    if (v == last_) return false;
    last_ = v;
    ++renders;
    return true;
  }
  // The start value has to differ from the 0 that Render passes to SetState, or the first lamp
  // would not be painted. With 1 or -1 the creation counts as one render; a Draw with 0 then adds
  // none, a Draw with 2 makes it two.
  explicit LampWidget(float last) : last_(last) {}
  float last_;
};

class GrLEDImpl final : public GrLED, public LampWidget {
 public:
  GrLEDImpl(SizedDrawingTools* t, CountedPtr<LedParts> parts, const char* label)
      : LampWidget(1.0f), parts_(std::move(parts)), tools_(t) {
    width_ = parts_->w;
    height_ = parts_->h;
    copyString(label_, label ? label : "", kLedTextSize);
    // The left half ends at about 12250 of 24500 units and the lamp begins at 15000, so the label
    // and lamp areas do not overlap.
    labelArea_ = {0, 0, width_ / 2, height_};
    Render();
  }
  void Erase(GdiDC* hdc, int x, int y, GdiBrush* brush) override {
    grEraseRounded(hdc, x, y, width_, height_, parts_->c, parts_->c, brush);
  }
  void Draw(GdiDC* hdc, int x, int y, float value, bool focus, bool selected) override {
    if (hdc == nullptr) return;
    SetState(value);
    DCStateGuard guard(hdc);
    face_.Blit(hdc, x, y);
    if (focus) grFrameRounded(hdc, parts_->focusPen.as<GdiPen>(), x, y, width_, height_, 1, parts_->c);
    if (selected) grFrameSelected(hdc, tools_->GetSelectionPen(), x, y, width_, height_);
  }
  bool HitLamp(int x, int y) override { return grInRect(parts_->lamp, x, y); }
  bool HitLabel(int x, int y) override { return grInRect(labelArea_, x, y); }
  const void* Parts() const { return parts_.getOrNull(); }

 private:
  void Render() {
    SizedDrawingTools* t = tools_;
    GdiDC* dc = face_.Begin(t->GetMemDC(), width_, height_, t->GetGreyBrush());
    if (dc == nullptr) return;
    drawGradientFrame(dc, {0, 0, width_, height_}, grPx(t, 1470), grPx(t, 1075), g_stdPalette[7], g_stdPalette[13]);
    // The panel covers the whole face, so the lamp has to be painted after it.
    SetState(0);
    dc->Select(parts_->font.get());
    dc->SetTextColor(g_stdPalette[1].toColorRef());
    dc->SetBkMode(kBkTransparent);
    dc->SetTextAlign(kTaBaseline);
    dc->TextOut(grPx(t, 2200), grPx(t, 2900), label_);
    // The mask is built once, from the finished face. SetState does not renew it, so later lamp
    // repaints must not change the outline of the face.
    face_.BuildMask(kGrFaceKey);
  }
  void SetState(float v) {
    // Changed runs first, so the value and the render count move on even when there is no face to
    // paint.
    if (!Changed(v) || face_.dc() == nullptr) return;
    const int s = grLampState(v);
    drawGradientFrame(face_.dc(), parts_->lamp, grPx(tools_, 630), grPx(tools_, 1450), g_stdPalette[kLampOuter[s]],
                      g_stdPalette[kLampInner[s]]);
    // Outline colours by state; for zero and other values they differ from the cushion colours.
    const int pen[3] = {2, 18, 19};
    GpGraphics(face_.dc()).DrawPath(g_stdPalette[pen[s]].toArgb(), parts_->penWidth, parts_->lampPath);
  }
  CountedPtr<LedParts> parts_;
  SizedDrawingTools* tools_;
  GrFace face_;
  char label_[kLedTextSize];
  GdiRect labelArea_;
};

class GrQVLEDImpl final : public GrQVLED, public LampWidget {
 public:
  GrQVLEDImpl(SizedDrawingTools* t, CountedPtr<QVLedParts> parts, const char* label)
      : LampWidget(-1.0f), parts_(std::move(parts)), tools_(t) {
    // The reported width leaves out the strip with the close box: 3000 - 1000 = 2000 units, while
    // the box spans 2200 to 2900. Erase, the face and the selection frame use the full parts_->w
    // instead.
    width_ = parts_->w - grPx(t, 1000);
    height_ = parts_->h;
    copyString(label_, label ? label : "", kLedTextSize);
    close_ = {grPx(t, 2200), grPx(t, 0), grPx(t, 2900), grPx(t, 700)};
    Render();
  }
  // The erase covers the close box as well.
  void Erase(GdiDC* hdc, int x, int y, GdiBrush* brush) override {
    grEraseRounded(hdc, x, y, parts_->w, parts_->h, parts_->c, parts_->c, brush);
  }
  void Draw(GdiDC* hdc, int x, int y, float value, bool focus, bool selected) override {
    if (hdc == nullptr) return;
    SetState(value);
    DCStateGuard guard(hdc);
    face_.Blit(hdc, x, y);
    if (focus) {
      hdc->Select(parts_->focusPen.get());
      // Keeps the focus rectangle from painting over the lamp just copied.
      hdc->Select(gdiStockObject(GdiStock::NullBrush));
      const GdiRect& l = parts_->lamp;
      hdc->Rectangle(l.left + x, l.top + y, l.right + x, l.bottom + y);
    }
    if (selected) grFrameSelected(hdc, g_globalGraphics->PalettePen(9), x, y, parts_->w, parts_->h);
  }
  bool HitLamp(int x, int y) override { return grInRect(parts_->lamp, x, y); }
  bool HitCloseBox(int x, int y) override { return grInRect(close_, x, y); }
  const void* Parts() const { return parts_.getOrNull(); }

 private:
  void Render() {
    GdiDC* dc = face_.Begin(tools_->GetMemDC(), parts_->w, parts_->h, tools_->GetGreyBrush());
    if (dc == nullptr) return;
    // The close box is just two crossing diagonals; its ground stays that of the face.
    dc->Select(parts_->pens[3].get());
    dc->MoveTo(close_.left, close_.top);
    dc->LineTo(close_.right, close_.bottom);
    dc->MoveTo(close_.right, close_.top);
    dc->LineTo(close_.left, close_.bottom);
    SetState(0);
    face_.BuildMask(kGrFaceKey);
  }
  void SetState(float v) {
    GdiDC* dc = face_.dc();
    if (!Changed(v) || dc == nullptr) return;
    const int s = grLampState(v);
    const GdiRect& l = parts_->lamp;
    drawGradientFrame(dc, l, grPx(tools_, 300), grPx(tools_, 250), g_stdPalette[kLampOuter[s]],
                      g_stdPalette[kLampInner[s]]);
    // The cushion is already in place, so the rectangle may add only its outline.
    dc->Select(gdiStockObject(GdiStock::NullBrush));
    dc->Select(parts_->pens[s].get());
    dc->Rectangle(l.left, l.top, l.right, l.bottom);
  }
  CountedPtr<QVLedParts> parts_;
  SizedDrawingTools* tools_;
  char label_[kLedTextSize];  // kept, not drawn
  GrFace face_;
  GdiRect close_;
};

}  // namespace

int grLampState(float value) {
  // An exact comparison: only this very value counts as missing. 0 gives 1, and anything else,
  // such as 0.5 or -1, gives 2.
  if (value == kMissing) return 0;
  return value == 0 ? 1 : 2;
}

GrLED* createGrLED(const char* label, SizedDrawingTools* tools) {
  if (tools == nullptr) return nullptr;
  startGdiplus();
  CountedPtr<LedParts> parts = grPartsFor(g_ledPartsCache, tools);
  // Null comes back both when the shared parts cannot be had and when the widget itself cannot be
  // allocated.
  return parts.isSet() ? new (std::nothrow) GrLEDImpl(tools, std::move(parts), label) : nullptr;
}

GrQVLED* createGrQVLED(const char* label, SizedDrawingTools* tools) {
  if (tools == nullptr) return nullptr;
  startGdiplus();
  CountedPtr<QVLedParts> parts = grPartsFor(g_qvLedPartsCache, tools);
  return parts.isSet() ? new (std::nothrow) GrQVLEDImpl(tools, std::move(parts), label) : nullptr;
}

const void* grSharedParts(GrLED* widget) {
  // The cast gives null for a null widget and for another kind of GrLED, and the result is then
  // null too.
  auto* impl = dynamic_cast<GrLEDImpl*>(widget);
  return impl ? impl->Parts() : nullptr;
}

const void* grSharedParts(GrQVLED* widget) {
  auto* impl = dynamic_cast<GrQVLEDImpl*>(widget);
  return impl ? impl->Parts() : nullptr;
}

int grLampRenders(GrObject* ledWidget) {
  // A cast across to the second base class, which works for both LED widgets; an object without
  // LampWidget, or null, gives -1.
  auto* lamp = dynamic_cast<LampWidget*>(ledWidget);
  return lamp ? lamp->renders : -1;
}
