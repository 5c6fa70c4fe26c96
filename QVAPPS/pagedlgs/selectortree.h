// What the two point selectors share: the project's network in their tree
// control, the device whose blocks a tree node lists, and the listing of
// those blocks through the Analog and Digital filters.
#pragma once

#include <cstdint>
#include <vector>

#include "QVAPPS/deftree/defcordtree.h"
#include "forms_src/form.h"
#include "forms_src/treecontrol.h"

class DeviceDef;
class FncBlkDef;

// One row of a block list: the block and its index in the device.
struct ListedBlock {
  int32_t index;
  FncBlkDef* block;
  bool digital;
};

class SelectorTree {
 public:
  // The model over the form's tree control, filled with the network and
  // opened along first children. parent hears of the tree's selections.
  void build(Form* form, int treeId, TreeControlParent* parent);
  TreeCord keyOf(const TreeLoc& path) { return tree_.isEmpty() ? TreeCord() : tree_->keyOf(path); }
  // Expands the way to key's node and selects it (the selection comes back
  // through the parent); false when no node has that key.
  bool selectNode(const TreeCord& key);

 private:
  TreeControl* control_ = nullptr;
  CountedPtr<DefCordTree> tree_;
};

// The device whose blocks a node lists: a controller's internal device, a
// device node's device, none for other nodes. skipDefaultController: the
// controller named "DefaultController" (any case) lists nothing.
DeviceDef* blockSourceOf(const TreeCord& key, bool skipDefaultController);
// The blocks of the device in index order that pass the filters.
std::vector<ListedBlock> listBlocks(DeviceDef* device, bool analog, bool digital);
// Empties the list view and shows one row per block: its name and its
// picture (0 analog, 1 digital).
void showBlockRows(Form* form, int listId, const std::vector<ListedBlock>& rows);
// The picture of a block in the lists.
int32_t blockImage(FncBlkDef* block);
