// The page editor's model of one page: one PageGrItem per item definition
// of the page (the definition, its graphic item, whether it is selected), in
// drawing order (the last is drawn on top). Selection, reordering, deleting
// and the clipboard commands act on the page definition and the list alike;
// every change of the selection is told to the main window, which enables
// or grays its Cut, Copy and Delete commands.
#pragma once

#include <cstdint>
#include <vector>

#include "qvtoolslib/countedptr.h"

class GdiBrush;
class GdiDC;
class GrItem;
class PageDef;
class PageItemDef;
class SizedDrawingTools;
struct GdiRect;

class PageGrItem {
 public:
  virtual ~PageGrItem() = default;
  virtual void Draw(GdiDC* hdc) = 0;
  // Paints the item's extent (the hit map).
  virtual void PaintExtent(GdiDC* hdc, GdiBrush* brush) = 0;
  // The screen rectangle {left, top, right, bottom}.
  virtual GdiRect GetRect() = 0;
  virtual bool IsSelected() = 0;
  // Moves the definition to the screen point (kept in page units).
  virtual void MoveTo(int32_t x, int32_t y) = 0;
  virtual int32_t ScreenX() = 0;
  virtual int32_t ScreenY() = 0;
  virtual PageItemDef* GetDef() = 0;
  virtual GrItem* GetGrItem() = 0;
  // (Re)builds the graphic item from the definition.
  virtual void MakeGrItem() = 0;
  virtual void SetSelected(bool selected) = 0;
};

class PageContents {
 public:
  virtual ~PageContents() = default;
  virtual int32_t Count() = 0;
  // None outside 0..Count()-1.
  virtual PageGrItem* Item(int32_t i) = 0;
  // Wraps a definition already in the page; returns its index.
  virtual int32_t AddItem(PageItemDef* def) = 0;
  // The selected indices, ascending.
  virtual std::vector<int32_t> GetSelection() = 0;
  virtual void ClearSelection() = 0;
  virtual void Select(int32_t i) = 0;
  // Moves the listed items to the end of the list, keeping their order.
  virtual void BringToFront(const std::vector<int32_t>& indices) = 0;
  // Moves item i to the end; returns Count() - 1.
  virtual int32_t BringToFront(int32_t i) = 0;
  virtual void Deselect(int32_t i) = 0;
  // Deep copies of the clipboard's items, added on top and selected; true
  // when the clipboard held anything.
  virtual bool Paste() = 0;
  virtual bool DeleteSelected() = 0;
  // An empty selection empties the clipboard.
  virtual void CopySelected() = 0;
  virtual bool CutSelected() = 0;
};

// The contents of the page, drawn with the tools (neither owned).
PageContents* newPageContents(PageDef* page, SizedDrawingTools* tools);
