// The device-program canvas: one device's function-block program drawn into
// an off-screen image as large as the scaled page, with a pick map of the
// same size in which every block, connection and monitor is painted in the
// colour of its key. The visible part is copied to the window on paint.
#pragma once

#include <QPainter>
#include <atomic>
#include <cstdint>
#include <vector>

#include "Graphics/grbubble.h"
#include "Graphics/sizedtools.h"
#include "editor/canvaslayout.h"
#include "editor/proqvcontents.h"
#include "editor/ui/blkdrawingtools.h"
#include "editor/ui/connectiongraphics.h"
#include "editor/ui/devprogqv.h"
#include "editor/ui/monitorcanvas.h"
#include "editor/ui/canvasmonitor.h"
#include "editor/ui/qvmonitor.h"
#include "forms_src/cctrl.h"
#include "forms_src/dibsect.h"
#include "forms_src/dragparents.h"
#include "qvtoolslib/countedptr.h"
#include "qvtoolslib/msgmgr.h"

class DevProgqvImpl : public Cctrl, public DevProgqv, public MonitorCanvas, public MsgBase {
 public:
  explicit DevProgqvImpl(QWidget* window);
  ~DevProgqvImpl() override;

  // DevProgqv.
  void Redraw() override { ProcessRedraw(); }
  void RedrawAll() override;
  void SetContents(ProqvContents* contents) override;
  void SetMagnification(int32_t zoom, int32_t pageWidth) override;
  void ReleaseDrawingTools() override;
  // Modes and cursors (devprogqv_modes.cpp).
  void SetRunMode() override;
  void SetPageScrollMode() override;
  void SetEditMode() override;
  void BeginInsertBlock(int32_t blockType) override;
  // The timer tick and the live-value cycle (devprogqv_tick.cpp).
  void AnimateTick() override;
  void LiveValuesReady() override;

  // Window events.
  void Sized(int width, int height) override;
  void Paint(QPainter& painter) override;
  void OnDestroy() override { delete this; }
  // Takes the host (a DevProgqvParent*); answers the DevProgqv.
  void* Query(void* host) override;
  // Pointer and keyboard (devprogqv_input.cpp).
  void Mouse(int button, int event, int x, int y, int keyFlags) override;
  void KeyDown(int virtualKey, int keyData) override;
  void Char(int character) override;

  // Input handling: window points; each sets redraw bits only.
  CanvasHit HitTest(int32_t x, int32_t y);
  void UpdateHover(int32_t x, int32_t y);
  CountedPtr<DragProcessor> BeginDrag(int32_t x, int32_t y, int32_t keyFlags);
  void OpenHoveredBlock(int32_t x, int32_t y);
  void TrackPendingMonitor(int32_t x, int32_t y);
  void CommitPendingMonitor();
  void AutoScroll();
  void UpdateBubble();

  // The pipeline.
  void Layout();
  void RebuildMonitors();
  // Makes the monitor of a record (none without a source block) and appends it.
  void MakeMonitor(const MonitorRecord& record);
  void Render();
  void ProcessRedraw();
  void AddRedraw(int32_t flags) { pending_ |= flags; }
  int32_t PendingRedraw() const { return pending_; }

  // Coordinates: window pixels in, image pixels out unless said.
  int32_t VisibleWidth() const;
  int32_t VisibleHeight() const;
  void SetSelectionRect(int32_t x1, int32_t y1, int32_t x2, int32_t y2);
  GdiRect GetSelectionRect() const { return selection_; }
  GdiRect SelectionRectInImage() const;
  void ShowSelectionRect(bool on) { selectionVisible_ = on; }
  bool SelectionRectShown() const { return selectionVisible_; }
  // Auto-scroll directions: 1 up, 2 down, 4 left, 8 right.
  int32_t AutoScrollDirections() const { return autoScroll_; }
  void SetAutoScrollDirections(int32_t bits) { autoScroll_ = bits; }
  void ToImage(int32_t& x, int32_t& y) const;
  GdiPoint BlockPosition(ProqvBlock* block);
  GdiRect BlockRect(int32_t index);
  int32_t InputColumnX();
  int32_t OutputColumnX();
  int32_t RowY(int32_t row);
  int32_t RowFromY(int32_t y);
  // The key of the pick map under a window point; 0 outside it.
  int32_t PickKeyAt(int32_t x, int32_t y);

  // MonitorCanvas.
  SizedDrawingTools* Tools() override { return tools_.get(); }
  ConnectionGraphics* Wires() override { return wires_.get(); }
  void ConnectionEnds(const Connection& c, WireEnd& a, WireEnd& b) override;
  int32_t AnalogMonitorSize() override { return analogMonitorSize_; }
  int32_t DigitalMonitorSize() override { return digitalMonitorSize_; }
  void RedrawMonitors() override;
  void ClearMonitorTyped() override { monitorTyped_ = false; }
  void MonitorClosed() override;
  bool SetBlockValue(int32_t blockIndex, float value) override;
  ProqvContents* Contents() override { return contents_; }

  // State the input handling sets and the drawing reads.
  DevProgqvParent* Host() const { return host_; }
  int32_t Mode() const { return mode_; }
  void SetMode(int32_t mode) { mode_ = mode; }
  const CanvasHit& Hit() const { return hit_; }
  void SetHit(const CanvasHit& hit) { hit_ = hit; }
  void SetScroll(int32_t x, int32_t y);
  int32_t ScrollX() const { return scrollX_; }
  int32_t ScrollY() const { return scrollY_; }
  int32_t MaxScrollX() const { return maxScrollX_; }
  int32_t MaxScrollY() const { return maxScrollY_; }
  int32_t ClientWidth() const { return clientWidth_; }
  int32_t ClientHeight() const { return clientHeight_; }
  void SetBubble(const CountedPtr<GrInfoBubble>& bubble) { bubble_ = bubble; }
  const CountedPtr<GrInfoBubble>& Bubble() const { return bubble_; }
  std::vector<CountedPtr<CanvasMonitor>>& Monitors() { return monitors_; }
  void SetPendingMonitor(const CountedPtr<CanvasMonitor>& m) { pendingMonitor_ = m; }
  const CountedPtr<CanvasMonitor>& PendingMonitor() const { return pendingMonitor_; }
  // The monitor takes ProqvContents::GetValue of its source block; true
  // when its shown value changed (the live-value cycle then renders).
  bool FeedMonitor(CanvasMonitor* monitor);
  int32_t InsertType() const { return insertType_; }
  int32_t HoverTicks() const { return hoverTicks_; }
  int32_t LiveState() const { return liveState_.load(std::memory_order_acquire); }
  bool MonitorTyped() const { return monitorTyped_; }
  bool Dragging() const { return static_cast<bool>(drag_); }

  // The drawing set (null between a release and the next layout).
  bool HasDrawingSet() const { return static_cast<bool>(tools_); }
  DIBSect* PickMap() {
    RenderPick();
    return pick_.get();
  }
  BlkDrawingTools* BlockTools() { return blk_.get(); }
  const GdiRect& DrawingRect() const { return drawingRect_; }
  // The last layout's arithmetic (the zoom actually drawn and the page).
  const CanvasLayout& LastLayout() const { return layout_; }

 protected:
  // Makers of the drawing set's parts (tests put their own in).
  virtual BlkDrawingTools* MakeBlockTools(SizedDrawingTools* tools);
  virtual DIBSect* MakePickMap(int width, int height);

 private:
  void DropDrawingSet();
  int32_t DeviceType();
  ColorRef KeyColor(int32_t key) const;
  void PickFill(GdiDC* pick, GdiPoint p, int32_t type, int32_t key);
  std::set<int32_t> HighlightedNet();
  const Connection* HoveredConnection();
  int32_t BlockState(int32_t index, ProqvBlock* block) const;
  // Each draws into the image (mem) and the pick map (pick), either null.
  void DrawScene(GdiDC* mem, GdiDC* pick);
  void DrawConnectionAt(GdiDC* mem, GdiDC* pick, int32_t index, bool highlighted);
  void DrawColumn(GdiDC* mem, GdiDC* pick, int32_t kindMask, int32_t x, int32_t capGlyph);
  void DrawLogicBlock(GdiDC* mem, GdiDC* pick, int32_t index);
  void DrawMonitors(GdiDC* mem, GdiDC* pick);
  void RenderPick();
  void DrawBubble();
  // Input and tick helpers.
  void SelectHoveredToFront();
  void ToggleAutoManual();
  void LeftPress(int32_t x, int32_t y, int32_t keyFlags);
  void LeftRelease(int32_t x, int32_t y);
  bool ControlKeyHeld() const;
  CountedPtr<CanvasMonitor> MonitorAt(int32_t index);
  void LiveStep();
  // Moves the live state on from `from`; a report that came in meanwhile wins.
  void AdvanceLive(int32_t from, int32_t to);

  DevProgqvParent* host_ = nullptr;
  EmptyProqvContents empty_;
  ProqvContents* contents_ = &empty_;
  GdiRect drawingRect_;
  // The drawing set, made by the layout.
  CountedPtr<SizedDrawingTools> tools_;
  CountedPtr<DIBSect> pick_;
  bool pickStale_ = false;  // rendered since the pick map was drawn
  CountedPtr<BlkDrawingTools> blk_;
  CountedPtr<ConnectionGraphics> wires_;
  CanvasLayout layout_;
  std::vector<CountedPtr<CanvasMonitor>> monitors_;
  CountedPtr<CanvasMonitor> pendingMonitor_;
  CountedPtr<GrInfoBubble> bubble_;
  CanvasHit hit_;
  bool monitorTyped_ = false;
  int32_t rememberedZoom_ = -1;
  int32_t rememberedPageWidth_ = -1;
  GdiRect selection_;
  bool selectionVisible_ = false;
  // Stored by the reader thread (release) and read by the tick (acquire).
  std::atomic<int32_t> liveState_{0};
  int32_t pending_ = 0;
  int32_t clientWidth_ = 0, clientHeight_ = 0;
  int32_t scrollX_ = 0, scrollY_ = 0;
  int32_t maxScrollX_ = 0, maxScrollY_ = 0;
  int32_t analogMonitorSize_ = 0, digitalMonitorSize_ = 0;
  int32_t mode_ = kModeEdit;
  // Input and tick state.
  CountedPtr<DragProcessor> drag_;
  int32_t pressX_ = 0, pressY_ = 0;
  bool moved_ = false;
  int32_t hoverTicks_ = -1;
  int32_t monitorIndex_ = 0;
  int32_t autoScroll_ = 0;
  int32_t insertType_ = 0;
};
