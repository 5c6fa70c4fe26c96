/*
 * Puts the project's network into a dialog's tree control and supplies the blocks behind the node
 * the user picks. A node key goes through blockSourceOf to a device, listBlocks filters that
 * device's blocks, and showBlockRows writes them in vector order, so a view row doubles as an
 * index into the vector. build has to come before selectNode, which finds nothing while the model
 * is empty.
 */
#include "QVAPPS/pagedlgs/selectortree.h"

#include <strings.h>

#include "QVAPPS/deftree/deftreefill.h"
#include "model/controllerdef.h"
#include "model/devicedef.h"
#include "model/fncblkdef.h"
#include "model/project_mgr.h"

namespace {

// The list view takes a row's picture with this bit set.
constexpr int kListImage = 0x1000000;
constexpr int32_t kAllBlocks = 63;

}  // namespace

void SelectorTree::build(Form* form, int treeId, TreeControlParent* parent) {
  control_ = static_cast<TreeControl*>(form->Query(treeId, parent));
  tree_ = newDefCordTree(control_);
  fillNetworkTree(tree_.get());
  openFirstChildren(tree_.get(), control_);
}

bool SelectorTree::selectNode(const TreeCord& key) {
  if (tree_.isEmpty() || key.isEmpty()) return false;
  const TreeLoc at = tree_->findItem(key);
  if (at.Depth() == 0) return false;
  expandAndSelect(control_, at);
  return true;
}

DeviceDef* blockSourceOf(const TreeCord& key, bool skipDefaultController) {
  if (!theProject) return nullptr;
  if (key.level == kTreeController) {
    ControllerDef* c = theProject->controllerOfCord(key.cord);
    if (c == nullptr) return nullptr;
    if (skipDefaultController && strcasecmp(c->getName(), "DefaultController") == 0) return nullptr;
    return c->getInternalDevice();
  }
  if (key.level == kTreeDevice) return theProject->deviceOfCord(key.cord);
  return nullptr;
}

std::vector<ListedBlock> listBlocks(DeviceDef* device, bool analog, bool digital) {
  std::vector<ListedBlock> rows;
  if (device == nullptr) return rows;
  const int32_t n = device->countBlocks(kAllBlocks);
  for (int32_t i = 0; i < n; ++i) {
    CountedPtr<FncBlkDef> b = device->getBlockAt(i);
    if (b.isEmpty()) continue;
    // The row keeps the device index i, not its own position: with analog off and an analog block
    // before a digital one, row 0 holds index 1. Its bare pointer holds no reference, so the
    // device must keep the block.
    const bool isDigital = b->isDigital();
    if (isDigital ? digital : analog) rows.push_back({i, b.get(), isDigital});
  }
  return rows;
}

int32_t blockImage(FncBlkDef* block) { return block != nullptr && block->isDigital() ? 1 : 0; }

void showBlockRows(Form* form, int listId, const std::vector<ListedBlock>& rows) {
  form->Delete(listId, -1);
  for (size_t r = 0; r < rows.size(); ++r) {
    // The text goes in first because the picture is then set on row r.
    form->SetText(listId, rows[r].block->getName(), -2);
    form->SetNum(listId, kListImage | (rows[r].digital ? 1 : 0), static_cast<int>(r));
  }
}
