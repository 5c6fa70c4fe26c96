// The program canvas's render: frame, connections, the two I/O columns
// with their caps, logic blocks, the highlighted net, monitors and the
// bubble into the image, and every pickable element into the pick map.
#include <memory>

#include "Graphics/drawtools.h"
#include "editor/ui/devprogqv_impl.h"
#include "editor/ui/progeometry.h"
#include "platform/gdi/gdidc.h"

namespace {

constexpr int kInputCap = 46;
constexpr int kOutputCap = 47;

bool sameEnd(const ConnectionEnd& a, const ConnectionEnd& b) {
  return a.block == b.block && a.side == b.side && a.fraction == b.fraction;
}

bool sameConnection(const Connection& a, const Connection& b) {
  return sameEnd(a.source, b.source) && sameEnd(a.target, b.target);
}

}  // namespace

int32_t DevProgqvImpl::DeviceType() { return host_ != nullptr ? host_->GetDeviceType() : 0; }

ColorRef DevProgqvImpl::KeyColor(int32_t key) const { return pick_->ToColorRef(static_cast<uint32_t>(key)); }

void DevProgqvImpl::ConnectionEnds(const Connection& c, WireEnd& a, WireEnd& b) {
  a = b = WireEnd{};
  if (!tools_ || c.source.block == nullptr) return;
  connectionEnds(tools_.get(), blk_.get(), c, InputColumnX(), OutputColumnX(), a, b);
}

void DevProgqvImpl::PickFill(GdiDC* pick, GdiPoint p, int32_t type, int32_t key) {
  GdiBrush brush(false, KeyColor(key));
  blk_->FillBlockArea(pick, p.x, p.y, type, &brush);
}

const Connection* DevProgqvImpl::HoveredConnection() {
  if (hit_.kind == kPickConnection && hit_.index >= 0 && hit_.index < contents_->GetConnectionCount()) {
    return contents_->GetConnection(hit_.index);
  }
  if (hit_.kind == kPickMonitor && hit_.index >= 0 && hit_.index < static_cast<int32_t>(monitors_.size())) {
    return &monitors_[static_cast<size_t>(hit_.index)]->Record().connection;
  }
  return nullptr;
}

std::set<int32_t> DevProgqvImpl::HighlightedNet() {
  const Connection* c = HoveredConnection();
  if (c == nullptr || c->source.block == nullptr) return {};
  return contents_->ConnectionsFrom(c->source.block);
}

int32_t DevProgqvImpl::BlockState(int32_t index, ProqvBlock* block) const {
  int32_t state = 0;
  if (hit_.kind == kPickBlock && hit_.index == index && hit_.part != 0) state = hit_.part;
  // The manual marker wins over a hovered quadrant.
  if (mode_ == kModeRun && block->IsManual()) state = 4;
  return state;
}

void DevProgqvImpl::DrawConnectionAt(GdiDC* mem, GdiDC* pick, int32_t index, bool highlighted) {
  const Connection* c = contents_->GetConnection(index);
  if (c == nullptr || c->source.block == nullptr) return;
  WireEnd a, b;
  ConnectionEnds(*c, a, b);
  if (mem != nullptr) {
    const bool manual = mode_ == kModeRun && c->target.block != nullptr && c->target.block->IsManual();
    wires_->DrawConnection(mem, c->source.block->IsAnalog(), a, b, highlighted, true, manual);
  }
  // A key past 15 bits would read as another element: such wires are not picked.
  if (pick != nullptr && index < kPickIndexLimit)
    wires_->DrawWire(pick, a, b, KeyColor(canvasPickKey(index, kPickConnection)));
}

void DevProgqvImpl::DrawColumn(GdiDC* mem, GdiDC* pick, int32_t kindMask, int32_t x, int32_t capGlyph) {
  const std::vector<int32_t> list = contents_->ListBlocks(kindMask, 0);
  IoRowMarks rows;
  for (int32_t k : list) rows.Mark(contents_->GetBlock(k)->GetY());
  const int32_t deviceType = DeviceType();
  for (int32_t k : list) {
    CountedPtr<ProqvBlock> b = contents_->GetBlock(k);
    const GdiPoint p = BlockPosition(b.get());
    if (mem != nullptr) {
      if (rows.NeedsCap(b->GetY())) {
        blk_->DrawBlock(mem, x, p.y - blk_->BlockHeight(capGlyph), capGlyph, "", 0, false, 0);
      }
      blk_->DrawBlock(mem, x, p.y, b->TypeId(), b->GetName(), canvasChannel(b->GetChannel(), deviceType),
                      b->IsSelected(), BlockState(k, b.get()));
    }
    if (pick != nullptr && k < kPickIndexLimit)
      PickFill(pick, GdiPoint{x, p.y}, b->TypeId(), canvasPickKey(k, kPickBlock));
  }
}

void DevProgqvImpl::DrawLogicBlock(GdiDC* mem, GdiDC* pick, int32_t index) {
  CountedPtr<ProqvBlock> b = contents_->GetBlock(index);
  const GdiPoint p = BlockPosition(b.get());
  if (mem != nullptr) {
    blk_->DrawBlock(mem, p.x, p.y, b->TypeId(), b->GetName(), b->GetChannel(), b->IsSelected(),
                    BlockState(index, b.get()));
  }
  if (pick != nullptr && index < kPickIndexLimit) PickFill(pick, p, b->TypeId(), canvasPickKey(index, kPickBlock));
}

void DevProgqvImpl::DrawMonitors(GdiDC* mem, GdiDC* pick) {
  const Connection* hovered = HoveredConnection();
  auto lit = [&](CanvasMonitor* m) { return hovered != nullptr && sameConnection(m->Record().connection, *hovered); };
  for (size_t i = 0; i < monitors_.size(); ++i) {
    CanvasMonitor* m = monitors_[i].get();
    if (mem != nullptr) m->Draw(mem, lit(m));
    if (pick == nullptr || i >= static_cast<size_t>(kPickIndexLimit)) continue;
    GdiBrush brush(false, KeyColor(canvasPickKey(static_cast<int32_t>(i), kPickMonitor)));
    m->FillArea(pick, &brush);
  }
  if (mem != nullptr && pendingMonitor_) pendingMonitor_->Draw(mem, lit(pendingMonitor_.get()));
}

void DevProgqvImpl::DrawBubble() {
  if (!bubble_ || hit_.index < 0 || hit_.index >= contents_->GetBlockCount()) return;
  CountedPtr<ProqvBlock> b = contents_->GetBlock(hit_.index);
  GdiPoint p = BlockPosition(b.get());
  if (hit_.part == 1) p.x += blk_->BlockWidth(b->TypeId()) / 2;
  bubble_->Draw(tools_->GetMemDC(), p.x, p.y);
}

// The image only: the pick map follows when a hit test next reads it
// (RenderPick), so frames that no pointer asks about paint each wire once.
void DevProgqvImpl::Render() {
  if (!tools_) return;
  GdiDC* mem = tools_->GetMemDC();
  tools_->ClearBackground();
  const int32_t inset = blk_->BlockWidth(kIoGlyph);
  drawingRect_ = GdiRect{inset, 0, layout_.width - inset, layout_.height};
  drawBevelIn(mem, drawingRect_, tools_->GetThinLineWidth());
  DrawScene(mem, nullptr);
  DrawBubble();
  pickStale_ = true;
}

// Every pickable element under its key, in the image's order.
void DevProgqvImpl::RenderPick() {
  if (!pickStale_ || !tools_ || !pick_) return;
  pickStale_ = false;
  pick_->Fill(0);
  std::unique_ptr<GdiDC> pick(GdiDC::onDevice(pick_->GetDC()));
  // A new context has nothing selected; drawers put back what they found,
  // so give them the stock pen and brush a context starts with.
  pick->Select(gdiStockObject(GdiStock::BlackPen));
  pick->Select(gdiStockObject(GdiStock::WhiteBrush));
  DrawScene(nullptr, pick.get());
}

// Connections, the two I/O columns, logic blocks, the highlighted net on
// top and the monitors: into the image (mem) or the pick map (pick).
void DevProgqvImpl::DrawScene(GdiDC* mem, GdiDC* pick) {
  const std::set<int32_t> net = HighlightedNet();
  const int32_t count = contents_->GetConnectionCount();
  for (int32_t i = 0; i < count; ++i) {
    if (net.count(i) == 0) DrawConnectionAt(mem, pick, i, false);
  }
  DrawColumn(mem, pick, kProqvInput, InputColumnX(), kInputCap);
  DrawColumn(mem, pick, kProqvOutput, OutputColumnX(), kOutputCap);
  for (int32_t k : contents_->ListBlocks(kProqvLogic, 0)) DrawLogicBlock(mem, pick, k);
  for (int32_t i : net) {
    if (i >= 0 && i < count) DrawConnectionAt(mem, pick, i, true);
  }
  if (mode_ == kModeRun) DrawMonitors(mem, pick);
}
