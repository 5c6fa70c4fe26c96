// The two small callback interfaces of hosted controls and trees: a mouse
// drag in progress inside a control, and the form that hosts a tree view.
#pragma once

#include "forms_src/treeloc.h"

// A mouse drag in progress inside a hosted control (client coordinates).
class DragProcessor {
 public:
  virtual ~DragProcessor() = default;
  virtual void Move(int x, int y) = 0;
  virtual void Drop(int x, int y) = 0;
};

// Callbacks of a form that hosts a tree view.
class TreeControlParent {
 public:
  virtual ~TreeControlParent() = default;
  virtual void TreeSelect(int, const TreeLoc&) {}
  virtual void TreeDelKey(int) {}
  virtual void TreeExpanding(int, const TreeLoc&) {}
  virtual void TreeCollapsed(int, const TreeLoc&) {}
  virtual void TreeContextMenu(int, const TreeLoc&) {}
  virtual bool TreeBeginDrag(int, int[2], const TreeLoc&) { return false; }
  virtual bool TreeDragOver(int, const int[2], const TreeLoc&) { return false; }
  virtual bool TreeDrop(int, const int[2], const TreeLoc&) { return false; }
};
