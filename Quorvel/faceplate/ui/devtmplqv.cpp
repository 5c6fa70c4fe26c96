// The faceplate control: window events to pin edits and hover, and the
// pending rebuilds of its tools, template and picture.
#include "Quorvel/faceplate/ui/devtmplqv_impl.h"

#include <QPainter>
#include <QWidget>
#include <algorithm>

#include "Graphics/drawtools.h"
#include "Graphics/globalgraphics.h"
#include "Quorvel/faceplate/ui/dispeditdlg.h"
#include "forms_src/grcolor.h"
#include "model/devicedef.h"

namespace {

class DevTmplqvFactory final : public CctrlFactory {
 public:
  Cctrl* Create(int, QWidget* window, void*) override { return new DevTmplqvImpl(window); }
};

DevTmplqvFactory g_devTmplqvFactory;
// What a click on the display calls; null is replaced by the default below, so it can be called
// unchecked.
DevTmplqvDisplayOpener g_displayOpener = &editDeviceDisplay;

constexpr int32_t kVured6 = 17;
constexpr int32_t kCo2Key = 28;

// Pin labels: "Small Fonts" below 8 pixels, where the outline face blurs.
GdiFont* pinFont(int height) { return createFont(height > 7 ? "Arial" : "Small Fonts", height, false, false, 0); }

// A negative grow shrinks the rectangle.
GdiRect toGdi(const PxRect& r, int grow) {
  return GdiRect{r.left - grow, r.top - grow, r.right + grow, r.bottom + grow};
}

}  // namespace

void registerDevTmplqvControl(int id) { registerCctrlFactory(&g_devTmplqvFactory, id); }

void setDevTmplqvDisplayOpener(DevTmplqvDisplayOpener opener) {
  g_displayOpener = opener != nullptr ? opener : &editDeviceDisplay;
}

DevTmplqvImpl::~DevTmplqvImpl() { dropFonts(); }

// The owner must arrive as a DevTmplqvParent pointer, since the cast from void* is unchecked. The
// result is converted to DevTmplqv first for the same reason: the caller can only cast it back to
// that type.
void* DevTmplqvImpl::Query(void* owner) {
  owner_ = static_cast<DevTmplqvParent*>(owner);
  return static_cast<DevTmplqv*>(this);
}

void DevTmplqvImpl::dropFonts() {
  gdiDeleteObject(largeFont_);
  gdiDeleteObject(smallFont_);
  // Cleared so that a later call cannot delete the same fonts twice.
  largeFont_ = smallFont_ = nullptr;
}

// The pointer is kept as it is and used on later clicks, so the device must stay valid until
// another one, or null, is set.
void DevTmplqvImpl::setDevice(DeviceDef* device) {
  device_ = device;
  // Without a device the face empties too: a stale face would edit nothing.
  pending_ = kFpRebuild | kFpReload;
  update();
}

// Drops all that depends on the window size, arrows included, and leaves the rebuild flag set so
// that the next update makes it again.
void DevTmplqvImpl::release() {
  pending_ |= kFpRebuild;
  tmpl_.reset();
  tools_.reset();
  dropFonts();
  for (auto& set : arrows_) {
    for (auto& dir : set) {
      for (auto& a : dir) a.reset();
    }
  }
}

void DevTmplqvImpl::Sized(int width, int height) {
  width_ = width;
  height_ = height;
  // Only marks the work: the new size takes effect with the next update.
  pending_ |= kFpRebuild;
  if (owner_ != nullptr) owner_->layoutChanged();
}

FaceScale DevTmplqvImpl::scale() const {
  FaceScale s;
  SizedDrawingTools* t = tools_.get();
  // The lambdas hold the plain tools pointer, so a scale must not be kept beyond a rebuild or
  // release.
  s.toX = [t](int32_t u) { return t->ToPixelsX(u); };
  s.toY = [t](int32_t u) { return t->ToPixelsY(u); };
  s.pitch = pitch_;
  s.halfPitch = halfPitch_;
  return s;
}

// Follows a fixed order: the tools come first, since the pitch, fonts, template and arrows are all
// measured with them, and the states are bound to the new template's strips before anything reads
// them. Without a device, type 0 leads to a blank face.
void DevTmplqvImpl::rebuild() {
  release();
  const int32_t type = device_ != nullptr ? device_->getDevType() : 0;
  const DevDesign design = devDesignOf(type);
  tools_.reset(createSizedDrawingTools(nullptr, width_, height_, design.aspectWidth, design.aspectHeight, 1.0));
  // The rebuild flag is still set here, so the next update tries again.
  if (!tools_) return;  // a window of no area: nothing to draw yet
  pitchUnits_ = design.pinPitch;
  pitch_ = tools_->ToPixelsX(pitchUnits_);
  halfPitch_ = tools_->ToPixelsX(pitchUnits_ / 2);
  // A pitch of 6400 units gives font heights of 4480 and 3200 units.
  largeFont_ = pinFont(tools_->ToPixelsX(pitchUnits_ * 7 / 10));
  smallFont_ = pinFont(tools_->ToPixelsX(pitchUnits_ * 5 / 10));
  tmpl_.reset(newDevTmpl(device_, tools_.get()));
  states_.bind(&tmpl_->connectors(), type);
  // Makes the arrows of all options up front, so that a click that changes a function finds its
  // arrow ready.
  for (const TmplConnector& c : tmpl_->connectors()) {
    for (const TmplPin& p : c.pins) {
      for (int32_t code : p.options) arrowFor(c.set, arrowDirectionOf(c.side, termFunction(code).direction), code);
    }
  }
  // The old hover refers to pins of the previous strips.
  hover_.clear();
  pending_ &= ~kFpRebuild;
}

// Arrows are shared by set, direction and code and made on first use. The range check protects the
// array index; callers must expect null.
GrArrow* DevTmplqvImpl::arrowFor(int32_t set, int32_t direction, int32_t code) {
  if (set < 0 || set > 1 || direction < 0 || direction > 3 || code < 0 || code >= kTermFunctionCount) return nullptr;
  std::unique_ptr<GrArrow>& slot = arrows_[set][direction][code];
  if (!slot) {
    const TermFunction& f = termFunction(code);
    slot.reset(createGrArrow(f.label, f.direction != TD_IN, direction, f.kind, set != 0, tools_.get(), pitchUnits_));
  }
  return slot.get();
}

// Each stage sets the flag of the next: rebuild and reload ask for a redraw, and a redraw asks for
// a window update. After setDevice one call thus runs a rebuild and a reload, but only one redraw.
void DevTmplqvImpl::update() {
  if (pending_ & kFpRebuild) {
    rebuild();
    if (!tools_) return;
    pending_ |= kFpRedraw;
  }
  if (!tools_ || !tmpl_) return;
  if (pending_ & kFpReload) {
    states_.reload(device_);
    pending_ = (pending_ & ~kFpReload) | kFpRedraw;
  }
  if (pending_ & kFpRedraw) {
    redraw();
    // Plain assignment is enough, as rebuild and reload are done by now.
    pending_ = kFpInvalidate;
  }
  if (pending_ & kFpInvalidate) {
    if (Window() != nullptr) Window()->update();
    pending_ = 0;
  }
}

// Draws into the memory context, not the window; Paint copies the result. The hover frame comes
// last so that no strip covers it.
void DevTmplqvImpl::redraw() {
  ++redraws_;
  tools_->ClearBackground();
  GdiDC* dc = tools_->GetMemDC();
  tmpl_->draw(dc);
  const TmplConnectorList& list = tmpl_->connectors();
  for (size_t c = 0; c < list.size() && c < size_t(kMaxConnectors); ++c) {
    drawConnector(dc, list[c], static_cast<int32_t>(c));
  }
  drawHoverFrame(dc);
}

// Works in three passes over the pins: grid and labels, then arrows, then the filled switch boxes,
// so that later passes lie on top.
void DevTmplqvImpl::drawConnector(GdiDC* dc, const TmplConnector& c, int32_t ci) {
  const int32_t type = device_ != nullptr ? device_->getDevType() : 0;
  const FaceScale s = scale();
  const int X = s.toX(c.x), Y = s.toY(c.y), p = pitch_;
  const int n = static_cast<int>(std::min<size_t>(c.pins.size(), kMaxPins));
  const bool small = type == 19 || type == 20 || type == 22;
  dc->Select(small ? smallFont_ : largeFont_);
  dc->SetTextColor(g_stdPalette[0].toColorRef());
  dc->SetBkMode(kBkTransparent);
  dc->Select(gdiStockObject(GdiStock::NullBrush));
  dc->Select(gdiStockObject(GdiStock::BlackPen));
  dc->SetTextAlign(kTaLeft | kTaTop);
  // Sides 0 and 1 run along x with the cells above Y. The others run down from Y with the cells
  // between X + p and X + 2p, which leaves the first column free for switch boxes.
  const bool horizontal = c.side == 0 || c.side == 1;
  if (horizontal) {
    dc->MoveTo(X, Y);
    dc->LineTo(X, Y - p);
    dc->LineTo(X + n * p, Y - p);
    dc->MoveTo(X, Y);
    dc->LineTo(X + n * p, Y);
    dc->LineTo(X + n * p, Y - p);
  } else {
    dc->MoveTo(X + p, Y);
    dc->LineTo(X + 2 * p, Y);
    dc->LineTo(X + 2 * p, Y + n * p);
    dc->MoveTo(X + p, Y);
    dc->LineTo(X + p, Y + n * p);
  }
  for (int i = 0; i < n; ++i) {
    const TmplPin& pin = c.pins[i];
    if (horizontal) {
      dc->MoveTo(X + i * p, Y - 1);
      dc->LineTo(X + i * p, Y - p);
    } else {
      const PxRect box = switchBoxOf(c, i, s);
      // The null brush selected above makes this an outline only; the fill follows for switches
      // that are on.
      if (!box.empty()) dc->Rectangle(box.left, box.top, box.right, box.bottom);
      dc->MoveTo(X + p, Y + (i + 1) * p);
      dc->LineTo(X + 2 * p, Y + (i + 1) * p);
    }
    const bool co2 = type == kVured6 && pin.key == kCo2Key;
    // This one label uses the small font; the strip's own font is selected again after it.
    if (co2) dc->Select(smallFont_);
    const PxRect cell = pinCellOf(c, i, s);
    const GdiPoint ext = dc->TextExtent(pin.label);
    dc->TextOut((cell.left + cell.right - ext.x) / 2, (cell.top + cell.bottom - ext.y) / 2, pin.label);
    if (co2) dc->Select(small ? smallFont_ : largeFont_);
  }
  for (int i = 0; i < n; ++i) {
    const int32_t code = states_.currentCode(PinRef{ci, i});
    const int32_t dir = termFunction(code).direction;
    // Functions without a direction, such as grounds, have no arrow.
    if (dir == TD_NONE) continue;
    GrArrow* arrow = arrowFor(c.set, arrowDirectionOf(c.side, dir), code);
    int ax = 0, ay = 0;
    arrowAnchorOf(c, i, s, ax, ay);
    if (arrow != nullptr) arrow->Draw(dc, ax, ay, (c.side == 1 || c.side == 3) ? 1 : 0);
  }
  // Negative, so the fill stays inside the box and leaves its outline visible.
  const int shrink = tools_->ToPixelsX(-500);
  for (int i = 0; i < n; ++i) {
    if (!states_.at(PinRef{ci, i}).switchOn) continue;
    const PxRect box = switchBoxOf(c, i, s);
    if (box.empty()) continue;
    dc->FillRect(toGdi(box, shrink), g_globalGraphics->PaletteBrush(8));
  }
}

// Display, then switch box, then pin: the first one hovered gets the frame, and without a hover
// none is drawn.
void DevTmplqvImpl::drawHoverFrame(GdiDC* dc) {
  PxRect r;
  if (hover_.display) {
    tmpl_->displayRect(r);
  } else if (hover_.switchPin.valid()) {
    r = switchBoxOf(tmpl_->connectors()[hover_.switchPin.connector], hover_.switchPin.pin, scale());
  } else if (hover_.option.valid()) {
    r = pinCellOf(tmpl_->connectors()[hover_.option.connector], hover_.option.pin, scale());
  } else {
    return;
  }
  dc->Select(tools_->GetSelectionPen());
  dc->Select(gdiStockObject(GdiStock::NullBrush));
  // Three pixels outside the target: edges at 80 and 200 give a frame from 77 to 203.
  const GdiRect g = toGdi(r, 3);
  dc->Rectangle(g.left, g.top, g.right, g.bottom);
}

void DevTmplqvImpl::Paint(QPainter& painter) {
  // The picture keeps the model's proportions and may not fill the window, so the rest is coloured
  // first. The colour has red in the lowest byte.
  painter.fillRect(0, 0, width_, height_, QColor::fromRgb(gdiButtonFaceColor() & 0xFF,
                                                          (gdiButtonFaceColor() >> 8) & 0xFF,
                                                          (gdiButtonFaceColor() >> 16) & 0xFF));
  if (!tools_) return;
  std::unique_ptr<GdiDC> dc(GdiDC::onPainter(&painter, width_, height_));
  gdiBitBlt(dc.get(), tools_->GetOffsetX(), tools_->GetOffsetY(), tools_->GetWidth(), tools_->GetHeight(),
            tools_->GetMemDC(), 0, 0, kRopSrcCopy);
}

void DevTmplqvImpl::Mouse(int kind, int state, int x, int y, int) {
  if (tools_ && tmpl_ && device_ != nullptr) {
    // The second press of a quick pair arrives as a double click; ignoring it would lose every
    // other step. The target comes from the last move, not from the x and y of the click.
    if ((kind == kMouseLeft || kind == kMouseRight) && (state == kMouseDown || state == kMouseDblClick)) {
      if (hover_.display) {
        if (device_ != nullptr) g_displayOpener(form_, device_);
      } else if (hover_.option.valid()) {
        // The left button steps forward through the options, the right one back.
        states_.step(device_, hover_.option, kind == kMouseLeft);
        pending_ |= kFpRedraw;
      } else if (hover_.switchPin.valid()) {
        states_.toggleSwitch(device_, hover_.switchPin);
        pending_ |= kFpRedraw;
      }
    } else if (kind == kMouseMove) {
      PxRect display;
      tmpl_->displayRect(display);
      // The picture is offset in the window, while cells and boxes are measured from its own
      // corner. A move within the same pin returns false and costs no redraw.
      if (hoverTest(hover_, x - tools_->GetOffsetX(), y - tools_->GetOffsetY(), display, tmpl_->connectors(),
                    scale())) {
        pending_ |= kFpRedraw;
      }
    }
  }
  // Runs for every mouse event, so work left pending by a resize is done here too.
  update();
}
