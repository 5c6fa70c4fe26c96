// The program canvas's data, coordinates, layout, pipeline and paint.
#include <QWidget>
#include <algorithm>
#include <limits>
#include <memory>
#include <new>

#include "editor/ui/devprogqv_impl.h"
#include "editor/ui/progeometry.h"
#include "platform/gdi/gdidc.h"

namespace {

constexpr int kAnalogMonitorUnits = 1500;
constexpr int kDigitalMonitorUnits = 1000;
constexpr ColorRef kBandColour = 0x0000FF;  // RGB(255, 0, 0)

// The analog flag is not used here; newMonitor gets the whole record, source block included.
CanvasMonitor* makeRealMonitor(const MonitorRecord& record, MonitorCanvas* canvas, bool) {
  return newMonitor(record, canvas);
}

// Never null, so MakeMonitor calls it without a test: setCanvasMonitorMaker turns null into the
// default.
CanvasMonitorMaker g_monitorMaker = &makeRealMonitor;

}  // namespace

CanvasMonitorMaker setCanvasMonitorMaker(CanvasMonitorMaker maker) {
  CanvasMonitorMaker old = g_monitorMaker;
  g_monitorMaker = maker != nullptr ? maker : &makeRealMonitor;
  return old;
}

CanvasMonitorMaker canvasMonitorMaker() { return g_monitorMaker; }

DevProgqvImpl::DevProgqvImpl(QWidget* window) : Cctrl(window), MsgBase("DevProgqvImpl", -1) {}

// Monitors go before the drawing set because their items draw with its tools.
DevProgqvImpl::~DevProgqvImpl() {
  bubble_ = CountedPtr<GrInfoBubble>();
  pendingMonitor_ = CountedPtr<CanvasMonitor>();
  monitors_.clear();
  DropDrawingSet();
}

// The result travels as void*, so it is first cast to DevProgqv: with several base classes that
// address can differ from the object's own.
void* DevProgqvImpl::Query(void* host) {
  host_ = static_cast<DevProgqvParent*>(host);
  return static_cast<DevProgqv*>(this);
}

void DevProgqvImpl::RedrawAll() {
  pending_ |= kRedrawMonitors | kRedrawRender;
  ProcessRedraw();
}

// Null selects the empty contents, so contents_ can be used without a test. Nothing is drawn here;
// the flags wait for the next ProcessRedraw. The costly layout is asked for only when zoom or page
// width differs from the values remembered at the last call.
void DevProgqvImpl::SetContents(ProqvContents* contents) {
  if (Window() != nullptr) Window()->setFocus();
  liveState_ = 0;
  contents_ = contents != nullptr ? contents : &empty_;
  hit_ = CanvasHit{};
  scrollX_ = scrollY_ = 0;
  pending_ |= kRedrawMonitors | kRedrawRender;
  const int32_t zoom = contents_->GetZoom(), width = contents_->GetPageWidth();
  if (zoom != rememberedZoom_ || width != rememberedPageWidth_) pending_ |= kRedrawLayout;
  rememberedZoom_ = zoom;
  rememberedPageWidth_ = width;
}

void DevProgqvImpl::SetMagnification(int32_t zoom, int32_t pageWidth) {
  scrollX_ = scrollY_ = 0;
  contents_->SetPageWidth(pageWidth);
  contents_->SetZoom(zoom);
  pending_ |= kRedrawLayout;
}

// With the layout flag set, the next ProcessRedraw builds the tools again. Until then the
// coordinate methods that need them answer 0 or an empty point or rectangle.
void DevProgqvImpl::ReleaseDrawingTools() {
  pending_ |= kRedrawLayout;
  monitors_.clear();
  DropDrawingSet();
}

void DevProgqvImpl::DropDrawingSet() {
  // The block tools and wires belong to the tools: they go first.
  wires_ = CountedPtr<ConnectionGraphics>();
  blk_ = CountedPtr<BlkDrawingTools>();
  pick_ = CountedPtr<DIBSect>();
  tools_ = CountedPtr<SizedDrawingTools>();
}

void DevProgqvImpl::Sized(int width, int height) {
  clientWidth_ = width;
  clientHeight_ = height;
  pending_ |= kRedrawLayout;
  // Told last, so the host finds the new size and the pending layout already recorded.
  if (host_ != nullptr) host_->CanvasResized();
}

BlkDrawingTools* DevProgqvImpl::MakeBlockTools(SizedDrawingTools* tools) { return newBlkDrawingTools(tools); }

DIBSect* DevProgqvImpl::MakePickMap(int width, int height) { return newDIBSect64k(width, height); }

// Builds the new set in local variables and stores it only when every part exists. A set tools_
// therefore means that pick_, blk_ and wires_ are set as well, and the other methods test tools_
// alone. After a failure all four are empty and the scroll limits are 0.
void DevProgqvImpl::Layout() {
  bubble_ = CountedPtr<GrInfoBubble>();
  // The monitors' items draw with the old tools: they go with them (the
  // monitors are made again next).
  monitors_.clear();
  pendingMonitor_ = CountedPtr<CanvasMonitor>();
  // The old set goes before the new one is made: both may be large.
  DropDrawingSet();
  maxScrollX_ = maxScrollY_ = 0;
  layout_ = layoutCanvas(programExtents(contents_), contents_->GetZoom(), clientWidth_, clientHeight_);
  Log(kLogMsg, "layout %dx%d zoom %d -> %dx%d\n", clientWidth_, clientHeight_, contents_->GetZoom(),
      layout_.width, layout_.height);
  if (!layout_.ok) return;
  CountedPtr<SizedDrawingTools> tools(createSizedDrawingToolsScaled(nullptr, layout_.width, layout_.height, layout_.scale));
  // A bitmap that could not be had leaves a context of no size.
  if (!tools || tools->GetMemDC() == nullptr || tools->GetMemDC()->Width() != layout_.width ||
      tools->GetMemDC()->Height() != layout_.height) {
    Log(kLogErr, "no memory for a %dx%d image\n", layout_.width, layout_.height);
    return;
  }
  CountedPtr<DIBSect> pick(MakePickMap(tools->GetWidth(), tools->GetHeight()));
  // The pick map must cover the whole image, since PickKeyAt reads it at image coordinates.
  if (!pick || pick->GetDC() == nullptr || pick->Width() < tools->GetWidth() || pick->Height() < tools->GetHeight()) {
    Log(kLogErr, "no memory for a %dx%d pick map\n", layout_.width, layout_.height);
    return;
  }
  CountedPtr<BlkDrawingTools> blk(MakeBlockTools(tools.get()));
  CountedPtr<ConnectionGraphics> wires(newConnectionGraphics(tools.get()));
  if (!blk || !wires) return;
  tools_ = tools;
  pick_ = pick;
  blk_ = blk;
  wires_ = wires;
  // Render draws it again; the coordinates need it before the first render.
  drawingRect_ = GdiRect{blk_->BlockWidth(kIoGlyph), 0, layout_.width - blk_->BlockWidth(kIoGlyph), layout_.height};
  analogMonitorSize_ = tools_->ToPixelsX(kAnalogMonitorUnits);
  digitalMonitorSize_ = tools_->ToPixelsX(kDigitalMonitorUnits);
  // Needs tools_ in place, as VisibleWidth counts the image as 0 wide without it. An image of 1000
  // pixels in a 600 pixel window gives 400 at scroll 0; a present scroll above that becomes the
  // limit itself.
  maxScrollX_ = std::max(0, tools_->GetWidth() - VisibleWidth());
  maxScrollY_ = std::max(0, tools_->GetHeight() - VisibleHeight());
}

// Monitors exist only in run mode and with drawing tools; otherwise the list is left empty.
void DevProgqvImpl::RebuildMonitors() {
  monitors_.clear();
  if (mode_ != kModeRun || !tools_) return;
  for (const MonitorRecord& r : contents_->GetMonitors()) MakeMonitor(r);
}

// A record without a source block, or one the maker fails on, is skipped, so an index into
// monitors_ need not match the position in the contents' list.
void DevProgqvImpl::MakeMonitor(const MonitorRecord& record) {
  if (record.connection.source.block == nullptr) return;
  CountedPtr<CanvasMonitor> m(g_monitorMaker(record, this, record.connection.source.block->IsAnalog()));
  if (m) monitors_.push_back(m);
}

bool DevProgqvImpl::FeedMonitor(CanvasMonitor* monitor) {
  return monitor != nullptr && monitor->SetValue(contents_->GetValue(monitor->SourceBlockIndex()));
}

// Runs the stages from the most costly down, each one setting the flags of those that must follow:
// a layout leads to new monitors, a render and a repaint, while a repaint alone only updates the
// window. The flags are assigned, not added, so a request made during a stage is overwritten when
// that stage ends.
void DevProgqvImpl::ProcessRedraw() {
  if (pending_ & kRedrawLayout) {
    Layout();
    pending_ = kRedrawMonitors | kRedrawRender;
  }
  if (pending_ & kRedrawMonitors) {
    RebuildMonitors();
    pending_ = kRedrawRender;
  }
  if (pending_ & kRedrawRender) {
    Render();
    pending_ = kRedrawRepaint;
  }
  if (pending_ & kRedrawRepaint) {
    if (Window() != nullptr) Window()->update();
    pending_ = 0;
  }
}

void DevProgqvImpl::RedrawMonitors() {
  // A monitor calls this from inside its item's own operation: a new layout
  // or new monitors now would destroy that item (and the monitor) under the
  // call. They wait for the redraw at the end of the event.
  const int32_t deferred = pending_ & (kRedrawLayout | kRedrawMonitors);
  pending_ = (pending_ & ~deferred) | kRedrawRender;
  ProcessRedraw();
  // ProcessRedraw has ended with no flags set, so the held-back ones are added again here.
  pending_ |= deferred;
}

// Only marks the list for rebuilding; the monitor stays alive until the next ProcessRedraw.
void DevProgqvImpl::MonitorClosed() {
  hit_ = CanvasHit{};
  pending_ |= kRedrawMonitors;
}

bool DevProgqvImpl::SetBlockValue(int32_t blockIndex, float value) {
  contents_->SetValue(blockIndex, value);
  return true;
}

// The part of the image right of the scroll position, at most the window's width: 1000 pixels
// scrolled by 700 leave 300 in a 600 pixel window. It can be negative, for instance without tools
// while scrolled, which is why Paint raises it to 0.
int32_t DevProgqvImpl::VisibleWidth() const {
  const int32_t w = tools_ ? layout_.width : 0;
  return std::min(w - scrollX_, clientWidth_);
}

int32_t DevProgqvImpl::VisibleHeight() const {
  const int32_t h = tools_ ? layout_.height : 0;
  return std::min(h - scrollY_, clientHeight_);
}

// Stores the values unchecked and asks for no redraw; callers clamp to the scroll limits and add
// the repaint themselves.
void DevProgqvImpl::SetScroll(int32_t x, int32_t y) {
  scrollX_ = x;
  scrollY_ = y;
}

// Puts the corners in order, so a band pulled up or left still has left <= right and top <=
// bottom.
void DevProgqvImpl::SetSelectionRect(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  selection_ = GdiRect{std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2)};
}

GdiRect DevProgqvImpl::SelectionRectInImage() const {
  return GdiRect{selection_.left + scrollX_, selection_.top + scrollY_, selection_.right + scrollX_,
                 selection_.bottom + scrollY_};
}

void DevProgqvImpl::ToImage(int32_t& x, int32_t& y) const {
  x += scrollX_;
  y += scrollY_;
}

int32_t DevProgqvImpl::InputColumnX() {
  if (!tools_) return 0;
  return inputColumnX(tools_.get(), blk_.get(), drawingRect_.left);
}

int32_t DevProgqvImpl::OutputColumnX() { return drawingRect_.right; }

int32_t DevProgqvImpl::RowY(int32_t row) { return tools_ ? rowY(tools_.get(), blk_.get(), row) : 0; }

int32_t DevProgqvImpl::RowFromY(int32_t y) { return tools_ ? rowFromY(tools_.get(), blk_.get(), y) : 0; }

GdiPoint DevProgqvImpl::BlockPosition(ProqvBlock* block) {
  if (!tools_ || block == nullptr) return GdiPoint{};
  return blockPosition(tools_.get(), blk_.get(), block, InputColumnX(), OutputColumnX());
}

GdiRect DevProgqvImpl::BlockRect(int32_t index) {
  if (!tools_ || index < 0 || index >= contents_->GetBlockCount()) return GdiRect{};
  CountedPtr<ProqvBlock> b = contents_->GetBlock(index);
  // Logic blocks by their stored place, I/O blocks by their row.
  const GdiPoint p = b->Kind() == kProqvLogic ? GdiPoint{tools_->ToPixelsX(b->GetX()), tools_->ToPixelsY(b->GetY())}
                                              : BlockPosition(b.get());
  const int32_t side = blk_->BlockWidth(b->TypeId());
  // Both sides use the glyph's width, making a square. The sums are made in 64 bits and clamped,
  // so a block placed far out cannot overflow.
  return GdiRect{p.x, p.y, clamp32(static_cast<int64_t>(p.x) + side), clamp32(static_cast<int64_t>(p.y) + side)};
}

// Takes window pixels. RenderPick comes first so that the map is there to read. The scroll is
// added in 64 bits, and a point off the map answers 0.
int32_t DevProgqvImpl::PickKeyAt(int32_t x, int32_t y) {
  RenderPick();
  if (!pick_) return 0;
  const int64_t ix = static_cast<int64_t>(x) + scrollX_, iy = static_cast<int64_t>(y) + scrollY_;
  if (ix < 0 || iy < 0 || ix >= pick_->Width() || iy >= pick_->Height()) return 0;
  return static_cast<int32_t>(pick_->GetPixel(static_cast<int>(ix), static_cast<int>(iy)) & 0x7FFF);
}

void DevProgqvImpl::Paint(QPainter& painter) {
  if (!tools_) return;
  std::unique_ptr<GdiDC> dc(GdiDC::onPainter(&painter, clientWidth_, clientHeight_));
  const int32_t vw = std::max(VisibleWidth(), 0), vh = std::max(VisibleHeight(), 0);
  // A failed copy is left for the next paint.
  if (vw > 0 && vh > 0) gdiBitBlt(dc.get(), 0, 0, vw, vh, tools_->GetMemDC(), scrollX_, scrollY_, kRopSrcCopy);
  GdiBrush face(false, gdiButtonFaceColor());
  // A 500 x 400 image in an 800 x 600 window leaves a strip from x 500 and one from y 400; both
  // cover the corner, in the same colour.
  if (vw < clientWidth_) dc->FillRect(GdiRect{vw, 0, clientWidth_, clientHeight_}, &face);
  if (vh < clientHeight_) dc->FillRect(GdiRect{0, vh, clientWidth_, clientHeight_}, &face);
  dc.reset();
  // The band is kept in window pixels, so it is drawn over the copied image without the scroll
  // offset and moving it needs no new render.
  if (selectionVisible_) {
    QPen band(QColor(refRed(kBandColour), refGreen(kBandColour), refBlue(kBandColour)), 1, Qt::CustomDashLine);
    band.setDashPattern({18.0, 6.0});
    painter.save();
    painter.setPen(band);
    painter.setBrush(Qt::NoBrush);
    // Half a pixel puts the thin line on pixel centres. The outline also covers its end pixel,
    // hence the 1 taken off: from 10 to 30 it is drawn 19 wide and ends on pixel 29.
    painter.translate(0.5, 0.5);
    painter.drawRect(selection_.left, selection_.top, selection_.right - selection_.left - 1,
                     selection_.bottom - selection_.top - 1);
    painter.restore();
  }
}
