// The "customprogress" window: a frame drawn with a dark left and top edge
// and a light right and bottom edge, filled from the left by the fraction.
#include "forms_src/form_customprogress.h"

#include <QEvent>
#include <QPainter>
#include <QWidget>
#include <cmath>


using platform::ui::UiControl;

namespace {

// The paint state of one window.
class ProgressPainter : public QObject {
 public:
  // Takes the size at once, since a Resize event may not come before the first paint.
  explicit ProgressPainter(QWidget* w) : window(w) {
    width = w->width();
    height = w->height();
  }
  QWidget* window;
  int width = 0;
  int height = 0;
  double fraction = 0;
  const QColor dark{150, 150, 150};
  const QColor light{255, 255, 255};
  const QColor fill{51, 153, 255};

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override {
    if (watched != window) return false;
    // The cached size is refreshed, and false lets the widget handle the event as well.
    if (e->type() == QEvent::Resize) {
      width = window->width();
      height = window->height();
      return false;
    }
    if (e->type() != QEvent::Paint) return false;
    paint();
    // True stops the event here, so the widget's own painting does not cover the bar.
    return true;
  }

 private:
  void paint() {
    QPainter p(window);
    int w = width, h = height;
    p.fillRect(0, 0, w, h, window->palette().color(QPalette::Button));
    p.setPen(QPen(dark, 1));
    p.drawLine(0, h + 1, 0, 0);
    p.drawLine(0, 0, w - 1, 0);
    p.setPen(QPen(light, 1));
    p.drawLine(w - 1, 0, w - 1, h - 1);
    p.drawLine(w - 1, h - 1, 0, h - 1);
    // The fill stays inside the frame. At 200 x 20 and fraction 0.5, right is 99 and the fill runs
    // from (2, 2) to (98, 18), both included. A right of 2 or less draws nothing.
    int right = static_cast<int>(w * fraction) - 1;
    if (right > 2 && h - 1 > 2) p.fillRect(QRect(QPoint(2, 2), QPoint(right - 1, h - 2)), fill);
  }
};

}  // namespace

FrmCustomProgressType::FrmCustomProgressType(Formintl* form, UiControl* control, const ItemDef* def)
    : FrmItemType(form, control, def) {
  if (def != nullptr && def->IsKind(kProgressItemDef)) {
    low_ = static_cast<const ProgressItemDef*>(def)->low;
    high_ = static_cast<const ProgressItemDef*>(def)->high;
  }
  // The painter has no Qt parent, so painter_ alone owns it. Deleting it also removes the event
  // filter.
  auto* p = new ProgressPainter(widget());
  painter_.reset(p);
  widget()->installEventFilter(p);
}

FrmCustomProgressType::~FrmCustomProgressType() = default;

double FrmCustomProgressType::Fraction() const { return static_cast<ProgressPainter*>(painter_.get())->fraction; }

void FrmCustomProgressType::SetNum(int value, int ix) { SetReal(value, ix); }

void FrmCustomProgressType::SetReal(double value, int) {
  // With the range 0 to 100, 25 gives 0.25, 150 gives 1 and -5 gives 0. Widening high_ first keeps
  // the subtraction from overflowing int. In a range of zero width, a value above low_ shows full
  // and one equal to it shows empty.
  double f = (value - low_) / (static_cast<double>(high_) - low_);
  // Anything not strictly inside (0, 1) is full when above 0, else empty.
  if (std::isnan(f)) {
    f = 0;
  } else if (!(f > 0 && f < 1)) {
    f = f > 0 ? 1 : 0;
  }
  static_cast<ProgressPainter*>(painter_.get())->fraction = f;
  widget()->update();
}
