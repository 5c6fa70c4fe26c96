// The program canvas's pointer and keyboard: what lies under the pointer,
// presses that start drags, clicks on a block's quadrants, the double click
// that opens a block's editor, the pending monitor that follows a wire,
// the editing keys and input typed to a monitor.
#include <QGuiApplication>
#include <QWidget>
#include <cctype>
#include <cstdlib>

#include "editor/ui/canvasdrags.h"
#include "editor/ui/devprogqv_impl.h"

namespace {

constexpr int kVkDelete = 46;
constexpr int kVkC = 'C', kVkV = 'V', kVkX = 'X';
constexpr int32_t kPartRegister = 1, kPartDescription = 2, kPartAutoManual = 3;
constexpr int32_t kBubbleNextTick = 25;
constexpr int32_t kAllKinds = kProqvLogic | kProqvInput | kProqvOutput;

bool blank(const char* text) {
  if (text == nullptr) return true;
  for (; *text != '\0'; ++text) {
    // The cast matters: isspace is undefined for a negative char, which a character past 127 can
    // be.
    if (!std::isspace(static_cast<unsigned char>(*text))) return false;
  }
  return true;
}

}  // namespace

// Gives an empty pointer for an index outside the list. hit_ is remembered between events and the
// list can change meanwhile, so callers test the result before using it.
CountedPtr<CanvasMonitor> DevProgqvImpl::MonitorAt(int32_t index) {
  if (index < 0 || static_cast<size_t>(index) >= monitors_.size()) return CountedPtr<CanvasMonitor>();
  return monitors_[static_cast<size_t>(index)];
}

// The pick key holds the kind in its low three bits and the index above them: key 41 is kind 1,
// index 5. Key 0, outside the map or on bare canvas, falls to the default case and gives the empty
// hit.
CanvasHit DevProgqvImpl::HitTest(int32_t x, int32_t y) {
  const int32_t key = PickKeyAt(x, y);
  CanvasHit hit{key % 8, key / 8, 0};
  // A pick map older than the contents may name what is no longer there.
  bool valid = false;
  switch (hit.kind) {
    case kPickBlock: valid = hit.index < contents_->GetBlockCount(); break;
    case kPickConnection: valid = hit.index < contents_->GetConnectionCount(); break;
    case kPickMonitor: valid = static_cast<size_t>(hit.index) < monitors_.size(); break;
    default: break;
  }
  if (!valid) return CanvasHit{};
  if (hit.kind != kPickBlock) return hit;
  CountedPtr<ProqvBlock> b = contents_->GetBlock(hit.index);
  const GdiPoint p = BlockPosition(b.get());
  const int32_t half = blk_->BlockWidth(b->TypeId()) / 2;
  const int32_t dx = x + scrollX_ - p.x, dy = y + scrollY_ - p.y;
  // Half the block's width splits both axes, and the comparisons are strict, so the middle pixel
  // belongs to no quadrant: with a width of 41, half is 20 and dx 20 is neither left nor right.
  const bool upper = dy < half, lower = dy > half, right = dx > half, left = dx < half;
  // A quadrant counts only when the block has something to offer there; otherwise, and in the
  // lower left, part stays 0 and the hit is the block as a whole.
  if (upper && right && b->RegisterNumber() > 0) {
    hit.part = kPartRegister;
  } else if (upper && left && !blank(b->GetDescription())) {
    hit.part = kPartDescription;
  } else if (mode_ == kModeRun && lower && right && b->AllowsManualOverride()) {
    hit.part = kPartAutoManual;
  }
  return hit;
}

// The comparison includes the part, so moving between two quadrants of one block also drops the
// bubble and restarts the hover count. An unchanged hit leaves both alone.
void DevProgqvImpl::UpdateHover(int32_t x, int32_t y) {
  const CanvasHit hit = HitTest(x, y);
  if (hit == hit_) return;
  // This has to run before hit_ is replaced, because the old index finds the monitor.
  if (hit_.kind == kPickMonitor && monitorTyped_) {
    // The pointer left the monitor being typed to: that ends its input.
    if (CountedPtr<CanvasMonitor> m = MonitorAt(hit_.index)) m->Char('\0');
    monitorTyped_ = false;
  }
  bubble_ = CountedPtr<GrInfoBubble>();
  hoverTicks_ = 0;
  hit_ = hit;
  pending_ |= kRedrawRender;
}

// Expects hit_ to be a block. BringToFront changes the drawing order, so its result replaces
// hit_.index; an index saved before this call may name another block afterwards.
void DevProgqvImpl::SelectHoveredToFront() {
  contents_->Select(hit_.index);
  hit_.index = contents_->BringToFront(hit_.index);
  pending_ |= kRedrawRender;
}

// Brings hit_ up to date for the press point, then decides by mode, by Shift and last by the
// element hit. An empty result means the press is finished and LeftPress does not capture the
// mouse.
CountedPtr<DragProcessor> DevProgqvImpl::BeginDrag(int32_t x, int32_t y, int32_t keyFlags) {
  if (Window() != nullptr) Window()->setFocus();
  UpdateHover(x, y);
  if (mode_ == kModePageScroll) return CountedPtr<DragProcessor>(new MoveOriginDragProcessor(this, x, y));
  if (mode_ == kModeInsert) {
    // The conversion to page units needs the drawing set, which is null between a release and the
    // next layout.
    if (!tools_) return CountedPtr<DragProcessor>();
    pending_ |= kRedrawMonitors | kRedrawRender;
    contents_->DeselectAll();
    // The new block's top-left corner goes under the pointer.
    const int32_t index = contents_->AddBlock(insertType_, tools_->ToUnitsX(scrollX_) + tools_->ToUnitsX(x),
                                              tools_->ToUnitsY(scrollY_) + tools_->ToUnitsY(y));
    // Set by hand, since the pick map was drawn before this block existed and a hit test could not
    // find it.
    hit_ = index >= 0 ? CanvasHit{kPickBlock, index, 0} : CanvasHit{};
    LoadStdCursor(Qt::ArrowCursor);
    if (host_ != nullptr) host_->UpdateToolbar();
    // A type the model does not make adds nothing to drag.
    if (index < 0) return CountedPtr<DragProcessor>();
    SelectHoveredToFront();
    return CountedPtr<DragProcessor>(new BlockMoverDragProcessor(this, x, y));
  }
  if (keyFlags & kMkShift) return CountedPtr<DragProcessor>(new MoveOriginDragProcessor(this, x, y));
  switch (hit_.kind) {
    case kPickBlock: {
      const bool control = (keyFlags & kMkControl) != 0;
      const bool selected = contents_->GetBlock(hit_.index)->IsSelected();
      // A plain press on an unselected block replaces the selection, while one on a selected block
      // keeps it. With Control, an unselected block joins the selection and a selected one leaves
      // it without starting a drag.
      if (!selected && !control) contents_->DeselectAll();
      if (selected && control) {
        contents_->Deselect(hit_.index);
        pending_ |= kRedrawRender;
        return CountedPtr<DragProcessor>();
      }
      SelectHoveredToFront();
      return CountedPtr<DragProcessor>(new BlockMoverDragProcessor(this, x, y));
    }
    case kPickConnection:
      CommitPendingMonitor();
      return CountedPtr<DragProcessor>();
    case kPickMonitor:
      return CountedPtr<DragProcessor>(new MonitorDragProcessor(this, x, y, keyFlags, hit_.index));
    default:
      return CountedPtr<DragProcessor>(new SelectionDragProcessor(this, x, y, keyFlags));
  }
}

// The position is read after the block has moved to the front, through the updated index, and
// passed on in window pixels: image x 500 with a scroll of 120 gives 380.
void DevProgqvImpl::OpenHoveredBlock(int32_t x, int32_t y) {
  UpdateHover(x, y);
  if (hit_.kind != kPickBlock) return;
  SelectHoveredToFront();
  const GdiPoint p = BlockPosition(contents_->GetBlock(hit_.index).get());
  if (host_ != nullptr) host_->OpenBlockEditor(p.x - scrollX_, p.y - scrollY_, hit_.index);
}

// The pending monitor is taken down on every call and put back only if the pointer is on a free
// place on a wire, so each early return leaves none. A held monitor is reused with a new record.
void DevProgqvImpl::TrackPendingMonitor(int32_t x, int32_t y) {
  UpdateHover(x, y);
  CountedPtr<CanvasMonitor> held = pendingMonitor_;
  if (held) {
    pendingMonitor_ = CountedPtr<CanvasMonitor>();
    pending_ |= kRedrawRender;
  }
  if (hit_.kind != kPickConnection || !wires_) return;
  const Connection* c = contents_->GetConnection(hit_.index);
  if (c == nullptr || c->source.block == nullptr) return;
  int32_t ix = x, iy = y;
  ToImage(ix, iy);
  WireEnd a, b;
  ConnectionEnds(*c, a, b);
  // A connection without a target block has the stub as its only place; otherwise the wire hit
  // test names the run, 0 meaning none.
  const int32_t run = c->target.block == nullptr ? static_cast<int32_t>(kPlaceStub) : wires_->HitTest(a, b, ix, iy);
  if (run == 0) return;
  MonitorRecord placement;
  placement.connection = *c;
  placement.kind = static_cast<uint32_t>(run);
  // One monitor per place: placement carries only the connection and the run at this point, the
  // fraction being worked out below.
  for (const CountedPtr<CanvasMonitor>& m : monitors_) {
    if (sameMonitor(m->Record(), placement)) return;
  }
  // A run of no length has one place only.
  const int32_t d = wires_->RouteOffset(a, b, placement.kind);
  const bool fromSource = placement.kind == kPlaceStub || placement.kind == kPlaceFirstRun;
  // The stub and the first run are measured from the source end, other runs back from the target
  // end. With a.x 100, ix 130 and an offset of 60 the fraction is 0.5.
  const int32_t along = fromSource ? ix - a.x : b.x - ix;
  placement.fraction = d != 0 ? static_cast<double>(along) / d : 0.0;
  if (held) {
    held->SetRecord(placement);
    pendingMonitor_ = held;
  } else {
    pendingMonitor_ = CountedPtr<CanvasMonitor>(canvasMonitorMaker()(placement, this, c->source.block->IsAnalog()));
  }
  pending_ |= kRedrawRender;
}

void DevProgqvImpl::CommitPendingMonitor() {
  if (!pendingMonitor_) return;
  // Copied before the pending monitor is let go, as the record is still needed for the contents
  // and for the canvas's own monitor.
  const MonitorRecord placement = pendingMonitor_->Record();
  pendingMonitor_ = CountedPtr<CanvasMonitor>();
  contents_->AddMonitor(placement);
  MakeMonitor(placement);
  pending_ |= kRedrawRender;
}

// hit_.index is a place in the drawing order, while the auto/manual flag is kept under the block's
// own BlockIndex. A stored 0 becomes 1 and marks the block manual; the next click reverses both.
void DevProgqvImpl::ToggleAutoManual() {
  if (hit_.kind != kPickBlock || hit_.index < 0 || hit_.index >= contents_->GetBlockCount()) return;
  CountedPtr<ProqvBlock> b = contents_->GetBlock(hit_.index);
  const int32_t i = b->BlockIndex();
  const bool manual = contents_->GetAutoManual(i) == 0;
  b->SetManual(manual);
  contents_->SetAutoManual(i, manual ? 1 : 0);
}

void DevProgqvImpl::LeftPress(int32_t x, int32_t y, int32_t keyFlags) {
  moved_ = false;
  pressX_ = x;
  pressY_ = y;
  drag_ = BeginDrag(x, y, keyFlags);
  if (drag_) CaptureMouse(true);
}

// Acts on the hit_ left by the press. Quadrant clicks count only if the pointer stayed put; a drag
// is dropped in either case.
void DevProgqvImpl::LeftRelease(int32_t x, int32_t y) {
  if (!moved_) {
    if (hit_.part == kPartRegister || hit_.part == kPartDescription) {
      hoverTicks_ = kBubbleNextTick;
    } else if (hit_.part == kPartAutoManual) {
      // Clearing the part ends the quadrant's highlight and makes the next hover over it count as
      // a change.
      hit_.part = 0;
      ToggleAutoManual();
    }
  }
  if (!drag_) return;
  CountedPtr<DragProcessor> d = drag_;
  // Cleared before Drop, so Dragging() is already false while the drop runs; the local pointer
  // keeps the processor alive.
  drag_ = CountedPtr<DragProcessor>();
  d->Drop(x, y);
  CaptureMouse(false);
}

// The handlers mostly just set redraw bits, and the single ProcessRedraw at the end carries them
// out together.
void DevProgqvImpl::Mouse(int button, int event, int x, int y, int keyFlags) {
  if (button == kMouseLeft) {
    if (event == kMouseDown) LeftPress(x, y, keyFlags);
    if (event == kMouseUp) LeftRelease(x, y);
    if (event == kMouseDblClick) OpenHoveredBlock(x, y);
  } else if (button == kMouseMove) {
    if (drag_) {
      // One pixel of jitter is still a click: from a press at 100, 101 does not count and 102
      // does. Once set, the flag holds until the next press, even if the pointer returns.
      if (std::abs(x - pressX_) > 1 || std::abs(y - pressY_) > 1) moved_ = true;
      CountedPtr<DragProcessor> d = drag_;
      d->Move(x, y);
    } else {
      TrackPendingMonitor(x, y);
    }
  }
  ProcessRedraw();
}

bool DevProgqvImpl::ControlKeyHeld() const {
  return (QGuiApplication::keyboardModifiers() & Qt::ControlModifier) != 0;
}

// Editing keys work outside run mode only. Delete stops there, while Control combinations go on to
// a hovered monitor. Copying changes nothing on the canvas, so only a successful delete, paste or
// cut redraws.
void DevProgqvImpl::KeyDown(int virtualKey, int) {
  if (mode_ != kModeRun) {
    if (virtualKey == kVkDelete) {
      if (contents_->DeleteSelected()) RedrawAll();
      return;
    }
    if (ControlKeyHeld()) {
      if (virtualKey == kVkC) contents_->CopySelected();
      if (virtualKey == kVkV && contents_->Paste()) RedrawAll();
      if (virtualKey == kVkX && contents_->CutSelected()) RedrawAll();
    }
  }
  if (hit_.kind != kPickMonitor) return;
  if (CountedPtr<CanvasMonitor> m = MonitorAt(hit_.index)) m->Key(virtualKey);
}

void DevProgqvImpl::Char(int character) {
  if (hit_.kind != kPickMonitor) return;
  CountedPtr<CanvasMonitor> m = MonitorAt(hit_.index);
  if (!m) return;
  // Set first: a character that commits the value clears it again.
  monitorTyped_ = true;
  m->Char(static_cast<char>(character));
}
