// What a form implements to host a tree view, and what the tree offers it
// back (through Form::Query on the tree's id).
#pragma once

#include <cstdint>

#include "forms_src/treeloc.h"

class TreeControlParent {
 public:
  virtual ~TreeControlParent() = default;
  virtual void TreeSelect(int, TreeLoc&) {}
  virtual void TreeDelKey(int) {}
  virtual void TreeExpanding(int, TreeLoc&) {}
  virtual void TreeCollapsed(int, TreeLoc&) {}
  virtual void TreeContextMenu(int, TreeLoc&) {}
  // True starts a drag of the node and fills the two drag values.
  virtual bool TreeBeginDrag(int, int32_t*, TreeLoc&) { return false; }
  // True accepts a drop on the node.
  virtual bool TreeDragOver(int, int32_t*, TreeLoc&) { return false; }
  // The drop happened; true gives the tree the focus.
  virtual bool TreeDrop(int, int32_t*, TreeLoc&) { return false; }
};

class TreeControl {
 public:
  virtual ~TreeControl() = default;
  virtual void InsertItem(TreeLoc& path, const char* text, int image, int selectedImage) = 0;
  virtual void SetItem(TreeLoc& path, const char* text, int image, int selectedImage) = 0;
  virtual void SetImages(TreeLoc& path, int image, int selectedImage) = 0;
  virtual void RemoveItem(TreeLoc& path) = 0;
  virtual void ExpandItem(TreeLoc& path) = 0;
  virtual void CollapseItem(TreeLoc& path) = 0;
  // The empty path selects nothing (the parent hears of it when an item was selected).
  virtual void SelectItem(TreeLoc& path) = 0;
};
