/*
 * Mirrors the open project's definitions as tree items and opens the tree along a path. The node
 * and children functions call each other down the levels, and each hands back the location where
 * the next item belongs, so a caller must carry it on. A fill empties the root first.
 */
#include "QVAPPS/deftree/deftreefill.h"

#include "model/project_mgr.h"

TreeLoc addNetworkNode(DefCordTree* tree, TreeLoc location, const TreeCord& key) {
  if (isImplicitNode(key)) return addNetworkChildren(tree, location, key);
  tree->addItem(location, key);
  // The end location of the children is dropped because the next item goes beside this one, not
  // below it.
  addNetworkChildren(tree, location.Child(0), key);
  return location.NextSibling();
}

TreeLoc addNetworkChildren(DefCordTree* tree, TreeLoc location, const TreeCord& key) {
  // A device ends the recursion, so its blocks are not asked for.
  if (!theProject || key.level >= kTreeDevice) return location;
  for (DefCord c = theProject->firstChildCord(key.cord); !c.isEmpty() && c.level <= kTreeDevice;
       c = theProject->nextSiblingCord(c)) {
    location = addNetworkNode(tree, location, TreeCord::fromCord(c));
  }
  return location;
}

void fillNetworkTree(DefCordTree* tree) {
  if (tree == nullptr) return;
  tree->removeChildren(TreeLoc());
  addNetworkChildren(tree, TreeLoc().Child(0), TreeCord());
}

void openFirstChildren(DefCordTree* tree, TreeControl* control) {
  if (tree == nullptr || control == nullptr) return;
  TreeLoc at;
  while (tree->childCount(at) > 0 && at.Depth() < TreeLoc::kMaxDepth) {
    at = at.Child(0);
    control->ExpandItem(at);
  }
}

void expandAndSelect(TreeControl* control, const TreeLoc& path) {
  if (control == nullptr || path.Depth() == 0) return;
  TreeLoc at;
  for (int i = 0; i < path.Depth(); ++i) {
    at = at.Child(path.At(i));
    control->ExpandItem(at);
  }
  control->SelectItem(at);
}
