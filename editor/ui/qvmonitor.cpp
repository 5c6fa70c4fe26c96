/*
 * Places a live display item above a point on a wire, draws it with its leader and passes input
 * through to it. The position is worked out afresh from the record and the canvas for each draw or
 * pointer call, so a monitor follows its wire without being told. The item answers through Notify,
 * often while one of its own input methods is still running; replaced items are therefore parked
 * in retired_ rather than freed at once.
 */
#include "editor/ui/qvmonitor.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "Graphics/grpointitems.h"
#include "Graphics/sizedtools.h"
#include "editor/ui/connectiongraphics.h"

namespace {

// Stored fractions come from the project file: keep the distance in range.
int32_t alongRun(int32_t run, double fraction) {
  const double d = static_cast<double>(run) * fraction;
  return (d > -1e9 && d < 1e9) ? static_cast<int32_t>(d) : 0;
}

int32_t clampPixel(int64_t v) {
  return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

}  // namespace

// Counts the input calls in progress; the last to return drops a replaced
// item.
class QVMonitor::ForwardScope {
 public:
  explicit ForwardScope(QVMonitor& m) : m_(m) { ++m_.forwarding_; }
  ~ForwardScope() {
    // Only the outermost call clears the list. If input is forwarded again from within an input
    // call, the count goes 1, 2, 1, and the items stay until it reaches 0.
    if (--m_.forwarding_ == 0) m_.retired_.clear();
  }
  ForwardScope(const ForwardScope&) = delete;
  ForwardScope& operator=(const ForwardScope&) = delete;

 private:
  QVMonitor& m_;
};

QVMonitor::QVMonitor(const MonitorRecord& record, MonitorCanvas* canvas, int32_t leader)
    : canvas_(canvas), record_(record), source_(record.connection.source.block), leader_(leader) {
  // The formatter has to exist before the derived constructors run, since they hand it to the item
  // they create. Without a source block it stays null.
  if (source_ != nullptr) formatter_ = source_->CreateItemFmt();
}

QVMonitor::~QVMonitor() {
  // Shown and retired items were given the formatter's pointer, so both are let go while
  // formatter_ is still alive.
  item_.reset();
  retired_.clear();
}

void QVMonitor::ReplaceItem(GrPointItem* item) {
  // Also without input in progress: the caller may be inside the item all
  // the same; the next input call that returns drops it.
  if (item_.isSet()) retired_.push_back(item_);
  item_.reset(item);
}

void QVMonitor::WirePoint(int32_t& x, int32_t& y) {
  WireEnd a, b;
  canvas_->ConnectionEnds(record_.connection, a, b);
  // The offset is a share of the run's length, measured back from the target for kPlaceLastRun and
  // forward from the source otherwise. With a run of 80 and a fraction of 0.25, d is 20: a source
  // end at 100 gives x 120, a target end at 300 gives 280.
  const int32_t d = alongRun(canvas_->Wires()->RouteOffset(a, b, record_.kind), record_.fraction);
  if (record_.kind == kPlaceLastRun) {
    x = clampPixel(int64_t{b.x} - d);
    y = b.y;
  } else {
    x = clampPixel(int64_t{a.x} + d);
    y = a.y;
  }
}

void QVMonitor::ItemOrigin(int32_t& x, int32_t& y) {
  WirePoint(x, y);
  const int32_t w = item_.isSet() ? item_->GetWidth() : 0;
  const int32_t h = item_.isSet() ? item_->GetHeight() : 0;
  // For a wire point at (200, 150), an item of 60 by 40 and a leader of 25, the corner is (170,
  // 85) and the item's bottom 125. Without an item the result is the leader's upper end.
  x = clampPixel(int64_t{x} - w / 2);
  y = clampPixel(int64_t{y} - (int64_t{h} + leader_));
}

void QVMonitor::Draw(GdiDC* dc, bool highlighted) {
  int32_t wx = 0, wy = 0;
  WirePoint(wx, wy);
  const bool analog = source_ != nullptr && source_->IsAnalog();
  // The leader is drawn as a short wire in the source's analog or digital style, and appears even
  // when there is no item.
  canvas_->Wires()->DrawConnection(dc, analog, WireEnd{kSideTop, wx, wy},
                                   WireEnd{kSideBottom, wx, clampPixel(int64_t{wy} - leader_)}, highlighted, false,
                                   false);
  if (!item_.isSet()) return;
  int32_t x = 0, y = 0;
  ItemOrigin(x, y);
  item_->Draw(dc, x, y, highlighted, false);
}

void QVMonitor::FillArea(GdiDC* dc, GdiBrush* brush) {
  if (!item_.isSet()) return;
  int32_t x = 0, y = 0;
  // The same origin as in Draw, so that the pick area matches what is shown.
  ItemOrigin(x, y);
  item_->Erase(dc, x, y, brush);
}

bool QVMonitor::MouseDown(int32_t x, int32_t y, unsigned keyFlags) {
  if (!item_.isSet()) return false;
  ForwardScope scope(*this);
  int32_t ox = 0, oy = 0;
  ItemOrigin(ox, oy);
  // The item expects points relative to its own corner: image point (210, 100) with the origin at
  // (170, 85) arrives as (40, 15).
  return item_->OnMouseDown(x - ox, y - oy, keyFlags);
}

void QVMonitor::MouseMove(int32_t x, int32_t y) {
  if (!item_.isSet()) return;
  ForwardScope scope(*this);
  int32_t ox = 0, oy = 0;
  ItemOrigin(ox, oy);
  item_->OnMouseMove(x - ox, y - oy);
}

void QVMonitor::MouseUp(int32_t x, int32_t y) {
  if (!item_.isSet()) return;
  ForwardScope scope(*this);
  int32_t ox = 0, oy = 0;
  ItemOrigin(ox, oy);
  item_->OnMouseUp(x - ox, y - oy);
}

bool QVMonitor::Char(char c) {
  if (!item_.isSet()) return false;
  // Keys need the scope too, because an item that reports while handling one may get itself
  // replaced.
  ForwardScope scope(*this);
  return item_->OnChar(c);
}

bool QVMonitor::Key(int key) {
  if (!item_.isSet()) return false;
  ForwardScope scope(*this);
  return item_->OnKey(key);
}

bool QVMonitor::SetValue(float value) { return item_.isSet() && item_->SetValue(value); }

// Only the record changes; source_, formatter_ and leader_ keep their values from construction, so
// the new record must name the same source block.
void QVMonitor::SetRecord(const MonitorRecord& record) { record_ = record; }

int32_t QVMonitor::SourceBlockIndex() { return source_ != nullptr ? source_->BlockIndex() : -1; }

void QVMonitor::CommitValue() {
  if (!item_.isSet() || source_ == nullptr) return;
  canvas_->SetBlockValue(source_->BlockIndex(), item_->GetValue());
}

bool QVMonitor::Notify(int, int event) {
  switch (event) {
    case kGrEvLook:
    case kGrEvChanging:
      canvas_->RedrawMonitors();
      return true;
    case kGrEvCommit:
      // The typed flag is cleared and the value written before the redraw, so that the redraw
      // already sees both.
      canvas_->ClearMonitorTyped();
      CommitValue();
      canvas_->RedrawMonitors();
      return true;
    case kGrEvClose:
      canvas_->MonitorClosed();
      canvas_->Contents()->RemoveMonitor(record_);
      return true;
    default:
      return false;
  }
}

AnalogMonitor::AnalogMonitor(const MonitorRecord& record, MonitorCanvas* canvas)
    : QVMonitor(record, canvas, canvas->AnalogMonitorSize()) {
  SizedDrawingTools* tools = canvas->Tools();
  ReplaceItem(record.small == 1 ? createGrItemQVBarGraphSmall(tools, Formatter(), 0, this)
                                : createGrItemQVBarGraph(tools, Formatter(), 0, this));
}

bool AnalogMonitor::Notify(int itemId, int event) {
  if (event != kGrEvShowSmall && event != kGrEvShowFull) return QVMonitor::Notify(itemId, event);
  const bool small = event == kGrEvShowSmall;
  // The choice is stored with the contents before the swap, so that a monitor remade from its
  // record comes back in the same form.
  RecordRef().small = small ? 1 : 0;
  Canvas()->Contents()->UpdateMonitor(Record());
  SizedDrawingTools* tools = Canvas()->Tools();
  // This runs inside a call from the old item, which ReplaceItem keeps alive until the input call
  // has returned.
  ReplaceItem(small ? createGrItemQVBarGraphSmall(tools, Formatter(), 0, this)
                    : createGrItemQVBarGraph(tools, Formatter(), 0, this));
  Canvas()->RedrawMonitors();
  return true;
}

DigitalMonitor::DigitalMonitor(const MonitorRecord& record, MonitorCanvas* canvas)
    : QVMonitor(record, canvas, canvas->DigitalMonitorSize()) {
  ReplaceItem(createGrItemLedSmall(canvas->Tools(), "", Formatter(), 0, this));
}

// A record without a source block gets the digital form. The caller owns the returned monitor.
QVMonitor* newMonitor(const MonitorRecord& record, MonitorCanvas* canvas) {
  ProqvBlock* source = record.connection.source.block;
  if (source != nullptr && source->IsAnalog()) return new AnalogMonitor(record, canvas);
  return new DigitalMonitor(record, canvas);
}
