// The live items of points, texts and links: a graphic item at a fixed
// pixel position, its changed flag and its reports to the viewer.
#include <cstring>

#include "Graphics/grpointitems.h"
#include "Graphics/grtextitems.h"
#include "Hist/pointitemdatamgr.h"
#include "QVAPPS/live/page_items_impl.h"
#include "model/fncblkdef.h"
#include "model/pageitemdef.h"
#include "qvtoolslib/textutil.h"

ItemDragProcessor::ItemDragProcessor(CountedPtr<GrItem> item, int32_t itemX, int32_t itemY,
                                     std::shared_ptr<bool> pressed)
    : item_(std::move(item)), itemX_(itemX), itemY_(itemY), pressed_(std::move(pressed)) {}

// The graphic item works in its own coordinates: with the item at x 100, a pointer at 130 reaches
// it as 30.
void ItemDragProcessor::Move(int x, int y) {
  if (item_) item_->OnMouseMove(x - itemX_, y - itemY_);
}

void ItemDragProcessor::Drop(int x, int y) {
  // The release goes out before the flag drops, so a notification raised inside OnMouseUp still
  // finds the item pressed.
  if (item_) item_->OnMouseUp(x - itemX_, y - itemY_);
  *pressed_ = false;
}

ViewerPageItemImpl::ViewerPageItemImpl(PageItemDef* def, SizedDrawingTools* tools, int32_t* flags)
    : def_(def), flags_(flags) {
  // The position is turned into pixels once, here; a later change of the definition does not move
  // the live item.
  x_ = tools->ToScreenX(def->x);
  y_ = tools->ToScreenY(def->y);
}

// Two marks belong together: changed_ tells which item to redraw, the viewer's bit that there is
// something to redraw. The bit is or-ed in, so a pending 0x08 survives and the word becomes 0x0C.
void ViewerPageItemImpl::markChanged() {
  changed_ = true;
  *flags_ |= kViewerRedrawChanged;
}

void ViewerPageItemImpl::Draw(GdiDC* hdc, bool hot) {
  if (item_) item_->Draw(hdc, x_, y_, hot, false);
  // Only the item's own mark is cleared here; the viewer's update-flag word is left alone.
  changed_ = false;
}

void ViewerPageItemImpl::PaintExtent(GdiDC* hdc, GdiBrush* brush) {
  if (item_) item_->Erase(hdc, x_, y_, brush);
}

void ViewerPageItemImpl::Invalidate() { markChanged(); }

DragProcessor* ViewerPageItemImpl::BeginDrag(int32_t x, int32_t y, int32_t keys) {
  if (IsReadOnly() || !item_) return nullptr;
  // The graphic item decides whether the press is its own. If it declines, nothing is marked and
  // no drag starts.
  if (!item_->OnMouseDown(x - x_, y - y_, static_cast<unsigned>(keys))) return nullptr;
  markChanged();
  *pressed_ = true;
  // The drag gets its own counted reference to the graphic item and a copy of the position at the
  // time of the press.
  return new ItemDragProcessor(item_, x_, y_, pressed_);
}

bool ViewerPageItemImpl::Hover(int32_t x, int32_t y) {
  if (!item_ || !item_->OnMouseHover(x - x_, y - y_)) return false;
  markChanged();
  return true;
}

void ViewerPageItemImpl::Tick() {
  if (item_) item_->OnTimer();
}

bool ViewerPageItemImpl::CharInput(int32_t code) {
  if (IsReadOnly() || !item_ || !item_->OnChar(static_cast<char>(code))) return false;
  // Keyboard input sets only the item's mark, not the viewer's bit as markChanged does; the caller
  // learns of the change from the true result.
  changed_ = true;
  return true;
}

bool ViewerPageItemImpl::KeyDown(int32_t key) {
  if (IsReadOnly() || !item_ || !item_->OnKey(key)) return false;
  changed_ = true;
  return true;
}

void ViewerPageItemImpl::CancelPress() {
  if (item_) item_->OnMouseLeave();
  // Code 0 follows the mouse leave through the normal character path, so a read-only item gets the
  // leave but not the character.
  CharInput(0);
}

// Point items.

ViewerPageItemPointImpl::ViewerPageItemPointImpl(PointGraphic graphic, PointItemDataMgr* data, PointItemDef* def,
                                                 SizedDrawingTools* tools, int32_t* flags, int32_t pointLevel)
    : ViewerPageItemImpl(def, tools, flags), data_(data), pointDef_(def), pointLevel_(pointLevel) {
  // An item whose block is not found is still built: it keeps index_ -1, an empty label and name,
  // and a plain 0 to 100 format without units.
  block_ = blockOfPointItem(def);
  char name[16] = {};
  if (block_ != nullptr) {
    DefCord cord;
    block_->getCord(cord);
    // The index is the item's handle for its value: ValueChanged reads with it and a commit writes
    // with it.
    index_ = data_->AddPoint(cord);
    cord.toPath(label_, sizeof label_, pointLevel_);
    copyString(name, block_->blockName, sizeof name);
    const BlkUnits& u = block_->units;
    fmt_.reset(createItemFmt(u.unitsText, u.format, u.low, u.high, nullptr));
  } else {
    fmt_.reset(createItemFmt("", 0, 0.0f, 100.0f, nullptr));
  }
  // Without a formatter no graphic item is made; point_ stays null, Made() is false and the
  // factory deletes the item.
  if (!fmt_) return;
  point_ = graphic(tools, name, fmt_.get(), 0, this);
  item_.reset(point_);
}

// item_ is a base class member, which C++ destroys after this class's own members. Left to that
// order, the graphic item would outlive fmt_, so it is let go by hand.
ViewerPageItemPointImpl::~ViewerPageItemPointImpl() {
  // The graphic item reads the formatter: it goes first.
  item_.release();
  point_ = nullptr;
}

// Asked anew at each press, character and key, so the definition's current setting counts. Hover,
// timer and value changes are not held back by it.
bool ViewerPageItemPointImpl::IsReadOnly() { return pointDef_->readOnly != 0; }

void ViewerPageItemPointImpl::ValueChanged() { SetValueState(data_->GetValue(index_)); }

// The item is marked even when the value equals the old one, so each fetch handed out by the point
// list redraws its items.
void ViewerPageItemPointImpl::SetValueState(float value) {
  if (point_ != nullptr) point_->SetValue(value);
  markChanged();
}

// The outputs are written only when the result is true. The text points into label_, so it must
// not be used after the item is gone.
bool ViewerPageItemPointImpl::GetInfoTip(int32_t& x, int32_t& y, const char*& text) {
  if (!item_ || !item_->IsInfoShown()) return false;
  x = x_;
  y = y_;
  text = label_;
  return true;
}

bool ViewerPageItemPointImpl::Notify(int, int event) {
  switch (event) {
    case kGrEvLook:
    case kGrEvChanging:
      markChanged();
      return true;
    // A commit is the one event that writes to the data manager; while the value is still
    // changing, the item is only redrawn.
    case kGrEvCommit:
      markChanged();
      if (point_ != nullptr) data_->SetValue(index_, point_->GetValue());
      return true;
    // Showing or hiding the info asks for all items to be redrawn, so this item's own mark is not
    // needed.
    case kGrEvInfoShow:
    case kGrEvInfoHide:
      *flags_ |= kViewerRedrawAll;
      return true;
    default:
      return false;
  }
}

// Texts and links.

ViewerPageItemTextImpl::ViewerPageItemTextImpl(TextItemDef* def, SizedDrawingTools* tools, int32_t* flags)
    : ViewerPageItemImpl(def, tools, flags) {
  item_.reset(createGrItemText(tools, "Times New Roman", 0, def->text, def->style, true));
}

bool ViewerPageItemTextImpl::Notify(int, int event) {
  if (event != kGrEvLook) return false;
  Invalidate();
  return true;
}

ViewerPageItemLinkImpl::ViewerPageItemLinkImpl(PageItemLinkParent* linkParent, LinkItemDef* def,
                                               SizedDrawingTools* tools, int32_t* flags)
    : ViewerPageItemImpl(def, tools, flags), linkParent_(linkParent), linkDef_(def) {
  item_.reset(createGrItemLink(tools, def->label, 0, this));
}

bool ViewerPageItemLinkImpl::Notify(int, int event) {
  if (event != kGrEvLink) return false;
  // Without a link parent the event still counts as handled, but no page is followed.
  if (linkParent_ != nullptr) linkParent_->FollowLink(linkDef_->targetPage);
  return true;
}

// Factories: an item whose graphic item could not be made is no item.

namespace {

// A constructor cannot return null, so the item is built first and then judged. T is the interface
// type, whose virtual destructor makes the delete reach the whole item.
template <class T>
T* madeOrNull(T* item, bool made) {
  if (made) return item;
  delete item;
  return nullptr;
}

ViewerPageItemPoint* makePointItem(ViewerPageItemPointImpl::PointGraphic graphic, PointItemDataMgr* data,
                                   PointItemDef* def, SizedDrawingTools* tools, int32_t* flags, int32_t pointLevel) {
  auto* item = new ViewerPageItemPointImpl(graphic, data, def, tools, flags, pointLevel);
  return madeOrNull<ViewerPageItemPoint>(item, item->Made());
}

}  // namespace

ViewerPageItem* makeViewerPageItemText(TextItemDef* def, SizedDrawingTools* tools, int32_t* flags) {
  auto* item = new ViewerPageItemTextImpl(def, tools, flags);
  // This class has no second typed pointer to its graphic item, so the base's pointer tells
  // whether it was made.
  return madeOrNull<ViewerPageItem>(item, item->Graphic() != nullptr);
}

ViewerPageItem* makeViewerPageItemLink(PageItemLinkParent* linkParent, LinkItemDef* def, SizedDrawingTools* tools,
                                       int32_t* flags) {
  auto* item = new ViewerPageItemLinkImpl(linkParent, def, tools, flags);
  return madeOrNull<ViewerPageItem>(item, item->Graphic() != nullptr);
}

ViewerPageItemPoint* makeViewerPageItemBargraph(PointItemDataMgr* data, PointItemDef* def, SizedDrawingTools* tools,
                                                int32_t* flags, int32_t pointLevel) {
  // The three point kinds differ only in the function that creates the graphic item; value, label,
  // format and editing are common.
  return makePointItem(createGrItemBarGraph, data, def, tools, flags, pointLevel);
}

ViewerPageItemPoint* makeViewerPageItemLed(PointItemDataMgr* data, PointItemDef* def, SizedDrawingTools* tools,
                                           int32_t* flags, int32_t pointLevel) {
  return makePointItem(createGrItemLed, data, def, tools, flags, pointLevel);
}

ViewerPageItemPoint* makeViewerPageItemNumeric(PointItemDataMgr* data, PointItemDef* def, SizedDrawingTools* tools,
                                               int32_t* flags, int32_t pointLevel) {
  return makePointItem(createGrItemNumeric, data, def, tools, flags, pointLevel);
}
