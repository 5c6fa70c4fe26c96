// A page item: one graphic object placed on a page, a program canvas or a
// history control. It wraps one widget, turns pointer and keyboard input
// into value edits and reports them to its owner through GrItemParent.
//
// The owner's protocol: it makes the item with its tools and itself as the
// parent and holds it in a CountedPtr; calls SetTools when its tools are
// rebuilt; draws with Draw (after Erase when it clears the area); sends
// OnMouseLeave to the previous and OnMouseHover to the new item under the
// pointer; on a press, OnMouseDown, and when that returns true the moves and
// the release as OnMouseMove and OnMouseUp; characters and key-downs to
// OnChar and OnKey of the focus item; OnTimer on each tick of its timer.
// Items notify synchronously from inside the operation that caused the
// event, so an owner must not destroy an item inside its notification.
#pragma once

#include "Graphics/sizedtools.h"
#include "platform/gdi/gdidc.h"

// Events of GrItemParent::Notify.
enum GrItemEvent {
  kGrEvLook = 0,         // the look changed without a new value
  kGrEvChanging = 1,     // the shown state changed; the value is not final
  kGrEvCommit = 2,       // a new value: read GetValue and write it to the point
  kGrEvLink = 3,         // the link was activated
  kGrEvInfoShow = 4,     // the pointer rested on the hover area: show the information
  kGrEvInfoHide = 5,     // hide the information
  kGrEvClose = 50,       // the close box was clicked
  kGrEvShowSmall = 100,  // the size box of the full QV bar graph
  kGrEvShowFull = 101,   // the size box of the small QV bar graph
};

// Kinds of GrItem::GetKind (6 is not used; texts are 7 + their style).
enum GrItemKind {
  kGrKindBarGraph = 1,
  kGrKindQVBarGraph = 2,
  kGrKindQVBarGraphSmall = 3,
  kGrKindLed = 4,
  kGrKindLedSmall = 5,
  kGrKindText = 7,
  kGrKindLink = 10,
  kGrKindNumeric = 11,
  kGrKindGraph = 12,
  kGrKindToolTip = 13,
  kGrKindArrow = 14,
};

// Virtual-key codes the items use.
constexpr int kVkUp = 0x26;
constexpr int kVkDown = 0x28;

class GrItemParent {
 public:
  virtual ~GrItemParent() = default;
  // True when the owner knew the event.
  virtual bool Notify(int itemId, int event) = 0;
};

class GrItem {
 public:
  virtual ~GrItem() = default;
  virtual int GetKind() = 0;
  virtual void SetTools(SizedDrawingTools* tools) = 0;
  virtual void Draw(GdiDC* hdc, int x, int y, bool focus, bool selected) = 0;
  virtual void Erase(GdiDC* hdc, int x, int y, GdiBrush* background) = 0;
  // Pointer positions are relative to the item's corner. True: a drag begins.
  virtual bool OnMouseDown(int x, int y, unsigned keyFlags);
  virtual void OnMouseMove(int x, int y);
  virtual void OnMouseUp(int x, int y);
  // True: the item must be redrawn (also for OnChar and OnKey).
  virtual bool OnMouseHover(int x, int y);
  virtual void OnTimer();
  virtual bool IsInfoShown();
  virtual bool OnChar(char c);
  virtual bool OnKey(int key);
  virtual bool OnMouseLeave();
  virtual int GetWidth() = 0;
  virtual int GetHeight() = 0;
};

// An item bound to one point value.
class GrPointItem : public GrItem {
 public:
  // True when v differs from the stored value (a NaN always does).
  virtual bool SetValue(float v) = 0;
  virtual float GetValue() = 0;
};
