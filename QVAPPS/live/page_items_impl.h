// The bodies of the live items (shared by their two source files and read
// by the tests).
#pragma once

#include <atomic>
#include <memory>

#include "Graphics/grhistitem.h"
#include "Graphics/gritem.h"
#include "Graphics/itemfmt/gritemfmt.h"
#include "QVAPPS/live/lists/histrequest.h"
#include "QVAPPS/live/lists/viewerlists.h"
#include "QVAPPS/live/lists/viewerpageitem.h"
#include "forms_src/dragparents.h"
#include "qvtoolslib/msgmgr.h"

class FncBlkDef;
class HistParmMgr;
class PageItemDef;

// A press on an item: moves and the release go to its graphic item; the
// item's pressed flag drops on the release. The flag is shared rather than
// pointed into; the viewer ends a drag before its items go.
class ItemDragProcessor : public DragProcessor {
 public:
  ItemDragProcessor(CountedPtr<GrItem> item, int32_t itemX, int32_t itemY, std::shared_ptr<bool> pressed);
  void Move(int x, int y) override;
  void Drop(int x, int y) override;

 private:
  CountedPtr<GrItem> item_;
  // The item's pixel position, copied at the press; it turns viewer coordinates into the item's
  // own.
  int32_t itemX_, itemY_;
  std::shared_ptr<bool> pressed_;
};

// The common body of the live items. Virtual inheritance gives a point or chart item, which also
// derives from its own interface, a single ViewerPageItem, and lets the overrides here serve that
// interface too. Derived constructors fill item_, which may stay empty; the methods that use it
// test for that.
class ViewerPageItemImpl : public virtual ViewerPageItem {
 public:
  int32_t GetX() override { return x_; }
  int32_t GetY() override { return y_; }
  bool NeedsRedraw() override { return changed_; }
  void Draw(GdiDC* hdc, bool hot) override;
  void PaintExtent(GdiDC* hdc, GdiBrush* brush) override;
  void Invalidate() override;
  DragProcessor* BeginDrag(int32_t x, int32_t y, int32_t keys) override;
  bool Hover(int32_t x, int32_t y) override;
  void Tick() override;
  bool GetInfoTip(int32_t&, int32_t&, const char*&) override { return false; }
  bool CharInput(int32_t code) override;
  bool KeyDown(int32_t key) override;
  void CancelPress() override;
  // BeginDrag, CharInput and KeyDown ask this before they pass input on; only point items override
  // it.
  virtual bool IsReadOnly() { return false; }

  bool IsPressed() const { return *pressed_; }
  // Borrowed, and null when the graphic item could not be made; the item keeps its own reference.
  GrItem* Graphic() const { return item_.get(); }

 protected:
  ViewerPageItemImpl(PageItemDef* def, SizedDrawingTools* tools, int32_t* flags);
  void markChanged();

  PageItemDef* def_;
  CountedPtr<GrItem> item_;
  bool changed_ = true;  // the first redraw draws the item
  std::shared_ptr<bool> pressed_ = std::make_shared<bool>(false);
  int32_t x_ = 0, y_ = 0;
  // One word shared with the viewer, not owned and written without a null test: it must outlive
  // the item.
  int32_t* flags_;
};

// Values travel both ways: ValueChanged takes one from the data manager to the graphic item, and a
// commit reported through Notify takes the edited one back.
class ViewerPageItemPointImpl : public ViewerPageItemImpl, public ViewerPageItemPoint, public GrItemParent {
 public:
  // The graphic item that shows the point (bar graph, LED or number).
  using PointGraphic = GrPointItem* (*)(SizedDrawingTools* tools, const char* label, GrItemFmt* fmt, int id,
                                   GrItemParent* owner);
  ViewerPageItemPointImpl(PointGraphic graphic, PointItemDataMgr* data, PointItemDef* def, SizedDrawingTools* tools,
                          int32_t* flags, int32_t pointLevel);
  ~ViewerPageItemPointImpl() override;
  bool IsReadOnly() override;
  void ValueChanged() override;
  void SetValueState(float value) override;
  bool GetInfoTip(int32_t& x, int32_t& y, const char*& text) override;
  bool Notify(int itemId, int event) override;

  // It is -1 when the definition has no block.
  int32_t ValueIndex() const { return index_; }
  const char* Label() const { return label_; }
  bool Made() const { return point_ != nullptr; }

 private:
  // Not owned; it is read and written through index_ for as long as the item lives.
  PointItemDataMgr* data_;
  PointItemDef* pointDef_;
  FncBlkDef* block_ = nullptr;
  int32_t pointLevel_;
  int32_t index_ = -1;
  // The point's path at the page's cord level, built once in the constructor; GetInfoTip hands out
  // a pointer to it.
  char label_[256] = {};
  // The graphic item reads it, so it may be deleted only after item_ has been released.
  std::unique_ptr<GrItemFmt> fmt_;
  // Holds no reference of its own, so it is set to null whenever item_ is released.
  GrPointItem* point_ = nullptr;  // item_ seen as a point item
};

class ViewerPageItemTextImpl : public ViewerPageItemImpl, public GrItemParent {
 public:
  ViewerPageItemTextImpl(TextItemDef* def, SizedDrawingTools* tools, int32_t* flags);
  bool Notify(int itemId, int event) override;
};

class ViewerPageItemLinkImpl : public ViewerPageItemImpl, public GrItemParent {
 public:
  ViewerPageItemLinkImpl(PageItemLinkParent* linkParent, LinkItemDef* def, SizedDrawingTools* tools, int32_t* flags);
  bool Notify(int itemId, int event) override;

 private:
  PageItemLinkParent* linkParent_;
  // The target page is read from here when the link is followed, so the definition must outlive
  // the item.
  LinkItemDef* linkDef_;
};

// The chart's window, request and result meet here. FollowTime moves the window, RequestData
// starts a fetch when the span calls for it, and ApplyData refreshes the chart once the fetch flag
// is set. A window changed in the chart goes to the definition and is requested at once, without
// waiting for the history list.
class ViewerPageItemHistImpl : public ViewerPageItemImpl,
                               public ViewerPageItemHist,
                               public GrHistItemParent,
                               public MsgBase {
 public:
  ViewerPageItemHistImpl(GraphItemDef* def, SizedDrawingTools* tools, int32_t* flags, int32_t pointLevel);
  ~ViewerPageItemHistImpl() override;
  void FollowTime() override;
  bool RequestData() override;
  bool ApplyData() override;
  bool TakeUserChange() override;
  bool Notify(int itemId, int event) override;
  void TimeWindowChanged(int itemId, HistTimeWindow window) override;

  const HistTimeWindow& Window() const { return window_; }
  const HistRequestSpan& LastRequest() const { return last_; }
  bool Pending() const { return pending_; }
  bool Made() const { return chart_ != nullptr; }

 private:
  GraphItemDef* graphDef_;
  GrHistItem* chart_ = nullptr;  // item_ seen as a chart
  std::shared_ptr<HistItemFetch> fetch_;
  // True from a request until ApplyData has refreshed the chart; while it is false, ApplyData
  // returns true at once and the history list moves on.
  bool pending_ = false;
  // The chart is created with a pointer to this member, so the item must not be copied or moved.
  HistTimeWindow window_;
  bool userChange_ = false;
  // The span asked for last; the next one is compared with it to decide whether a new fetch is
  // needed.
  HistRequestSpan last_;
  // Until the first request last_ holds no real span, and this tells the comparison so.
  bool first_ = true;
};
