// A mouse drag in progress inside a hosted control; the tree's parent
// interface comes with the tree control.
#pragma once

#include "forms_src/treecontrol.h"  // TreeControlParent

// A mouse drag in progress inside a hosted control (client coordinates).
class DragProcessor {
 public:
  virtual ~DragProcessor() = default;
  virtual void Move(int x, int y) = 0;
  virtual void Drop(int x, int y) = 0;
};
