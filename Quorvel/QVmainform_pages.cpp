// The graphic page commands of the main window: new, rename, title,
// duplicate and delete. They act on the page item the command is for (the
// selected one, or the one right-clicked).
#include <string>

#include "Quorvel/QVmainform.h"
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
