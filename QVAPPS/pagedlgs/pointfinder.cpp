// The single point selector (dialog 103): binds one bar graph, LED or
// numeric item to a block of the project.
#include <cstring>

#include "QVAPPS/pagedlgs/pagedlgs.h"
#include "QVAPPS/pagedlgs/pagedlgs_ids.h"
#include "QVAPPS/pagedlgs/selectortree.h"
#include "model/blk_value.h"
#include "model/devicedef.h"
#include "model/fncblkdef.h"
#include "model/pageitemdef.h"
#include "model/pageitemkinds.h"
#include "model/project_mgr.h"
#include "qvtoolslib/textutil.h"

namespace {

const int kBlockIcons[] = {IDI_BLOCK_ANALOG, IDI_BLOCK_DIGITAL, 0};
const TreeItemDef kTreeDef(IDC_PD_TREE, IDB_SELECTOR_TREE_IMAGES, SELECTOR_TREE_IMAGE_COUNT, 0);
const ListItemDef kListDef(IDC_PD_LIST, "Name", 16, kBlockIcons, nullptr, nullptr, 0);
const ItemDef* const kDefs[] = {&kTreeDef, &kListDef, nullptr};

class PointFinderForm : public Form, public TreeControlParent {
 public:
  PointFinderForm(Form* parent, PointItemDef* item)
      : Form(IDD_POINT_FINDER, kDefs, parent, true), item_(item), current_(blockOfPointItem(item)) {
    trace(__FILE__, __LINE__, "PointFinderForm kind=%d", item->itemKind());
    // An LED shows a digital value; the other point items analog ones (the
    // kind table says which kinds are digital).
    digital_ = pageItemShowsDigital(item->itemKind());
    analog_ = !digital_;
    readOnly_ = item->readOnly != 0;
    SetNum(IDC_PD_ANALOG, analog_ ? 1 : 0);
    SetNum(IDC_PD_DIGITAL, digital_ ? 1 : 0);
    SetNum(IDC_PD_READ_ONLY, readOnly_ ? 1 : 0);
    tree_.build(this, IDC_PD_TREE, this);
    if (current_ != nullptr) tree_.selectNode(nodeOfBlock(current_));
  }

  bool Action(int id) override {
    trace(__FILE__, __LINE__, "PointFinderForm::Action id=%d", id);
    if (id == IDC_PD_OK || id == IDC_PD_LIST) {
      accept();
      Close();
      return true;
    }
    return Form::Action(id);
  }

  bool newselect(int id, int ix, int select) override {
    switch (id) {
      case IDC_PD_ANALOG:
        analog_ = select != 0;
        fillList();
        break;
      case IDC_PD_DIGITAL:
        digital_ = select != 0;
        fillList();
        break;
      case IDC_PD_READ_ONLY:
        readOnly_ = select != 0;
        break;
      case IDC_PD_LIST:
        if (select != 0) {
          row_ = ix;
        } else if (row_ == ix) {
          row_ = -1;
        }
        break;
      default:
        break;
    }
    return true;
  }

  void TreeSelect(int, TreeLoc& path) override {
    node_ = tree_.keyOf(path);
    fillList();
  }

 private:
  // A block on a controller's internal comm is shown on the controller's
  // node (the internal comm and its device have none).
  static TreeCord nodeOfBlock(FncBlkDef* block) {
    DefCord c;
    block->getCord(c);
    const bool internal = std::strcmp(c.commName, kInternalCommName) == 0;
    return TreeCord::fromCord(DefCord::withLevel(c, internal ? kCordController : kCordDevice));
  }

  void fillList() {
    row_ = -1;
    rows_.clear();
    DeviceDef* device = blockSourceOf(node_, true);
    // A node without blocks is forgotten, so "Ok" then changes nothing.
    if (device == nullptr) node_ = TreeCord();
    // The row table is as long as the device's listed blocks.
    rows_ = listBlocks(device, analog_, digital_);
    showBlockRows(this, IDC_PD_LIST, rows_);
    row_ = -1;
    for (size_t r = 0; r < rows_.size(); ++r) {
      if (current_ == nullptr || rows_[r].block != current_) continue;
      Select(IDC_PD_LIST, static_cast<int>(r));
      row_ = static_cast<int>(r);
      break;
    }
  }

  void accept() {
    if (node_.isEmpty() || row_ < 0 || row_ >= static_cast<int>(rows_.size())) return;
    DeviceDef* device = blockSourceOf(node_, true);
    if (device == nullptr) return;
    CountedPtr<FncBlkDef> block = device->getBlockAt(rows_[row_].index);
    if (block.isEmpty()) return;
    item_->setCord(block.get());
    item_->readOnly = readOnly_ ? 1 : 0;
  }

  PointItemDef* item_;
  FncBlkDef* current_;
  SelectorTree tree_;
  TreeCord node_;
  std::vector<ListedBlock> rows_;
  int row_ = -1;
  bool analog_ = false;
  bool digital_ = false;
  bool readOnly_ = false;
};

}  // namespace

void showPointFinder(Form* parent, PointItemDef* item) {
  if (item == nullptr) return;
  auto* f = new PointFinderForm(parent, item);
  f->DoModal();
  delete f;
}
