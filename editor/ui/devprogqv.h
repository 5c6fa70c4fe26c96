// The device-program canvas as its pane sees it (DevProgqv), the pane as
// the canvas sees it (DevProgqvParent), and the element under the pointer.
#pragma once

#include <cstdint>

class ProqvContents;

// The program canvas's control id in the program pane's dialog.
constexpr int kDevProgqvControlId = 2138;

// Work the canvas still has to do, carried out in this order by
// DevProgqvImpl::ProcessRedraw; each step leads to the next.
enum RedrawFlags : int32_t {
  kRedrawLayout = 0x20,    // build the drawing set again
  kRedrawMonitors = 0x10,  // make the monitor objects again
  kRedrawRender = 0x08,    // draw the image again
  kRedrawRepaint = 0x02,   // invalidate the window
};

// Canvas modes.
enum DevProgqvMode : int32_t { kModeRun = 0, kModeEdit = 1, kModePageScroll = 2, kModeInsert = 3 };

// The element under the pointer: kind 0 none, 1 block (index in drawing
// order), 2 connection, 3 monitor; part 0..3 for blocks only.
struct CanvasHit {
  int32_t kind = 0;
  int32_t index = 0;
  int32_t part = 0;
  bool operator==(const CanvasHit&) const = default;
};

class DevProgqvParent {
 public:
  virtual ~DevProgqvParent() = default;
  virtual void RequestLiveRefresh() = 0;
  virtual void CanvasResized() = 0;
  virtual void UpdateToolbar() = 0;
  virtual void OpenBlockEditor(int32_t x, int32_t y, int32_t blockIndex) = 0;
  virtual int32_t GetDeviceType() = 0;
};

class DevProgqv {
 public:
  virtual ~DevProgqv() = default;
  // Carries out the pending work.
  virtual void Redraw() = 0;
  // Monitors and image again, then the pending work.
  virtual void RedrawAll() = 0;
  // Shows the contents (null: the empty contents); does not redraw.
  virtual void SetContents(ProqvContents* contents) = 0;
  // Stores zoom and page width with the device and lays out again.
  virtual void SetMagnification(int32_t zoom, int32_t pageWidth) = 0;
  // Mode changes (no redraw by themselves).
  virtual void SetRunMode() = 0;
  virtual void SetPageScrollMode() = 0;
  virtual void SetEditMode() = 0;
  // The next press adds a block of the type.
  virtual void BeginInsertBlock(int32_t blockType) = 0;
  // One timer tick: auto-scroll, bubble, live-value cycle, pending work.
  virtual void AnimateTick() = 0;
  // The reader thread has stored a round of values; the one call made
  // from another thread.
  virtual void LiveValuesReady() = 0;
  // Drops the drawing set and the monitors until the next layout.
  virtual void ReleaseDrawingTools() = 0;
};

// Makes the program canvas for every "formcctrl" control of the id.
void registerDevProgqvControl(int controlId);
