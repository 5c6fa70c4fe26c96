// The page editor: the page's items drawn into the drawing tools' memory
// bitmap and an 8-bit hit map of the item under each pixel (i + 1, 0 for
// none); presses become drags, keys move, delete and use the clipboard.
#include "QVAPPS/pageedit/vieweditorqv_impl.h"

#include <QGuiApplication>
#include <QPainter>
#include <QWidget>

#include "Graphics/drawtools.h"
#include "Graphics/gritem.h"
#include "QVAPPS/pageedit/pageitemtools.h"
#include "model/pagedef.h"
#include "model/pageitemdef.h"
#include "qvtoolslib/textutil.h"

namespace {

// Setters, keys and mouse events mostly just set bits in updateFlags_, and Update turns these into
// work: retool builds the tools, hit map and contents for the window size and page scale,
// redrawAll fills both bitmaps, and Paint copies the finished one. Mouse moves read the hit map
// into hot_, the number of the item under the pointer, and press chooses a drag from it. SetPage
// and Sized leave the layout pending until a later Update or Refresh. Drags point into the
// contents, and the contents are built on the tools, so they are released in that order.
class ViewqvFactory final : public CctrlFactory {
 public:
  Cctrl* Create(int, QWidget* window, void*) override { return new ViewEditorqvImpl(window); }
};

ViewqvFactory g_viewqvFactory;

// Windows virtual-key codes; letters have their upper-case ASCII value there, hence the plain 'C',
// 'V' and 'X' in KeyDown.
constexpr int kVkLeftArrow = 0x25, kVkUpArrow = 0x26, kVkRightArrow = 0x27, kVkDownArrow = 0x28;
constexpr int kVkDeleteKey = 0x2E;

// The placement cursor of an item kind (0: the standard arrow).
int cursorOfTool(int32_t kind) {
  const PageItemTool* tool = pageItemTool(kind);
  return tool != nullptr ? tool->cursor : 0;
}

bool controlHeld() { return (QGuiApplication::keyboardModifiers() & Qt::ControlModifier) != 0; }

}  // namespace

void registerViewEditorqvControl(int controlId) { registerCctrlFactory(&g_viewqvFactory, controlId); }

ViewEditorqvImpl::ViewEditorqvImpl(QWidget* window) : Cctrl(window), MsgBase("ViewEditorqv", -1) {}

ViewEditorqvImpl::~ViewEditorqvImpl() {
  CaptureMouse(false);
  drag_.reset();
  contents_.reset();
}

void ViewEditorqvImpl::Init(Form* form, const int*) { owner_ = form; }

void* ViewEditorqvImpl::Query(void* parent) {
  host_ = static_cast<ViewqvParent*>(parent);
  // The object has several bases and the host casts the bare pointer back to ViewEditorqv, so it
  // must leave as exactly that type.
  return static_cast<ViewEditorqv*>(this);
}

void ViewEditorqvImpl::SetPage(PageDef* page) {
  // A drag under way is dropped without its Drop, since its items belong to the old page.
  drag_.reset();
  CaptureMouse(false);
  page_ = page;
  // retool returns at once without a page, so the contents must go here; Mouse and KeyDown then do
  // nothing.
  if (page_ == nullptr) contents_.reset();
  updateFlags_ |= kEditorRetool;
  if (Window() != nullptr) Window()->setFocus();
}

void ViewEditorqvImpl::SetTool(int32_t kind) {
  tool_ = kind;
  const int cursor = cursorOfTool(kind);
  if (cursor != 0) {
    LoadCursor(cursor);
  } else {
    LoadStdCursor(Qt::ArrowCursor);
  }
}

bool ViewEditorqvImpl::Paste() {
  if (!contents_ || !contents_->Paste()) return false;
  updateFlags_ |= kEditorDrawAll;
  return true;
}

// A move or resize drag holds the selected items until the button is
// released: Delete and Cut wait for the release rather than free them.
bool ViewEditorqvImpl::Delete() {
  if (drag_) return false;
  if (!contents_ || !contents_->DeleteSelected()) return false;
  updateFlags_ |= kEditorDrawAll;
  // hot_ names an item by its place in the list, which a removal can shift; it stays 0 until a
  // mouse move reads the new hit map.
  hot_ = 0;
  return true;
}

void ViewEditorqvImpl::Copy() {
  if (contents_) contents_->CopySelected();
}

bool ViewEditorqvImpl::Cut() {
  if (drag_) return false;
  if (!contents_ || !contents_->CutSelected()) return false;
  updateFlags_ |= kEditorDrawAll;
  hot_ = 0;
  return true;
}

void ViewEditorqvImpl::Refresh() {
  // An exact comparison is enough: scale_ is a copy of what getScale returned at the last retool.
  if (page_ != nullptr && page_->getScale() != scale_) updateFlags_ |= kEditorRetool;
  Update();
}

void ViewEditorqvImpl::Update() {
  // Each step replaces the flags with the next lower one, so a retool runs through all three:
  // 0x20, 0x10, 0x04, then 0. Window()->update() only schedules the repaint.
  if (updateFlags_ & kEditorRetool) {
    retool();
    updateFlags_ = kEditorDrawAll;
  }
  if (updateFlags_ & kEditorDrawAll) {
    redrawAll();
    updateFlags_ = kEditorInvalidate;
  }
  if (updateFlags_ & kEditorInvalidate) {
    if (Window() != nullptr) Window()->update();
    updateFlags_ = 0;
  }
}

void ViewEditorqvImpl::retool() {
  if (page_ == nullptr) return;
  scale_ = page_->getScale();
  drag_.reset();
  contents_.reset();
  tools_.reset(createSizedDrawingTools(nullptr, width_, height_, 5, 4, scale_));
  // A window of no area has no tools: nothing is drawn, the mouse is ignored.
  hitMap_.reset(tools_ ? newDIBSect256(width_, height_) : nullptr);
  if (!tools_) return;
  tools_->ClearBackground();
  contents_.reset(newPageContents(page_, tools_.get()));
  hot_ = 0;
}

void ViewEditorqvImpl::redrawAll() {
  if (page_ == nullptr || !tools_ || !contents_) return;
  tools_->ClearBackground();
  // Items are painted in list order into both bitmaps, so where two overlap the later one covers
  // the earlier and is also the one the mouse finds.
  hitMap_->Fill(0);
  GdiDC* dc = tools_->GetMemDC();
  const int ox = tools_->GetOffsetX(), oy = tools_->GetOffsetY();
  drawBevelIn(dc, GdiRect{ox, oy, ox + tools_->GetWidth() - 3, oy + tools_->GetHeight() - 3},
              tools_->GetMediumLineWidth());
  std::unique_ptr<GdiDC> hitDC(GdiDC::onDevice(hitMap_->GetDC()));
  for (int32_t i = 0; i < contents_->Count(); ++i) {
    PageGrItem* item = contents_->Item(i);
    item->Draw(dc);
    // A hit map pixel has 8 bits: index 254 is stored as 255, and index 255 would no longer fit.
    // Items beyond that are still drawn, and the rubber band can still take them since it compares
    // rectangles.
    if (i < kEditorHitItems) {
      GdiBrush brush(false, dibPaletteColorRef(i + 1));
      item->PaintExtent(hitDC.get(), &brush);
    }
  }
}

void ViewEditorqvImpl::Paint(QPainter& painter) {
  if (!tools_) return;
  std::unique_ptr<GdiDC> dc(GdiDC::onPainter(&painter, width_, height_));
  const int w = tools_->GetOffsetX() + tools_->GetWidth();
  const int h = tools_->GetOffsetY() + tools_->GetHeight();
  if (!gdiBitBlt(dc.get(), 0, 0, w, h, tools_->GetMemDC(), 0, 0, kRopSrcCopy)) {
    Log(kLogErr, "paint: the page bitmap could not be copied");
  }
  // The window beyond the page keeps the dialog's face colour.
  GdiBrush face(false, gdiButtonFaceColor());
  dc->FillRect(GdiRect{w, 0, width_, height_}, &face);
  dc->FillRect(GdiRect{0, h, width_, height_}, &face);
  // This DC wraps the same painter, so it is released before the band is drawn with the painter
  // directly.
  dc.reset();
  if (!bandShown_) return;
  painter.setPen(QPen(QColor(255, 0, 0), 1, Qt::DashLine));
  painter.setBrush(Qt::NoBrush);
  painter.drawRect(band_.left, band_.top, band_.width(), band_.height());
}

void ViewEditorqvImpl::Sized(int width, int height) {
  trace(__FILE__, __LINE__, "do_resize(w=%d,h=%d) \n", width, height);
  if (width == width_ && height == height_) return;
  width_ = width;
  height_ = height;
  updateFlags_ |= kEditorRetool;
  // The host may skip the refresh, as the page pane does while hidden or in run mode; the flag
  // then waits for the next Update.
  if (host_ != nullptr) host_->RequestRefresh();
}

void ViewEditorqvImpl::PlaceNewItem(int x, int y) {
  const int32_t px = tools_->FromScreenX(x), py = tools_->FromScreenY(y);
  // A tool outside the table places nothing.
  const PageItemTool* tool = pageItemTool(tool_);
  PageItemDef* def = tool != nullptr && tool->place != nullptr ? tool->place(page_, tool_, px, py) : nullptr;
  if (def != nullptr) {
    // The page's counted pointer takes the definition first; the contents are then given the plain
    // pointer to it.
    page_->addItem(CountedPtr<PageItemDef>(def));
    contents_->AddItem(def);
    updateFlags_ |= kEditorDrawAll;
  }
  // Each placement places one item.
  if (host_ != nullptr) host_->UpdateToolbar();
  // The tool is cleared even when nothing was placed, so the next press selects again.
  SetTool(0);
}

// Picks the drag for a left press; null means the press is finished already. A chosen tool comes
// first, then empty ground starts a rubber band, and otherwise hot_ 3 means item 2.
DragProcessor* ViewEditorqvImpl::press(int x, int y, int keys) {
  if (Window() != nullptr) Window()->setFocus();
  if (tool_ != 0) return newNewItemDragProcessor(this);
  if (hot_ <= 0) return newViewerSelectionDragProcessor(this, x, y, keys);
  int32_t i = hot_ - 1;
  PageGrItem* item = contents_->Item(i);
  if (item == nullptr) return newViewerSelectionDragProcessor(this, x, y, keys);
  const bool ctrl = (keys & kMkControl) != 0;
  // Pressing an item that is already selected keeps the whole selection, so a group can be dragged
  // by one of its members.
  if (!item->IsSelected() && !ctrl) {
    contents_->ClearSelection();
    updateFlags_ |= kEditorDrawAll;
  }
  // Ctrl on a selected item takes it out of the selection and starts no drag.
  if (item->IsSelected() && ctrl) {
    contents_->Deselect(i);
    updateFlags_ |= kEditorDrawAll;
    return nullptr;
  }
  contents_->Select(i);
  // Raising changes the item's index, so i, hot_ and item are all taken anew from the returned
  // one.
  i = contents_->BringToFront(i);
  hot_ = i + 1;
  updateFlags_ |= kEditorDrawAll;
  item = contents_->Item(i);
  GrItem* graphic = item->GetGrItem();
  // A trend chart decides for itself whether the press starts a resize; if it declines, the press
  // moves the selection like any other.
  if (graphic != nullptr && graphic->GetKind() == kGrKindGraph &&
      graphic->OnMouseDown(x - item->ScreenX(), y - item->ScreenY(), static_cast<unsigned>(keys))) {
    return newGraphResizeDragProcessor(this, item);
  }
  return newItemMoverDragProcessor(this, x, y);
}

void ViewEditorqvImpl::Mouse(int button, int kind, int x, int y, int keys) {
  if (!contents_) return;
  if (button == kMouseLeft && kind == kMouseDown) {
    drag_.reset(press(x, y, keys));
    if (drag_) CaptureMouse(true);
  } else if (button == kMouseLeft && kind == kMouseDblClick) {
    edit(x, y);
  } else if (button == kMouseLeft && kind == kMouseUp) {
    if (drag_) {
      // The drop may place an item and so change the contents: the drag goes first.
      std::unique_ptr<DragProcessor> done = std::move(drag_);
      done->Drop(x, y);
      CaptureMouse(false);
    }
  } else if (button == kMouseMove || button == kMouseEnter) {
    // During a drag hot_ is left alone, and a pointer outside the hit map also leaves it at its
    // last value.
    if (drag_) {
      drag_->Move(x, y);
    } else if (hitMap_ && x >= 0 && y >= 0 && x < hitMap_->Width() && y < hitMap_->Height()) {
      hot_ = static_cast<int32_t>(hitMap_->GetPixel(x, y));
    }
  }
  Update();
}

void ViewEditorqvImpl::arrowMove(int dx, int dy) {
  // An arrow key is a complete drag from origin (0, 0), so dx and dy are the offset itself: an
  // item at x 50 goes to 51 in Move, and Drop sets 51 again.
  std::unique_ptr<DragProcessor> mover(newItemMoverDragProcessor(this, 0, 0));
  mover->Move(dx, dy);
  mover->Drop(dx, dy);
}

void ViewEditorqvImpl::KeyDown(int key, int) {
  if (!contents_) return;
  switch (key) {
    case kVkLeftArrow: arrowMove(-1, 0); break;
    case kVkUpArrow: arrowMove(0, -1); break;
    case kVkRightArrow: arrowMove(1, 0); break;
    case kVkDownArrow: arrowMove(0, 1); break;
    case kVkDeleteKey: Delete(); break;
    case 'C':
      if (controlHeld()) Copy();
      break;
    case 'V':
      if (controlHeld()) Paste();
      break;
    case 'X':
      if (controlHeld()) Cut();
      break;
    default: break;
  }
  Update();
}
