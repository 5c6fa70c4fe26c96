// The editor's drags: placing a new item, moving the selection, resizing a
// trend chart and the rubber band.
#include <algorithm>

#include "Graphics/gritem.h"
#include "QVAPPS/pageedit/vieweditorqv_impl.h"
#include "model/pagedef.h"
#include "model/pageitemdef.h"
#include "platform/gdi/gdisurface.h"

namespace {

// The editor's press makes one of these objects for a mouse button held down, feeds it pointer
// positions through Move and ends it with one Drop at the release. They change items through the
// editor's contents but never draw: they set update flags, and the editor's Update does the work
// afterwards. The mover and the resizer tell the page of the change in Drop, so a long drag
// reports once. Both hold plain PageGrItem pointers, so a drag must be gone before the contents
// are rebuilt.
class NewItemDragProcessor final : public DragProcessor {
 public:
  explicit NewItemDragProcessor(ViewEditorqvImpl* editor) : editor_(editor) {}
  void Move(int, int) override {}
  // The item goes where the button is released.
  void Drop(int x, int y) override { editor_->PlaceNewItem(x, y); }

 private:
  ViewEditorqvImpl* editor_;
};

class ItemMoverDragProcessor final : public DragProcessor {
 public:
  ItemMoverDragProcessor(ViewEditorqvImpl* editor, int originX, int originY)
      : originX_(originX), originY_(originY), editor_(editor) {
    PageContents* c = editor_->Contents();
    // The selection is read once, here: press must have selected and raised the items before it
    // makes the mover.
    for (int32_t i : c->GetSelection()) {
      PageGrItem* item = c->Item(i);
      items_.push_back({item->ScreenX(), item->ScreenY(), item});
    }
  }
  void Move(int x, int y) override {
    // Positions are worked out from the start, not from the last move: an item at 40 pressed at
    // 100 stands at 70 when the pointer is at 130. Repeating a position therefore adds nothing,
    // and Drop can call Move again.
    for (const Listed& l : items_) l.item->MoveTo(l.x + x - originX_, l.y + y - originY_);
    editor_->MarkFlags(kEditorDrawAll);
  }
  void Drop(int x, int y) override {
    Move(x, y);
    editor_->Page()->itemChanged();
  }

 private:
  struct Listed {
    int32_t x, y;
    PageGrItem* item;
  };
  int originX_, originY_;
  ViewEditorqvImpl* editor_;
  std::vector<Listed> items_;
};

class GraphResizeDragProcessor final : public DragProcessor {
 public:
  GraphResizeDragProcessor(ViewEditorqvImpl* editor, PageGrItem* item)
      : editor_(editor), item_(item), itemX_(item->ScreenX()), itemY_(item->ScreenY()) {}
  void Move(int x, int y) override {
    // The graphic gets coordinates relative to the item's corner, as press gave its OnMouseDown:
    // an item at 200 and a pointer at 260 give 60.
    item_->GetGrItem()->OnMouseMove(x - itemX_, y - itemY_);
    editor_->MarkFlags(kEditorDrawAll);
  }
  void Drop(int, int) override {
    SizedDrawingTools* t = editor_->Tools();
    // Until the release only the graphic has the new size, in screen units; the definition keeps
    // page units.
    item_->GetDef()->width = t->ToUnitsX(item_->GetGrItem()->GetWidth());
    item_->GetDef()->height = t->ToUnitsY(item_->GetGrItem()->GetHeight());
    editor_->Page()->itemChanged();
  }

 private:
  ViewEditorqvImpl* editor_;
  PageGrItem* item_;
  int32_t itemX_, itemY_;
};

class ViewerSelectionDragProcessor final : public DragProcessor {
 public:
  ViewerSelectionDragProcessor(ViewEditorqvImpl* editor, int x, int y, int keys) : x_(x), y_(y), editor_(editor) {
    PageContents* c = editor_->Contents();
    // With Ctrl held the old selection stays and the band adds to it.
    if ((keys & kMkControl) == 0 && !c->GetSelection().empty()) {
      c->ClearSelection();
      editor_->MarkFlags(kEditorDrawAll);
    }
  }
  void Move(int x, int y) override {
    editor_->SetBand(bandTo(x, y), true);
    // Paint lays the band over the finished bitmap, so no item needs drawing again.
    editor_->MarkFlags(kEditorInvalidate);
  }
  void Drop(int x, int y) override {
    const GdiRect band = bandTo(x, y);
    PageContents* c = editor_->Contents();
    for (int32_t i = 0; i < c->Count(); ++i) {
      const GdiRect r = c->Item(i)->GetRect();
      // Wholly inside: an item the band only touches is not taken.
      if (gdiIntersect(band, r) == r) c->Select(i);
    }
    // Raising can renumber the items, so it waits until the loop is done, and the hot number is
    // dropped with it.
    c->BringToFront(c->GetSelection());
    editor_->SetHot(0);
    editor_->SetBand(band, false);
    editor_->MarkFlags(kEditorDrawAll);
  }

 private:
  GdiRect bandTo(int x, int y) const {
    // Sorting the corners lets the band run up or left: from (80, 50) to (30, 90) it is 30, 50,
    // 80, 90.
    return GdiRect{std::min(x_, x), std::min(y_, y), std::max(x_, x), std::max(y_, y)};
  }
  int x_, y_;
  ViewEditorqvImpl* editor_;
};

}  // namespace

// The caller owns the returned drag, here and in the three functions below.
DragProcessor* newNewItemDragProcessor(ViewEditorqvImpl* editor) {
  return new NewItemDragProcessor(editor);
}
DragProcessor* newItemMoverDragProcessor(ViewEditorqvImpl* editor, int originX, int originY) {
  return new ItemMoverDragProcessor(editor, originX, originY);
}
DragProcessor* newGraphResizeDragProcessor(ViewEditorqvImpl* editor, PageGrItem* item) {
  return new GraphResizeDragProcessor(editor, item);
}
DragProcessor* newViewerSelectionDragProcessor(ViewEditorqvImpl* editor, int x, int y, int keys) {
  return new ViewerSelectionDragProcessor(editor, x, y, keys);
}
