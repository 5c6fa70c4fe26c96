#include "Quorvel/nodepane/nodepane.h"

#include <new>

#include "Quorvel/iodev/iodevhistory.h"
#include "Quorvel/nodepane/nodepane_ids.h"
#include "editor/iodev_prog/iodevprog.h"
#include "forms_src/form_tab.h"
#include "forms_src/formintl.h"
#include "forms_src/itemdef.h"
#include "model/controllerdef.h"
#include "model/devicedef.h"
#include "model/project_mgr.h"

namespace {

// The tab control grows with the pane.
const TabItemDef kNodeTabs(IDC_NODE_TABS, " Identification \t Program \t History ", nullptr, 2 + 8);
const ItemDef* const kDefs[] = {&kNodeTabs, nullptr};

}  // namespace

ControllerDefEditor::ControllerDefEditor(Form* parent)
    : Form(IDD_NODE_PANE, kDefs, parent, true) {
  Hide();  // until the main window places it
  ownCord_.clear();
  if (auto* tabs = dynamic_cast<FrmTabType*>(Intl()->Item(IDC_NODE_TABS))) {
    tabBarHeight_ = tabs->DisplayArea().top() - ItemTop(IDC_NODE_TABS);
  }
  ident_ = new ControllerDefIdent(this);
  pages_[kIdentTab] = ident_;
  pages_[kProgramTab] = makeIODEVProg(this);
  pages_[kHistoryTab] = new IODEVHistory(this);
  ident_->setRuntimeRebuilt([this] { retargetDeviceTabs(); });
  // Only the tab chosen shows; a child form starts visible.
  for (QVDevPage* p : pages_) p->hide();
}

// The pages are child forms of this one: they go first.
ControllerDefEditor::~ControllerDefEditor() {
  current_ = nullptr;
  for (QVDevPage*& p : pages_) {
    delete p;
    p = nullptr;
  }
  ident_ = nullptr;
}

void ControllerDefEditor::show() {
  Show();
  if (current_ != nullptr) current_->show();
}

void ControllerDefEditor::place(int32_t x, int32_t y, int32_t width, int32_t height) {
  MoveTo(x, y);
  ResizeItem(0, width, height);
  Show();
  if (current_ != nullptr) current_->show();
}

void ControllerDefEditor::hide() {
  for (QVDevPage* p : pages_) p->hide();
  Hide();
}

void ControllerDefEditor::setCord(DefCord cord) {
  // Nothing selected (a closed project among others): every tab lets go of
  // its definitions, not only the one shown.
  if (cord.isEmpty()) {
    ownCord_.clear();
    for (QVDevPage* p : pages_) p->setCord(cord);
    return;
  }
  ControllerDef* node = theProject ? theProject->controllerOfCord(cord) : nullptr;
  if (node == nullptr) return;
  ownCord_.clear();
  if (DeviceDef* own = node->getInternalDevice()) own->getCord(ownCord_);
  for (QVDevPage* p : pages_) p->setCord(cord);
  showTab(current_ != nullptr ? current_ : pages_[kIdentTab]);
}

bool ControllerDefEditor::newselect(int id, int ix, int) {
  if (id == IDC_NODE_TABS && ix >= 0 && ix < kTabCount) showTab(pages_[ix]);
  return true;
}

void ControllerDefEditor::showTab(QVDevPage* page) {
  if (page == nullptr) return;
  if (current_ != nullptr && current_ != page) current_->hide();
  current_ = page;
  if (!ownCord_.isEmpty()) page->setCord(ownCord_);
  placeCurrent();
}

// The display area of the tab control: below its tab bar.
void ControllerDefEditor::placeCurrent() {
  if (current_ == nullptr) return;
  current_->place(ItemLeft(IDC_NODE_TABS), ItemTop(IDC_NODE_TABS) + tabBarHeight_, ItemWidth(IDC_NODE_TABS),
                  ItemHeight(IDC_NODE_TABS) - tabBarHeight_);
}

void ControllerDefEditor::sized() { placeCurrent(); }

void ControllerDefEditor::releaseDeviceTabs() {
  DefCord none;
  none.clear();
  pages_[kProgramTab]->setCord(none);
  pages_[kHistoryTab]->setCord(none);
}

void ControllerDefEditor::retargetDeviceTabs() {
  if (ownCord_.isEmpty()) return;
  // The retrieved definition replaces the node: its own device is another.
  ControllerDef* node = theProject ? theProject->controllerOfCord(ident_->cord()) : nullptr;
  DefCord own;
  own.clear();
  if (node != nullptr && node->getInternalDevice() != nullptr) node->getInternalDevice()->getCord(own);
  ownCord_ = own;
  pages_[kProgramTab]->setCord(ownCord_);
  pages_[kHistoryTab]->setCord(ownCord_);
}

QVDevPagePlus* newNodePane(Form* parent) { return new (std::nothrow) ControllerDefEditor(parent); }
