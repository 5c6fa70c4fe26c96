// The graphic page commands of the main window: new, rename, title,
// duplicate and delete. They act on the page item the command is for (the
// selected one, or the one right-clicked).
#include <string>

#include "QVAPPS/pagedlgs/pagedlgs.h"
#include "Quorvel/mainwnd/QVmainform.h"
#include "model/pagedef.h"
#include "model/project_mgr.h"
#include "qvtoolslib/textutil.h"

PageDef* QVMainFormImpl::selectedPage(int32_t* index) {
  const TreeCord key = tree_->keyOf(commandLoc_);
  if (!theProject || key.level != kTreePage) return nullptr;
  const int32_t ix = theProject->findPage(key.name);
  if (index != nullptr) *index = ix;
  return ix >= 0 ? theProject->getPage(ix) : nullptr;
}

void QVMainFormImpl::newPage() {
  TreeLoc folder = commandLoc_;
  if (!theProject || tree_->keyOf(folder).level != kTreeViewerPages) return;
  char name[kPageTextSize] = "Untitled";
  if (!showNewPageDlg(this, name, sizeof name, false)) return;
  PageDef* page = theProject->addPage(name);
  if (page == nullptr) return;
  TreeLoc at = appendChild(folder, TreeCord::forPage(page->getName()));
  treeControl_->ExpandItem(folder);
  treeControl_->SelectItem(at);
  updateMenus();
}

void QVMainFormImpl::renamePage() {
  PageDef* page = selectedPage();
  if (page == nullptr) return;
  char name[kPageTextSize];
  copyString(name, page->getName(), sizeof name);
  const bool shown = std::string(name) == currentPageName_;
  if (!showNewPageDlg(this, name, sizeof name, true)) return;
  page->setName(name);
  tree_->updateItem(commandLoc_, TreeCord::forPage(page->getName()));
  if (shown) copyString(currentPageName_, page->getName(), sizeof currentPageName_);
}

// The title is the page's background text.
void QVMainFormImpl::editPageTitle() {
  PageDef* page = selectedPage();
  if (page == nullptr) return;
  char title[kPageTextSize];
  copyString(title, page->getBackground(), sizeof title);
  if (!showRenameDlg(this, title, sizeof title)) return;
  if (std::string(title) == page->getBackground()) return;
  page->setBackground(title);
  // The page says nothing of a new title itself: without this the change
  // would go unsaved at Close without a question.
  page->itemChanged();
}

void QVMainFormImpl::duplicatePage() {
  int32_t ix = -1;
  PageDef* page = selectedPage(&ix);
  if (page == nullptr) return;
  char name[kPageTextSize];
  copyString(name, page->getName(), sizeof name);
  if (!showNewPageDlg(this, name, sizeof name, false)) return;
  PageDef* copy = theProject->copyPage(ix, name);
  if (copy == nullptr) return;
  TreeLoc at = appendChild(commandLoc_.Parent(), TreeCord::forPage(copy->getName()));
  treeControl_->SelectItem(at);
}

// No question is asked.
void QVMainFormImpl::deletePage() {
  int32_t ix = -1;
  PageDef* page = selectedPage(&ix);
  if (page == nullptr) return;
  TreeLoc at = commandLoc_;
  TreeLoc folder = at.Parent();
  // The pane must not keep showing a page that is gone.
  if (std::string(page->getName()) == currentPageName_) {
    pagePane_->setPage(nullptr);
    currentPageName_[0] = '\0';
  }
  theProject->removePage(ix);
  tree_->removeItem(at);
  if (selected_ == at) selected_.Clear();
  commandLoc_ = folder;
  treeControl_->SelectItem(folder);
  updateMenus();
}
