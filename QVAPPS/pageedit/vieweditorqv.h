// The page editor: a hosted control in which a graphic page is laid out. It
// draws the page's items as they will look (without live values), places
// new items with the host's chosen tool, selects by click, Ctrl-click or
// rubber band, moves the selection with the mouse or the arrow keys,
// resizes trend charts, opens an item's property dialog on a double click
// and carries out cut, copy, paste and delete. The workbench registers it
// as control 128; the host hands itself over through Query (a
// ViewqvParent*) and gets the ViewEditorqv back.
#pragma once

#include <cstdint>

class PageDef;

constexpr int kPageEditorControlId = 128;

class ViewEditorqv {
 public:
  virtual ~ViewEditorqv() = default;
  // Edits this page (not owned); the next update lays it out anew.
  virtual void SetPage(PageDef* page) = 0;
  // The placement tool: 0 none, else a page item kind 1..9.
  virtual void SetTool(int32_t kind) = 0;
  virtual bool Paste() = 0;
  virtual bool Delete() = 0;
  virtual void Copy() = 0;
  virtual bool Cut() = 0;
  // Lays the page out again when its scale changed, then does the pending
  // update.
  virtual void Refresh() = 0;
};

class ViewqvParent {
 public:
  virtual ~ViewqvParent() = default;
  // Shows the Pointer button as chosen (a placement has cleared the tool).
  virtual void UpdateToolbar() = 0;
  virtual void Close() = 0;
  // The control's size changed.
  virtual void RequestRefresh() = 0;
};

// Registers the control's factory under the id.
void registerViewEditorqvControl(int controlId);
