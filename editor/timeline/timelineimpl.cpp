// The timeline's construction, its pictures and painting.
#include "editor/timeline/timelineimpl.h"

#include <QLabel>
#include <QPainter>

#include "forms_src/form.h"
#include "forms_src/form_cctrl.h"
#include "forms_src/formgdi.h"
#include "platform/ui/uistyles.h"
#include "platform/ui/uiwindow.h"

namespace {

constexpr ColorRef kBarColor = rgbRef(200, 50, 100);
constexpr int kTipWidth = 80, kTipHeight = 30;
constexpr int kTipIdOffset = 100;

class TimelineCtrlFactory final : public CctrlFactory {
 public:
  Cctrl* Create(int controlId, QWidget* window, void*) override { return new TimelineImpl(controlId, window); }
};

// Registered by address for each id, so it must last as long as the registrations.
TimelineCtrlFactory g_timelineFactory;

std::unique_ptr<GdiFont> timesFont(const QWidget* window) {
  // 8 points at the device's resolution, as the forms framework sizes them.
  QFont f = createItemFont(window, "Times New Roman", 80, 0, 0, true);
  return std::make_unique<GdiFont>(GdiFontSpec{-f.pixelSize(), 0, 400, false, "Times New Roman"});
}

}  // namespace

void registerTimelineControls(std::initializer_list<int> controlIds) {
  static bool registered = false;
  if (registered) return;
  registered = true;
  for (int id : controlIds) registerCctrlFactory(&g_timelineFactory, id);
}

TimelineImpl::TimelineImpl(int controlId, QWidget* window) : Cctrl(window), controlId_(controlId) {}

TimelineImpl::~TimelineImpl() {
  // The device contexts are raw pointers deleted here. The bitmaps, fonts and brushes selected
  // into them are members, which are destroyed only after this body has run.
  gdiDeleteDC(picture_);
  gdiDeleteDC(arrowSave_);
}

void TimelineImpl::Init(Form*, const int*) {
  QWidget* w = Window();
  // An existing picture marks a finished setup. Running it twice would lose the first pair of
  // device contexts.
  if (w == nullptr || picture_ != nullptr) return;
  // The position within the parent, kept for placing the tip; the client rectangle below starts at
  // 0,0 instead.
  controlRect_ = w->geometry();
  QRect client = w->rect();
  // The metrics of the window's own device context (its stock font).
  std::unique_ptr<GdiDC> probe(GdiDC::createMemoryDC(nullptr));
  GdiTextMetrics tm = probe->TextMetrics();
  int c = tm.aveCharWidth, h = tm.height;
  // QRect's right() and bottom() are the last pixels inside, while the layout wants the edges just
  // past them, hence the + 1.
  geom_.layout(client.left(), client.top(), client.right() + 1, client.bottom() + 1, c, h, factor_);

  picture_ = GdiDC::createMemoryDC(nullptr);
  pictureBitmap_.reset(gdiCreateCompatibleBitmap(picture_, client.width(), geom_.clientBottom + geom_.clientTop));
  picture_->Select(pictureBitmap_.get());
  arrowSave_ = GdiDC::createMemoryDC(picture_);
  // Ten characters wide and as high as the space above the bars, which is all that an arrow
  // covers. The minimum of 1 keeps the bitmap from being empty in a very low control.
  arrowSaveBitmap_.reset(gdiCreateCompatibleBitmap(picture_, 10 * c, std::max(1, geom_.barTop - geom_.clientTop)));
  arrowSave_->Select(arrowSaveBitmap_.get());

  rulerFont_ = timesFont(w);
  labelFont_ = timesFont(w);
  barBrush_ = std::make_unique<GdiBrush>(false, kBarColor);
  barPen_ = std::make_unique<GdiPen>(kPenSolid, 2, kBarColor);
  white_ = std::make_unique<GdiBrush>(false, rgbRef(255, 255, 255));
  // Painting uses the fonts, brushes and pen, so it must follow their creation.
  PaintPicture();
  makeTipWindow();
}

void TimelineImpl::makeTipWindow() {
  // The dialog, through the control's own entry in it.
  platform::ui::UiControl* self = Wrapper() != nullptr ? static_cast<FrmItemType*>(Wrapper())->Control() : nullptr;
  platform::ui::UiWindow* dialog = self != nullptr ? self->window : nullptr;
  // Without a tip window the control works on, without the time tip.
  if (dialog == nullptr) return;
  // The tip starts as a copy of the timeline's own entry, with the class and styles changed to
  // those of a centered static text.
  platform::ui::UiControl like = *self;
  like.className = "static";
  like.style = platform::ui::kWsChild | platform::ui::kSsCenter;
  like.exStyle = 0;
  platform::ui::UiControl* tip =
      dialog->cloneControl(like, controlId_ + kTipIdOffset, "12345", QRect(0, 0, kTipWidth, kTipHeight));
  // If the new control is not a label, the tip stays null, which the arrow code checks before
  // using it.
  tip_ = tip != nullptr ? qobject_cast<QLabel*>(tip->widget) : nullptr;
  if (tip_ == nullptr) return;
  tip_->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  tip_->setAlignment(Qt::AlignCenter);
  tip_->hide();
}

void TimelineImpl::Redraw() {
  PaintPicture();
  invalidate();
}

bool TimelineImpl::SetSchedule(const DaySlots* slots) {
  // The record is dereferenced unchecked, so slots must not be null. Nothing is painted here; the
  // new bars appear after Redraw().
  slots_ = *slots;
  if (parent_ != nullptr) parent_->ScheduleChanged(controlId_, &slots_);
  return true;
}

bool TimelineImpl::SetFirstSlot(int32_t& out, int32_t requested) {
  int32_t first = std::clamp<int32_t>(requested, 0, TimelineGeometry::kMaxFirstSlot);
  out = first;
  bool changed = first != geom_.firstSlot;
  // Takes effect in the geometry at once, but the picture keeps the old ruler until it is painted
  // again.
  geom_.firstSlot = first;
  return changed;
}

bool TimelineImpl::SetScale(double& out, double factor) {
  int width = static_cast<int>(geom_.charWidth * factor);
  // With a character width of 7, factor 1.2 gives 8 pixels. 1.25 also gives 8 and is refused,
  // while 1.8 gives 12. A width of 0 is refused because slotAt() divides by it.
  if (width == geom_.slotWidth || width < 1) return false;
  factor_ = factor;
  out = factor;
  geom_.slotWidth = width;
  return true;
}

void* TimelineImpl::Query(void* parent) {
  parent_ = static_cast<TimelineCtrlParent*>(parent);
  // The cast picks the TimelineCtrl base before the type is lost in void*. The caller must cast
  // back to exactly that type, as the address may differ from that of the whole object.
  return static_cast<TimelineCtrl*>(this);
}

void TimelineImpl::Enable(bool on, int) {
  if (Window() != nullptr) Window()->setEnabled(on);
}

void TimelineImpl::invalidate() {
  // update() only queues a paint event, so several changes in a row can end in one repaint.
  if (Window() != nullptr) Window()->update();
}

void TimelineImpl::Paint(QPainter& painter) {
  if (picture_ == nullptr) return;
  int w = pictureBitmap_->width(), h = pictureBitmap_->height();
  std::unique_ptr<GdiDC> dc(GdiDC::onPainter(&painter, w, h));
  // Only copies the finished picture, so changes must be drawn into picture_ before the window is
  // invalidated.
  gdiBitBlt(dc.get(), 0, 0, w, h, picture_, 0, 0, kRopSrcCopy);
}

void TimelineImpl::PaintPicture() {
  if (picture_ == nullptr) return;
  // A new picture: a strip saved from the old one must not come back.
  savedArrowX_ = -1;
  picture_->FillRect({0, 0, pictureBitmap_->width(), pictureBitmap_->height()}, white_.get());
  // The bars come first so that the ruler's ticks lie on top of them, and because the ruler goes
  // on using the pen selected there.
  paintBars();
  paintRuler();
}

void TimelineImpl::paintBars() {
  picture_->Select(barBrush_.get());
  picture_->Select(barPen_.get());
  picture_->Select(labelFont_.get());
  picture_->SetBkMode(kBkTransparent);
  for (const TimelineBar& bar : geom_.bars(slots_)) {
    picture_->FillRect({bar.left, geom_.barTop, bar.right, geom_.barBottom}, barBrush_.get());
    for (const BarLabel& l : bar.labels) {
      picture_->MoveTo(l.x, geom_.barBottom);
      picture_->LineTo(l.x, geom_.barBottom + l.leader);
      // The start label runs right from its leader and the end label runs left, so both stay under
      // their bar. On a short run they would meet, which is why bars() lowers the end label.
      picture_->SetTextAlign(kTaTop | (l.rightAligned ? kTaRight : kTaLeft));
      picture_->TextOut(l.x, geom_.barBottom + l.leader, l.text);
    }
  }
}

// Selects no pen of its own: the ticks and base line use the bar pen left selected by paintBars().
void TimelineImpl::paintRuler() {
  picture_->Select(rulerFont_.get());
  // Bottom and center alignment sets the hour text on top of its tick.
  picture_->SetTextAlign(kTaBottom | kTaCenter);
  for (const RulerMark& m : geom_.rulerMarks()) {
    picture_->MoveTo(m.x, geom_.baseLine);
    picture_->LineTo(m.x, geom_.baseLine - m.tick);
    if (!m.text.empty()) picture_->TextOut(m.x, geom_.baseLine - m.tick, m.text);
    if (m.lineAfter) {
      picture_->MoveTo(m.x, geom_.baseLine);
      // The base line is drawn one slot at a time, so it stops at the midnight mark.
      picture_->LineTo(m.x + geom_.slotWidth, geom_.baseLine);
    }
  }
}
