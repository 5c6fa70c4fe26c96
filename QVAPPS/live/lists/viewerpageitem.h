// The live items of a page shown by the viewer: one per page item that has
// a runtime side (bar graph, LED, numeric, the three text styles, page link,
// trend chart). Each wraps one graphic item, keeps its pixel position and a
// changed flag, and reports work to the viewer through the viewer's
// update-flag word (0x04: redraw the changed items, 0x08: redraw all).
#pragma once

#include <cstdint>

#include "model/histtimewindow.h"
#include "qvtoolslib/countedptr.h"

class DragProcessor;
class GdiBrush;
class GdiDC;
class GrItem;
class GraphItemDef;
class LinkItemDef;
class PointItemDataMgr;
class PointItemDef;
class SizedDrawingTools;
class TextItemDef;

// Bits of the viewer's update-flag word that items set.
constexpr int32_t kViewerRedrawChanged = 0x04;
constexpr int32_t kViewerRedrawAll = 0x08;

class ViewerPageItem {
 public:
  virtual ~ViewerPageItem() = default;
  virtual int32_t GetX() = 0;
  virtual int32_t GetY() = 0;
  virtual bool NeedsRedraw() = 0;
  virtual void Draw(GdiDC* hdc, bool hot) = 0;
  virtual void PaintExtent(GdiDC* hdc, GdiBrush* brush) = 0;
  virtual void Invalidate() = 0;
  // A new drag the caller owns, or null.
  virtual DragProcessor* BeginDrag(int32_t x, int32_t y, int32_t keys) = 0;
  virtual bool Hover(int32_t x, int32_t y) = 0;
  virtual void Tick() = 0;
  virtual bool GetInfoTip(int32_t& x, int32_t& y, const char*& text) = 0;
  virtual bool CharInput(int32_t code) = 0;
  virtual bool KeyDown(int32_t key) = 0;
  virtual void CancelPress() = 0;
};

class ViewerPageItemPoint : public virtual ViewerPageItem {
 public:
  // Takes the data manager's value of the item's point.
  virtual void ValueChanged() = 0;
  virtual void SetValueState(float value) = 0;
};

class ViewerPageItemHist : public virtual ViewerPageItem {
 public:
  virtual void FollowTime() = 0;
  virtual bool RequestData() = 0;
  virtual bool ApplyData() = 0;
  virtual bool TakeUserChange() = 0;
};

// What a link item asks of its viewer.
class PageItemLinkParent {
 public:
  virtual ~PageItemLinkParent() = default;
  virtual void FollowLink(const char* pageName) = 0;
};

// The factories of the viewer's rebuild. Each returns a new item the caller
// owns, or null when its graphic item cannot be made. flags is the viewer's
// update-flag word; pointLevel the cord level every point of the page shares.
ViewerPageItem* makeViewerPageItemText(TextItemDef* def, SizedDrawingTools* tools, int32_t* flags);
ViewerPageItem* makeViewerPageItemLink(PageItemLinkParent* linkParent, LinkItemDef* def, SizedDrawingTools* tools,
                                       int32_t* flags);
ViewerPageItemPoint* makeViewerPageItemBargraph(PointItemDataMgr* data, PointItemDef* def, SizedDrawingTools* tools,
                                                int32_t* flags, int32_t pointLevel);
ViewerPageItemPoint* makeViewerPageItemLed(PointItemDataMgr* data, PointItemDef* def, SizedDrawingTools* tools,
                                           int32_t* flags, int32_t pointLevel);
ViewerPageItemPoint* makeViewerPageItemNumeric(PointItemDataMgr* data, PointItemDef* def, SizedDrawingTools* tools,
                                               int32_t* flags, int32_t pointLevel);
ViewerPageItemHist* makeViewerPageItemHist(GraphItemDef* def, SizedDrawingTools* tools, int32_t* flags,
                                           int32_t pointLevel);
