/*
 * Builds the picture of a device model from a housing and a display area, both chosen by the face
 * kind of the device type. The factory functions at the end convert design units to pixels once,
 * through the drawing tools, and the shells and displays keep only the results, so drawing needs
 * nothing but a device context. The strips are not drawn here: a template just hands out the
 * shared connector list of its type. Drawing is layered, with the shell first and the display on
 * top of it.
 */
#include "Quorvel/faceplate/ui/devtmpl.h"

#include <memory>
#include <string>

#include "Graphics/drawtools.h"
#include "Graphics/globalgraphics.h"
#include "Graphics/sizedtools.h"
#include "forms_src/grcolor.h"
#include "model/devicedef.h"
#include "model/oemconfig.h"

namespace {

ColorRef paletteColour(int k) { return g_stdPalette[k].toColorRef(); }

// FillRect takes the brush as an argument and never selects it, so the brush can be freed on
// return.
void fillButtonFace(GdiDC* dc, const PxRect& r) {
  std::unique_ptr<GdiBrush> face(gdiCreateSolidBrush(gdiButtonFaceColor()));
  dc->FillRect(GdiRect{r.left, r.top, r.right, r.bottom}, face.get());
}

// White fill and black outline for the shapes that follow; both stay selected after the call.
void whiteBlack(GdiDC* dc) {
  dc->Select(gdiStockObject(GdiStock::WhiteBrush));
  dc->Select(gdiStockObject(GdiStock::BlackPen));
}

// The model's short name, at most 20 characters.
std::string shortModelName(int32_t devType) { return std::string(oemShortHwCoreName(devType)).substr(0, 20); }

// A display: its rectangle, how it is filled, the name's colour and font.
class DisplayImpl final : public TmplDisplay {
 public:
  enum Fill { kTextOnly, kDarkRed, kDarkRedWithWindow, kLightOutlined };
  // The two rectangles differ in use: r is painted and centres the name, while clickable is what
  // rect() reports. The font is created here and owned by the object.
  DisplayImpl(Fill fill, PxRect r, PxRect clickable, int textColour, int fontHeight, int32_t devType)
      : fill_(fill), r_(r), click_(clickable), textColour_(textColour), name_(shortModelName(devType)),
        font_(createFont("Arial", fontHeight, false, false, 0)) {}
  ~DisplayImpl() override { gdiDeleteObject(font_); }
  // An empty rectangle here means that the display cannot be clicked.
  void rect(PxRect& out) override { out = click_; }
  void draw(GdiDC* dc) override;

 private:
  Fill fill_;
  PxRect r_, click_;
  int textColour_;
  std::string name_;
  GdiFont* font_;
};

void DisplayImpl::draw(GdiDC* dc) {
  if (fill_ == kDarkRed || fill_ == kDarkRedWithWindow) {
    // No outline, so the red area and the window inside it are plain fills.
    dc->Select(g_globalGraphics->NullPen());
    dc->Select(g_globalGraphics->PaletteBrush(7));
    dc->Rectangle(r_.left, r_.top, r_.right, r_.bottom);
    if (fill_ == kDarkRedWithWindow) {
      dc->Select(g_globalGraphics->PaletteBrush(3));
      dc->Rectangle(click_.left, click_.top, click_.right, click_.bottom);
    }
  } else if (fill_ == kLightOutlined) {
    dc->Select(g_globalGraphics->PaletteBrush(3));  // outlined with the shell's pen
    dc->Rectangle(r_.left, r_.top, r_.right, r_.bottom);
  }
  // The font goes with the template: the context must not keep it.
  const int depth = dc->Save();
  // Without a font of its own the name is drawn in whatever font the context has.
  if (font_ != nullptr) dc->Select(font_);
  dc->SetTextColor(paletteColour(textColour_));
  dc->SetBkMode(kBkTransparent);
  dc->SetTextAlign(kTaLeft | kTaTop);
  const GdiPoint size = dc->TextExtent(name_);
  // Centred on both axes: a name 60 wide between 80 and 200 starts at (80 + 200 - 60) / 2 = 110.
  dc->TextOut((r_.left + r_.right - size.x) / 2, (r_.top + r_.bottom - size.y) / 2, name_);
  dc->Restore(depth);
}

class Tivra5Shell final : public TmplShell {
 public:
  // The inset and the corner sizes are converted along x and used for both axes, so the margin is
  // equally wide on all sides.
  explicit Tivra5Shell(SizedDrawingTools* t)
      : w_(t->GetWidth()), h_(t->GetHeight()), c1_(t->ToPixelsX(6500)), c2_(t->ToPixelsX(3250)),
        in_(t->ToPixelsX(8000)) {}
  void draw(GdiDC* dc) override {
    whiteBlack(dc);
    dc->RoundRect(0, 0, w_ - 1, h_ - 1, c1_, c1_);
    dc->RoundRect(in_, in_, w_ - 1 - in_, h_ - 1 - in_, c2_, c2_);
  }

 private:
  int w_, h_, c1_, c2_, in_;
};

class PM5EShell final : public TmplShell {
 public:
  explicit PM5EShell(SizedDrawingTools* t)
      : w_(t->GetWidth()), h_(t->GetHeight()), c_(t->ToPixelsX(6500)), in_(t->ToPixelsX(1500)) {}
  void draw(GdiDC* dc) override {
    // Fills the corners outside the rounded housing too.
    fillButtonFace(dc, PxRect{0, 0, w_ - 1, h_ - 1});
    whiteBlack(dc);
    dc->RoundRect(0, 0, w_ - 1, h_ - 1, c_, c_);
    dc->RoundRect(in_, in_, w_ - 1 - in_, h_ - 1 - in_, c_, c_);
  }

 private:
  int w_, h_, c_, in_;
};

// Vured6 and Rovan6: a light face in the white housing with a band on top.
class ThermostatShell final : public TmplShell {
 public:
  // bottomMargin is already in pixels, unlike the constants converted here.
  ThermostatShell(SizedDrawingTools* t, int bottomMargin)
      : w_(t->GetWidth()), h_(t->GetHeight()), c_(t->ToPixelsX(6500)), side_(t->ToPixelsX(4000)),
        band_(t->ToPixelsX(4000)), m_(bottomMargin) {}
  void draw(GdiDC* dc) override;

 private:
  int w_, h_, c_, side_, band_, m_;
};

void ThermostatShell::draw(GdiDC* dc) {
  fillButtonFace(dc, PxRect{0, 0, w_ - 1, h_ - 1});
  whiteBlack(dc);
  dc->RoundRect(0, 0, w_ - 1, h_ - 1, c_, c_);
  const int left = side_, right = w_ - 1 - side_;
  std::unique_ptr<GdiBrush> face(gdiCreateSolidBrush(0xFAFAFA));
  dc->Select(face.get());
  dc->Select(g_globalGraphics->PalettePen(3));
  dc->RoundRect(left, 0, right, h_ - 1 - m_, c_, c_);
  // Squares off the top of the face: a fill without outline covers the rounded upper corners down
  // to the band's lower edge, and the lines below then redraw the left, top and right edges there.
  dc->Select(g_globalGraphics->NullPen());
  dc->Rectangle(left, 0, right, band_);
  dc->Select(g_globalGraphics->PalettePen(3));
  dc->MoveTo(left, band_);
  dc->LineTo(left, 0);
  // One pixel short of right, because a shape's right edge is exclusive and its outline lies at
  // right - 1.
  dc->LineTo(right - 1, 0);
  dc->LineTo(right - 1, band_);
  // The face brush is freed at the end of this function, so another brush must be selected first.
  dc->Select(gdiStockObject(GdiStock::WhiteBrush));
}

// R3 modules and the Tarvo6 family: a module on a mounting rail.
class RailShell final : public TmplShell {
 public:
  explicit RailShell(SizedDrawingTools* t)
      : w_(t->GetWidth()), h_(t->GetHeight()), c_(t->ToPixelsX(6500)), p_(t->ToPixelsX(5000)),
        railV_(t->ToPixelsX(4500)), bodyH_(t->ToPixelsX(9110)), bodyV_(t->ToPixelsX(12000)) {}
  void draw(GdiDC* dc) override;

 private:
  int w_, h_, c_, p_, railV_, bodyH_, bodyV_;
};

void RailShell::draw(GdiDC* dc) {
  whiteBlack(dc);
  dc->RoundRect(0, 0, w_ - 1, h_ - 1, c_, c_);
  fillButtonFace(dc, PxRect{0, 0, w_ - 1, h_ - 1});
  // The module spans the full width but leaves railV_ free above and below, where the rail shows.
  const int l = 0, r = w_ - 1, t = railV_, b = h_ - 1 - railV_;
  const double p = p_;
  whiteBlack(dc);
  dc->RoundRect(l, t, r, b, p_ / 4, p_ / 4);
  // The corners are computed in fractions of a pitch and cut to whole pixels only here.
  auto line = [dc](double x0, double y0, double x1, double y1) {
    dc->MoveTo(static_cast<int>(x0), static_cast<int>(y0));
    dc->LineTo(static_cast<int>(x1), static_cast<int>(y1));
  };
  // Marks off a column one pitch wide on each side for the terminal strips, closed at top and
  // bottom one pitch from the module's edges.
  line(l, t + p, l + p, t + p);
  line(l, b - p, l + p, b - p);
  line(r - 0.05 * p, t + p, r - p, t + p);
  line(r - 0.05 * p, b - p, r - p, b - p);
  line(l + p, t + p, l + p, b - p);
  line(r - p, t + p, r - p, b - p);
  dc->RoundRect(bodyH_, bodyV_, w_ - 1 - bodyH_, h_ - 1 - bodyV_, p_ / 2, p_ / 2);
  // Painted last to wipe the module's outer edge along both columns and so open them to the side.
  // The 0.05 offsets spare the lines just drawn: with a pitch of 40 the fill starts 42 below t,
  // while the line is at 40.
  fillButtonFace(dc, PxRect{l, static_cast<int>(t + 1.05 * p), static_cast<int>(l + p), static_cast<int>(b - p)});
  fillButtonFace(dc, PxRect{static_cast<int>(r - 0.95 * p), static_cast<int>(t + 1.05 * p), r, static_cast<int>(b - p)});
}

// Two kinds share the first shell, and the two thermostats differ only in the bottom margin. Kinds
// not named get the rail; blank types are sorted out before this is called.
CountedPtr<TmplShell> shellOf(FaceKind kind, SizedDrawingTools* t) {
  switch (kind) {
    case FaceKind::Tivra5: case FaceKind::Dezar5O: return CountedPtr<TmplShell>(new Tivra5Shell(t));
    case FaceKind::PM5E: return CountedPtr<TmplShell>(new PM5EShell(t));
    case FaceKind::Vured6: return CountedPtr<TmplShell>(new ThermostatShell(t, t->ToPixelsX(4000)));
    case FaceKind::Rovan6: return CountedPtr<TmplShell>(new ThermostatShell(t, t->ToPixelsX(8500)));
    default: return CountedPtr<TmplShell>(new RailShell(t));
  }
}

CountedPtr<TmplDisplay> displayOf(FaceKind kind, SizedDrawingTools* t, int32_t type) {
  const int w = t->GetWidth();
  auto X = [t](int u) { return t->ToPixelsX(u); };
  auto Y = [t](int u) { return t->ToPixelsY(u); };
  // The right edge mirrors the left margin, so the area stays centred at any width.
  const PxRect lcd{X(8000), Y(13000), w - X(8000), Y(13000) + Y(15000)};
  using D = DisplayImpl;
  switch (kind) {
    case FaceKind::Tivra5: return CountedPtr<TmplDisplay>(new D(D::kDarkRed, lcd, lcd, 9, X(9000), type));
    case FaceKind::Dezar5O: {
      // Only this narrower window opens the editor, not the red area around it.
      const PxRect inner{lcd.left + X(5000), lcd.top, lcd.right - X(5000), lcd.bottom};
      return CountedPtr<TmplDisplay>(new D(D::kDarkRedWithWindow, lcd, inner, 0, X(9000), type));
    }
    case FaceKind::Vured6: case FaceKind::Rovan6: {
      const PxRect r{X(8000), Y(5000), w - X(8000), Y(5000) + Y(15000)};
      return CountedPtr<TmplDisplay>(new D(D::kLightOutlined, r, r, 0, X(9000), type));
    }
    case FaceKind::PM5E: {
      const PxRect r{X(8000), Y(41000), w - X(8000), Y(41000) + Y(20000)};
      return CountedPtr<TmplDisplay>(new D(D::kDarkRed, r, r, 9, X(15000), type));
    }
    default: {
      const PxRect r{X(25000), Y(6000), w - X(25000), Y(6000) + Y(4000)};
      // One rail model has a clickable name area; for the others the name is just text.
      const PxRect click = kind == FaceKind::Tarvo6D ? r : PxRect{};
      return CountedPtr<TmplDisplay>(new D(D::kTextOnly, r, click, 9, X(6000), type));
    }
  }
}

}  // namespace

const TmplConnectorList& BlankDevTmpl::connectors() {
  // Static, so that the reference stays valid after the template is deleted.
  static const TmplConnectorList kNone;
  return kNone;
}

void DevTmplImpl::draw(GdiDC* hdc) {
  // The shell fills the background and would cover the display if it came second.
  shell_->draw(hdc);
  display_->draw(hdc);
}

DevTmpl* newDevTmplOfType(int32_t devType, SizedDrawingTools* tools, bool switches) {
  const FaceKind kind = faceKindOf(devType);
  // Without tools nothing can be converted to pixels, so even a known type gets the blank face.
  if (kind == FaceKind::Blank || tools == nullptr) return new BlankDevTmpl();
  return new DevTmplImpl(shellOf(kind, tools), displayOf(kind, tools, devType), connectorsOf(devType, switches));
}

// Reads the device only for its type and keeps no pointer to it. The switch setting is read at
// this moment, so a later change shows only in a new template.
DevTmpl* newDevTmpl(DeviceDef* device, SizedDrawingTools* tools) {
  if (device == nullptr) return new BlankDevTmpl();
  return newDevTmplOfType(device->getDevType(), tools, oemTARVO6Switches());
}
