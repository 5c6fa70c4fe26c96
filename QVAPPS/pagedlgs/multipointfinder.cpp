// The multi point selector (dialog 568): the blocks a trend chart shows,
// gathered from any devices of the project into one ordered list.
#include <algorithm>

#include "QVAPPS/pagedlgs/pagedlgs.h"
#include "QVAPPS/pagedlgs/pagedlgs_ids.h"
#include "QVAPPS/pagedlgs/selectortree.h"
#include "model/fncblkdef.h"
#include "model/project_mgr.h"
#include "qvtoolslib/textutil.h"

namespace {

// Lets the user pick blocks from a device tree into an ordered list. Selecting a tree node or
// switching the analog and digital filters refills the block list; Add and Remove then move marked
// blocks into or out of the chosen list, which is redrawn as a whole. Both lists exist twice, as
// rows in the control and as entries in a vector, and selection reports find their entry by row
// number, so the two must stay in the same order.
const int kBlockIcons[] = {IDI_BLOCK_ANALOG, IDI_BLOCK_DIGITAL, 0};
const TreeItemDef kTreeDef(IDC_PD_TREE, IDB_SELECTOR_TREE_IMAGES, SELECTOR_TREE_IMAGE_COUNT, 0);
const ListItemDef kBlocksDef(IDC_PD_BLOCKS, "Name", 16, kBlockIcons, nullptr, nullptr, 0);
const ListItemDef kChosenDef(IDC_PD_CHOSEN, "Point", 16, kBlockIcons, nullptr, nullptr, 0);
const ItemDef* const kDefs[] = {&kTreeDef, &kBlocksDef, &kChosenDef, nullptr};

constexpr int kListImage = 0x1000000;

// A block in one of the lists, with marked following the selection of the row at the same index.
struct Entry {
  FncBlkDef* block;
  bool marked;
};

class MultiPointFinderForm : public Form, public TreeControlParent {
 public:
  MultiPointFinderForm(Form* parent, std::vector<FncBlkDef*>& blocks)
      : Form(IDD_MULTI_POINT_FINDER, kDefs, parent, true), blocks_(blocks) {
    trace(__FILE__, __LINE__, "MultiPointFinderForm blocks=%d", static_cast<int>(blocks.size()));
    for (FncBlkDef* b : blocks) {
      // Null pointers and repeats in the caller's list are dropped, so the result can be shorter
      // than the input even without an edit.
      if (b != nullptr && !isChosen(b)) chosen_.push_back({b, false});
    }
    SetNum(IDC_PD_ANALOG, 1);
    SetNum(IDC_PD_DIGITAL, 1);
    showChosen();
    tree_.build(this, IDC_PD_TREE, this);
    if (!chosen_.empty()) {
      DefCord c;
      chosen_.back().block->getCord(c);
      // Opens the tree at the device of the last chosen block, where the user is likely to go on.
      tree_.selectNode(TreeCord::fromCord(DefCord::withLevel(c, kCordDevice)));
    }
  }

  bool Action(int id) override {
    trace(__FILE__, __LINE__, "MultiPointFinderForm::Action id=%d", id);
    switch (id) {
      case IDC_PD_ADD:
        addMarked();
        return true;
      case IDC_PD_REMOVE:
        removeMarked();
        return true;
      case IDC_PD_OK:
      case IDC_PD_BLOCKS:
        // The caller's vector is changed only here; closing the dialog by another way leaves it as
        // it was.
        blocks_.clear();
        for (const Entry& e : chosen_) blocks_.push_back(e.block);
        Close();
        return true;
      default:
        return Form::Action(id);
    }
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
      case IDC_PD_BLOCKS:
        mark(listed_, ix, select != 0);
        break;
      case IDC_PD_CHOSEN:
        mark(chosen_, ix, select != 0);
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
  static void mark(std::vector<Entry>& list, int ix, bool on) {
    // Rows outside the vector are ignored, which covers reports that arrive while the list is
    // emptied or being refilled.
    if (ix >= 0 && ix < static_cast<int>(list.size())) list[ix].marked = on;
  }

  bool isChosen(FncBlkDef* b) const {
    return std::any_of(chosen_.begin(), chosen_.end(), [b](const Entry& e) { return e.block == b; });
  }

  void fillList() {
    listed_.clear();
    std::vector<ListedBlock> rows = listBlocks(blockSourceOf(node_, false), analog_, digital_);
    showBlockRows(this, IDC_PD_BLOCKS, rows);
    // Clearing the view reported its old rows; the entries start afresh.
    listed_.clear();
    for (const ListedBlock& r : rows) listed_.push_back({r.block, false});
  }

  void addMarked() {
    for (const Entry& e : listed_) {
      // Tested against chosen_ as it grows, so a block is added once at most; new blocks go to the
      // end in list order.
      if (e.marked && !isChosen(e.block)) chosen_.push_back({e.block, false});
    }
    showChosen();
  }

  void removeMarked() {
    // Runs from the back so that an erase does not shift entries still to be visited: with the
    // first two of three marked, index 1 goes first, then index 0.
    for (size_t i = chosen_.size(); i-- > 0;) {
      if (chosen_[i].marked) chosen_.erase(chosen_.begin() + static_cast<std::ptrdiff_t>(i));
    }
    showChosen();
  }

  // One row per chosen block: its path below the level all of them share.
  void showChosen() {
    Delete(IDC_PD_CHOSEN, -1);
    // Reset after the view is emptied, because the new rows start unselected and a leftover mark
    // would make Remove take a block the user did not select.
    for (Entry& e : chosen_) e.marked = false;
    std::vector<QVDef*> defs;
    for (const Entry& e : chosen_) defs.push_back(e.block);
    // Worked out anew on each call, since adding or removing a block can change the level they
    // share and with it the text of the other rows.
    const int32_t level = commonCordLevel(defs);
    for (size_t r = 0; r < chosen_.size(); ++r) {
      char text[256] = {};
      DefCord c;
      chosen_[r].block->getCord(c);
      if (theProject) theProject->cordText(text, sizeof text, c, level);
      SetText(IDC_PD_CHOSEN, text, -2);
      // Row r was just added for chosen_[r], so the icon lands on the right row.
      SetNum(IDC_PD_CHOSEN, kListImage | blockImage(chosen_[r].block), static_cast<int>(r));
    }
  }

  // A reference to the caller's vector, which must exist until the dialog is closed.
  std::vector<FncBlkDef*>& blocks_;
  std::vector<Entry> chosen_;
  std::vector<Entry> listed_;
  SelectorTree tree_;
  TreeCord node_;
  bool analog_ = true;
  bool digital_ = true;
};

}  // namespace

// Blocks until the dialog is closed; the list is then either replaced by the chosen blocks or
// unchanged.
void showMultiPointFinder(Form* parent, std::vector<FncBlkDef*>& blocks) {
  auto* f = new MultiPointFinderForm(parent, blocks);
  f->DoModal();
  delete f;
}
