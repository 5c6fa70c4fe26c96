// The main window's tree-update part, for the panes that rename, add or
// replace definitions: the project tree follows them.
#pragma once

#include "model/defcord.h"

class MainFormTree {
 public:
  virtual ~MainFormTree() = default;
  // The selected tree item and its children take the definition's new keys
  // and labels.
  virtual void updateTreeItem(DefCord /*cord*/) {}
  // Adds the definition's item under its parent's item (a device's under its
  // comm's), whatever is selected, and selects it.
  virtual void addTreeItem(DefCord /*cord*/) {}
  virtual void nop() {}
  // Rebuilds the whole tree and selects the definition's item.
  virtual void rebuildTree(DefCord /*cord*/) {}
  // The panes let go of a node's definitions before they are replaced.
  virtual void releasePanes() {}
};

// The installed main window's part; null while none is installed.
MainFormTree* mainFormTree();
