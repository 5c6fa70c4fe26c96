// The main window's project tree: placing items, the rebuild, selection,
// the delete key and drags of comms and devices.
#include "Quorvel/mainwnd/QVmainform.h"

#include <vector>

#include "QVAPPS/deftree/deftreefill.h"
#include "QVAPPS/deftree/treeplace.h"
#include "Quorvel/mainwnd/qvstudio_ids.h"
#include "model/commdef.h"
#include "model/controllerdef.h"
#include "model/devicedef.h"
#include "model/oemconfig.h"
#include "model/pagedef.h"
#include "model/project_mgr.h"
#include "qvtoolslib/textutil.h"

// An implicit node gets no item of its own: its children take its place at the location itself.
// For other keys the item must be added before its children, since they go below it. Either way
// the result is the place for the next sibling, which lets placeItem and appendChild chain one
// call after another.
TreeLoc QVMainFormImpl::addItemAt(TreeLoc location, const TreeCord& key) {
  if (isImplicitNode(key)) return addChildrenInPlace(location, key);
  tree_->addItem(location, key);
  addChildren(location, key);
  return location.NextSibling();
}

TreeLoc QVMainFormImpl::addChildrenInPlace(TreeLoc location, const TreeCord& key) {
  return addNetworkChildren(tree_.get(), location, key);
}

// Without a project the item stays childless. Levels below kTreeBlock leave their children to
// addNetworkChildren, while the viewer folder gets an item per page. The result depends on the
// location alone, not on how many children were added.
TreeLoc QVMainFormImpl::addChildren(TreeLoc location, const TreeCord& key) {
  if (!theProject) return location.NextSibling();
  TreeLoc child = location.Child(0);
  if (key.level < kTreeBlock) {
    addNetworkChildren(tree_.get(), child, key);
  } else if (key.level == kTreeViewerPages) {
    for (int32_t i = 0; i < theProject->pageCount(); ++i) {
      PageDef* page = theProject->getPage(i);
      // A page that is null leaves no gap, because child moves on only after an item was added.
      if (page == nullptr) continue;
      tree_->addItem(child, TreeCord::forPage(page->getName()));
      child = child.NextSibling();
    }
  }
  return location.NextSibling();
}

// Adds the key after the parent's present children and returns where its item stands. With three
// children and the folder at position 2, the folder is removed, the new item goes to 2 and the
// folder comes back at 3.
TreeLoc QVMainFormImpl::appendChild(TreeLoc parent, const TreeCord& key) {
  const int32_t n = tree_->childCount(parent);
  const TreeLoc last = parent.Child(n > 0 ? n - 1 : 0);
  if (n > 0 && staysLast(tree_->keyOf(last), key)) {
    // The folder stays last: the new item takes its place and the folder,
    // with its pages, comes again after it.
    tree_->removeItem(last);
    const TreeLoc next = addItemAt(last, key);
    const TreeCord folder = TreeCord::forLevel(kTreeViewerPages);
    addItemAt(next, folder);
    TreeLoc at(next);
    treeControl_->ExpandItem(at);
    // A location is a position, not an item: last named the folder before and names the new item
    // now.
    return last;
  }
  const TreeLoc at = parent.Child(n);
  addItemAt(at, key);
  return at;
}

// Refreshes the item and then, level by level, those below it. Children are matched by position
// and not by key, so the tree must already hold them in the project's order. From kTreeBlock on,
// which includes the viewer folder, just the item itself is refreshed.
void QVMainFormImpl::updateTreeItemAt(TreeLoc location, const TreeCord& key) {
  if (!isImplicitNode(key)) tree_->updateItem(location, key);
  if (!theProject || key.level >= kTreeBlock) return;
  int32_t i = 0;
  for (DefCord c = theProject->firstChildCord(key.cord); !c.isEmpty() && c.level < kTreeBlock;
       c = theProject->nextSiblingCord(c)) {
    const TreeCord child = TreeCord::fromCord(c);
    if (isImplicitNode(child)) continue;
    updateTreeItemAt(location.Child(i++), child);
  }
}

// Climbs first to the nearest ancestor with an item, because an implicit node's children stand
// among its parent's and can't be removed apart. Key and location must climb together. An empty
// key and location rebuild the whole tree.
void QVMainFormImpl::rebuildTree(TreeCord key, TreeLoc location) {
  while (key.level != kTreeRoot && isImplicitNode(key)) {
    key = key.parent();
    location = location.Parent();
  }
  tree_->removeChildren(location);
  addChildren(location, key);
  // At the root, removeChildren took the viewer folder away as well, so it is put back and opened
  // here.
  if (oemViewerEditorMenu()) {
    TreeLoc folder = appendChild(location, TreeCord::forLevel(kTreeViewerPages));
    treeControl_->ExpandItem(folder);
    projectOpen_ = true;
  }
}

// Looks the item up by key, so it also works after a rebuild, when locations taken earlier may
// name other items. A key not in the tree leaves the selection as it is.
void QVMainFormImpl::selectAndExpand(const TreeCord& key) {
  TreeLoc at = tree_->findItem(key);
  if (at.Depth() == 0) return;
  treeControl_->ExpandItem(at);
  treeControl_->SelectItem(at);
}

// Takes all the selection state from one key, before the menus and the pane are refreshed, so that
// both find the new selection. Commands work from commandLoc_, which can be saved and restored
// apart from selected_.
void QVMainFormImpl::TreeSelect(int id, TreeLoc& location) {
  const TreeCord key = tree_->keyOf(location);
  trace(__FILE__, __LINE__, "Tree Select (id=%d loc=%s level=%d)", id, location.Text(), key.level);
  selected_ = location;
  commandLoc_ = location;
  currentDef_ = key.cord;
  contextLevel_ = key.level;
  updateMenus();
  showPaneFor();
}

// The Delete key on the tree is the Delete Device command.
void QVMainFormImpl::TreeDelKey(int id) {
  trace(__FILE__, __LINE__, "Tree delkey(id=%d)", id);
  Action(ID_DELETE_DEVICE);
}

// Just notes where the drag began; the project stays untouched until TreeDrop. A location of depth
// 0 stands for no item.
bool QVMainFormImpl::TreeBeginDrag(int, int32_t*, TreeLoc& location) {
  if (location.Depth() == 0 || !isDraggable(tree_->keyOf(location).level)) return false;
  dragSource_ = location;
  return true;
}

// The tree asks before it offers a drop: comms and devices may take one.
bool QVMainFormImpl::TreeDragOver(int, int32_t*, TreeLoc& location) {
  if (location.Depth() == 0 || dragSource_.Depth() == 0) return false;
  return takesDrop(tree_->keyOf(location), tree_->keyOf(dragSource_));
}

bool QVMainFormImpl::TreeDrop(int, int32_t*, TreeLoc& location) {
  if (location.Depth() == 0 || dragSource_.Depth() == 0 || !theProject) return false;
  // The key is read before the rebuild, after which dragSource_ may name another item.
  const TreeCord source = tree_->keyOf(dragSource_);
  if (!dropTreeItem(source, tree_->keyOf(location))) return false;
  rebuildTree(TreeCord(), TreeLoc());
  selectAndExpand(source);
  return true;
}

TreeCord QVMainFormImpl::commandKey() { return tree_ ? tree_->keyOf(commandLoc_) : TreeCord(); }

void QVMainFormImpl::selectLocation(TreeLoc location) {
  if (location.Depth() > 0) {
    treeControl_->ExpandItem(location);
    treeControl_->SelectItem(location);
    return;
  }
  // There is no item to select, so the fields that TreeSelect sets are reset by hand, and the
  // menus and pane follow.
  selected_.Clear();
  commandLoc_.Clear();
  currentDef_.clear();
  contextLevel_ = kTreeRoot;
  updateMenus();
  showPaneFor();
}

TreeLoc QVMainFormImpl::placeItem(const TreeCord& key) {
  const TreeCord parent = placementParent(key);
  const TreeLoc parentLoc = parent.level == kTreeRoot ? TreeLoc() : tree_->findItem(parent);
  // The parent has no item to place anything under. Callers recognise the failure by the empty
  // location.
  if (parent.level != kTreeRoot && parentLoc.Depth() == 0) return TreeLoc();
  // The tree model appends only: the items from the new one's place on
  // are taken off and come again after it.
  const int32_t count = tree_->childCount(parentLoc);
  const int32_t index = placementIndex(key, count);
  std::vector<TreeCord> following;
  // With four children and index 2, the keys at 2 and 3 are kept, the items removed as 3 and then
  // 2, the new one added at 2 and the kept ones at 3 and 4. Removing from the back keeps the lower
  // positions valid.
  for (int32_t i = index; i < count; ++i) following.push_back(tree_->keyOf(parentLoc.Child(i)));
  for (int32_t i = count - 1; i >= index; --i) tree_->removeItem(parentLoc.Child(i));
  TreeLoc next = addItemAt(parentLoc.Child(index), key);
  for (const TreeCord& k : following) {
    TreeLoc at = next;
    next = addItemAt(at, k);
    if (k.level == kTreeViewerPages) treeControl_->ExpandItem(at);
  }
  return parentLoc.Child(index);
}

// The viewer folder in the tree is the sign that a project was started, so a second call does
// nothing.
void QVMainFormImpl::startProjectIfEmpty() {
  if (!oemViewerEditorMenu() || tree_->findItem(TreeCord::forLevel(kTreeViewerPages)).Depth() > 0) return;
  // The first thing added to an empty workbench starts a project.
  const TreeLoc selected = commandLoc_;
  TreeLoc folder = appendChild(TreeLoc(), TreeCord::forLevel(kTreeViewerPages));
  treeControl_->ExpandItem(folder);
  // Adding and expanding the folder must not change which item the running command acts on;
  // addDevices reads commandKey right after this call.
  commandLoc_ = selected;
  enableProjectCommands(true);
  projectOpen_ = true;
}

void QVMainFormImpl::noteProjectContent() {
  if (!theProject || tree_->childCount(TreeLoc()) == 0) return;
  enableProjectCommands(true);
  projectOpen_ = true;
}

// The panes are cleared while the definition still exists; deleteDevice takes it out of the
// project afterwards. commandLoc_ is not reset here, so the caller selects the returned parent
// next.
TreeLoc QVMainFormImpl::removeCommandItem(TreeLevel level) {
  clearPanes(releaseOfLevel(level));
  TreeLoc at = commandLoc_;
  const TreeLoc parent = at.Parent();
  if (selected_ == at) selected_.Clear();
  tree_->removeItem(at);
  return parent;
}

void QVMainFormImpl::updateTreeItem(DefCord cord) {
  if (selected_.Depth() == 0) return;
  // The cord is not looked up: it has to be that of the selected item, or the wrong item is
  // refreshed.
  updateTreeItemAt(selected_, TreeCord::fromCord(cord));
}

// The item goes below its own parent's item (a device's comm), in the
// project's order, whatever is selected: a scan list adds one device after
// the other, and the one added before is selected by then.
void QVMainFormImpl::addTreeItem(DefCord cord) {
  const TreeCord key = TreeCord::fromCord(cord);
  // An item already in the tree is neither added twice nor selected.
  if (tree_->findItem(key).Depth() > 0) return;
  TreeLoc at = placeItem(key);
  if (at.Depth() == 0) return;
  TreeLoc parent = at.Parent();
  if (parent.Depth() > 0) treeControl_->ExpandItem(parent);
  treeControl_->SelectItem(at);
}

void QVMainFormImpl::rebuildTree(DefCord cord) {
  rebuildTree(TreeCord(), TreeLoc());
  selectAndExpand(TreeCord::fromCord(cord));
}

void QVMainFormImpl::selectPage(const char* pageName) {
  TreeLoc at = tree_->findItem(TreeCord::forPage(pageName != nullptr ? pageName : ""));
  if (at.Depth() == 0) return;
  treeControl_->SelectItem(at);
}
