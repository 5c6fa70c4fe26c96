/*
 * Connects Qt's sliders, scroll bars, spin boxes and progress bars to a form. The Make functions
 * build the widgets and, for those the user can move, turn Qt signals into scroll requests
 * reported to the window. The Scroll methods choose which requests count and hand the resulting
 * number to the form's newvalue. In the other direction the constructors set ranges from the
 * definition, or from defaults without one, and SetNum and SetReal set the position.
 */
#include "forms_src/form_ranges.h"

#include <QProgressBar>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QSlider>
#include <QSpinBox>
#include <cmath>

#include "forms_src/form.h"
#include "forms_src/formintl.h"
#include "platform/ui/uistyles.h"

using platform::ui::ScrollRequest;
using platform::ui::UiControl;
using platform::ui::UiWindow;

namespace {

ScrollRequest requestOf(int action) {
  switch (action) {
    case QAbstractSlider::SliderSingleStepAdd:
      return ScrollRequest::LineDown;
    case QAbstractSlider::SliderSingleStepSub:
      return ScrollRequest::LineUp;
    case QAbstractSlider::SliderPageStepAdd:
      return ScrollRequest::PageDown;
    case QAbstractSlider::SliderPageStepSub:
      return ScrollRequest::PageUp;
    case QAbstractSlider::SliderToMinimum:
      return ScrollRequest::Top;
    // Stands for SliderToMaximum; wireSlider filters out the move and no-action cases before
    // calling.
    default:
      return ScrollRequest::Bottom;
  }
}

// Sliders and scroll bars report their actions as scroll requests.
QWidget* wireSlider(UiControl& control, QAbstractSlider* s) {
  UiWindow* w = control.window;
  UiControl* c = &control;
  QObject::connect(s, &QAbstractSlider::actionTriggered, w, [w, c, s](int action) {
    // Drags also raise SliderMove, but the two connections below report them as tracking and
    // release.
    if (action == QAbstractSlider::SliderMove || action == QAbstractSlider::SliderNoAction) return;
    // At this signal Qt has already moved sliderPosition while value still holds the old number,
    // so the new position is read from the former.
    w->reportScroll(*c, requestOf(action), s->sliderPosition());
  });
  QObject::connect(s, &QAbstractSlider::sliderMoved, w,
                   [w, c](int pos) { w->reportScroll(*c, ScrollRequest::ThumbTrack, pos); });
  QObject::connect(s, &QAbstractSlider::sliderReleased, w,
                   [w, c, s]() { w->reportScroll(*c, ScrollRequest::ThumbPosition, s->sliderPosition()); });
  return s;
}

}  // namespace

QWidget* FrmSliderType::Make(UiControl& c, const platform::DialogControl& d, QWidget* parent) {
  return wireSlider(c, new QSlider((d.style & platform::ui::kTbsVert) ? Qt::Vertical : Qt::Horizontal, parent));
}

QWidget* FrmScrlBarType::Make(UiControl& c, const platform::DialogControl& d, QWidget* parent) {
  return wireSlider(c, new QScrollBar((d.style & platform::ui::kSbsVert) ? Qt::Vertical : Qt::Horizontal, parent));
}

QWidget* FrmProgressType::Make(UiControl&, const platform::DialogControl& d, QWidget* parent) {
  auto* p = new QProgressBar(parent);
  p->setTextVisible(false);
  if (d.style & platform::ui::kPbsVertical) p->setOrientation(Qt::Vertical);
  return p;
}

QWidget* FrmUpDownType::Make(UiControl& c, const platform::DialogControl&, QWidget* parent) {
  auto* s = new QSpinBox(parent);
  UiWindow* w = c.window;
  UiControl* control = &c;
  // valueChanged also fires when code sets the value, so the constructor and SetReal block signals
  // to keep their changes from being reported.
  QObject::connect(s, &QSpinBox::valueChanged, w,
                   [w, control](int v) { w->reportScroll(*control, ScrollRequest::ThumbPosition, v); });
  return s;
}

FrmSliderType::FrmSliderType(Formintl* form, UiControl* c, const ItemDef* def) : FrmItemType(form, c, def) {
  int low = 0, high = 100, step = 10;
  if (def != nullptr && def->IsKind(kSliderItemDef)) {
    auto* d = static_cast<const SliderItemDef*>(def);
    low = d->low;
    high = d->high;
    step = d->step;
    live_ = (d->flags & SliderItemDef::kLive) != 0;
  }
  if (auto* s = qobject_cast<QSlider*>(c->widget)) {
    QSignalBlocker block(s);
    s->setRange(low, high);
    s->setTickInterval(step);
    s->setTickPosition(QSlider::TicksBelow);
    s->setPageStep(step);
  }
}

void FrmSliderType::Scroll(ScrollRequest request, int position) {
  if (static_cast<int>(request) > static_cast<int>(ScrollRequest::Bottom)) return;
  // A live slider reports while dragged and drops the release; any other drops the tracking and
  // reports the release. One drag is thus not reported both ways.
  if (request == ScrollRequest::ThumbTrack && !live_) return;
  if (request == ScrollRequest::ThumbPosition && live_) return;
  // Other requests report where the thumb now stands.
  if (request != ScrollRequest::ThumbTrack && request != ScrollRequest::ThumbPosition) {
    if (auto* s = qobject_cast<QSlider*>(widget())) position = s->sliderPosition();
  }
  NumValue v(position);
  form().newvalue(itemId_, v, -1);
}

void FrmSliderType::SetNum(int value, int) {
  if (auto* s = qobject_cast<QSlider*>(widget())) {
    QSignalBlocker block(s);
    s->setValue(value);
  }
}

void FrmSliderType::SetReal(double value, int ix) {
  // Clamped before the cast, because converting a double outside int's range is undefined: 3e9
  // becomes 2000000000. Infinity and NaN become 0, and fractions are cut off.
  SetNum(std::isfinite(value) ? static_cast<int>(std::fmax(std::fmin(value, 2e9), -2e9)) : 0, ix);
}

FrmProgressType::FrmProgressType(Formintl* form, UiControl* c, const ItemDef* def) : FrmItemType(form, c, def) {
  int low = 0, high = 100;
  if (def != nullptr && def->IsKind(kProgressItemDef)) {
    auto* d = static_cast<const ProgressItemDef*>(def);
    // Both bounds are taken as signed 16-bit numbers, so 65535 would count as -1.
    low = static_cast<int16_t>(d->low);
    high = static_cast<int16_t>(d->high);
  }
  if (auto* p = qobject_cast<QProgressBar*>(c->widget)) p->setRange(low, high);
}

// A whole number is a position like any other.
void FrmProgressType::SetNum(int value, int ix) { SetReal(value, ix); }

void FrmProgressType::SetReal(double value, int) {
  auto* p = qobject_cast<QProgressBar*>(widget());
  if (p == nullptr || !std::isfinite(value)) return;
  // QProgressBar ignores a value outside its range, so it is clamped first: in 0 to 100, 130.5
  // fills the bar. A value that is not finite leaves the bar as it was.
  double v = std::fmax(std::fmin(value, p->maximum()), p->minimum());
  p->setValue(static_cast<int>(v));
}

FrmUpDownType::FrmUpDownType(Formintl* form, UiControl* c, const ItemDef* def) : FrmItemType(form, c, def) {
  int lower = 0, upper = 100;
  if (def != nullptr && def->IsKind(kUpDownItemDef)) {
    lower = static_cast<const UpDownItemDef*>(def)->lower;
    upper = static_cast<const UpDownItemDef*>(def)->upper;
  }
  if (auto* s = qobject_cast<QSpinBox*>(c->widget)) {
    QSignalBlocker block(s);
    // The definition may give the bounds in either order; lower 10 and upper 0 make the range 0 to
    // 10.
    s->setRange(std::min(lower, upper), std::max(lower, upper));
  }
}

void FrmUpDownType::Scroll(ScrollRequest request, int position) {
  // The only request that Make's connection sends.
  if (request != ScrollRequest::ThumbPosition) return;
  NumValue v(position);
  form().newvalue(itemId_, v, -1);
}

void FrmUpDownType::SetReal(double value, int) {
  if (auto* s = qobject_cast<QSpinBox*>(widget())) {
    QSignalBlocker block(s);
    // Held to 16 bits first, so 40000 becomes 32767; the spin box then applies its own range,
    // giving 100 under the default bounds. Values that are not finite become 0.
    s->setValue(std::isfinite(value) ? static_cast<int16_t>(static_cast<int>(std::fmax(std::fmin(value, 32767), -32768))) : 0);
  }
}

FrmScrlBarType::FrmScrlBarType(Formintl* form, UiControl* c, const ItemDef* def) : FrmItemType(form, c, def) {
  int maximum = 100, page = 10;
  if (def != nullptr && def->IsKind(kScrlBarItemDef)) {
    maximum = static_cast<const ScrlBarItemDef*>(def)->maximum;
    page = static_cast<const ScrlBarItemDef*>(def)->page;
  }
  if (auto* s = qobject_cast<QScrollBar*>(c->widget)) {
    QSignalBlocker block(s);
    s->setRange(0, maximum);
    s->setPageStep(page);
  }
}

void FrmScrlBarType::Scroll(ScrollRequest request, int position) {
  auto* s = qobject_cast<QScrollBar*>(widget());
  if (s == nullptr) return;
  // During a step or page action value is still the position before it, so the step is added here
  // once.
  int pos = s->value();
  switch (request) {
    case ScrollRequest::LineUp:
      pos -= 1;
      break;
    case ScrollRequest::LineDown:
      pos += 1;
      break;
    case ScrollRequest::PageUp:
      pos -= s->pageStep();
      break;
    case ScrollRequest::PageDown:
      pos += s->pageStep();
      break;
    case ScrollRequest::ThumbPosition:
      pos = position;
      break;
    case ScrollRequest::Top:
      pos = 0;
      break;
    case ScrollRequest::Bottom:
      // The last page starts one page step before the maximum: 90 for a maximum of 100 and a step
      // of 10.
      pos = s->maximum() - s->pageStep();
      break;
    default:
      // Thumb tracking ends here, so a drag is reported only when the thumb is released.
      return;
  }
  NumValue v(pos);
  // The request's number goes along as the index, so the form can tell a line step from a page
  // step or a drag.
  form().newvalue(itemId_, v, static_cast<int>(request));
}

void FrmScrlBarType::SetNum(int value, int ix) {
  auto* s = qobject_cast<QScrollBar*>(widget());
  if (s == nullptr) return;
  QSignalBlocker block(s);
  if (ix == -1) {
    s->setValue(value);
  } else if (ix == -12) {
    s->setRange(0, value);
  } else if (ix == -13) {
    // The page step is 95 percent of the given page, cut to a whole number: 10 gives 9.
    s->setPageStep(static_cast<int>(value * 0.95));
  }
}
