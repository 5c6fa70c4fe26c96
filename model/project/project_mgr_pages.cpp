// The project manager's pages, users and start page.
#include <cinttypes>
#include <cstring>
#include <new>

#include "model/project_mgr_impl.h"
#include "qvtoolslib/textutil.h"

namespace {

// Edits the pages, users and start page held in data_, and marks the project as changed when an
// edit succeeds. Items are reached by index, and an index out of range gives null or does nothing.
// Pages can also be found by name, which uniquePageName uses to test its candidates. None of this
// touches the runtime table, so no lock is taken.
template <class T>
bool pageIndexIn(const std::vector<T>& list, int32_t index) {
  return index >= 0 && static_cast<size_t>(index) < list.size();
}

}  // namespace

void ProjectMgrImpl::setStartPage(const char* name) {
  const char* text = name != nullptr ? name : "";
  // Setting the same text again must not mark the project as changed.
  if (std::strcmp(text, data_.startPage) == 0) return;
  copyString(data_.startPage, text, sizeof(data_.startPage));
  changed();
}

ProjectUser* ProjectMgrImpl::getUser(int32_t index) {
  return pageIndexIn(data_.users, index) ? data_.users[static_cast<size_t>(index)].get() : nullptr;
}

void ProjectMgrImpl::addUser(const char* name, const char* password, const char* homePage) {
  // The new user starts zeroed, so no stray memory reaches the file, where users are stored as raw
  // bytes. With no memory left, nothing is added.
  CountedPtr<ProjectUser> user(new (std::nothrow) ProjectUser);
  if (user.isEmpty()) return;
  copyString(user->name, name != nullptr ? name : "", sizeof(user->name));
  copyString(user->password, password != nullptr ? password : "", sizeof(user->password));
  copyString(user->homePage, homePage != nullptr ? homePage : "", sizeof(user->homePage));
  data_.users.push_back(user);
  dirty_ = 1;
}

void ProjectMgrImpl::removeUser(int32_t index) {
  if (!pageIndexIn(data_.users, index)) return;
  data_.users.erase(data_.users.begin() + index);
  dirty_ = 1;
}

int32_t ProjectMgrImpl::findPage(const char* name) {
  if (name == nullptr) return -1;
  for (size_t i = 0; i < data_.pages.size(); ++i)
    if (std::strcmp(data_.pages[i]->getName(), name) == 0) return static_cast<int32_t>(i);
  return -1;
}

PageDef* ProjectMgrImpl::getPage(int32_t index) {
  return pageIndexIn(data_.pages, index) ? data_.pages[static_cast<size_t>(index)].get() : nullptr;
}

// A name already in use is accepted; findPage then reaches only the first page that has it.
PageDef* ProjectMgrImpl::addPage(const char* name) {
  CountedPtr<PageDef> page(new (std::nothrow) PageDef(static_cast<PageDefParent*>(this), name));
  if (page.isEmpty()) return nullptr;
  data_.pages.push_back(page);
  dirty_ = 1;
  return page.get();
}

void ProjectMgrImpl::removePage(int32_t index) {
  if (!pageIndexIn(data_.pages, index)) return;
  data_.pages.erase(data_.pages.begin() + index);
  dirty_ = 1;
}

PageDef* ProjectMgrImpl::copyPage(int32_t index, const char* name) {
  if (!pageIndexIn(data_.pages, index)) return nullptr;
  // Refers to the page itself, not to its slot in the list, so the push_back below cannot
  // invalidate it.
  PageDef& original = *data_.pages[static_cast<size_t>(index)];
  CountedPtr<PageDef> page(new (std::nothrow) PageDef(static_cast<PageDefParent*>(this), original));
  if (page.isEmpty()) return nullptr;
  data_.pages.push_back(page);
  dirty_ = 1;
  page->setName(name);
  return page.get();
}

const char* ProjectMgrImpl::uniquePageName(char* base) {
  char work[99];
  copyString(work, base != nullptr ? base : "", sizeof(work));
  int32_t value = 0;
  const char* digits = findNumberSuffix(&value, work);
  int64_t next = 2;
  if (digits != nullptr) {
    // "Page7" splits into "Page" and 7: base is cut to "Page" and the search starts at "Page8". A
    // plain "Page" is returned as it is when free, otherwise the search starts at "Page2".
    work[digits - work] = '\0';
    // The cut text is never longer than base was, so it fits in the caller's memory.
    if (base != nullptr) copyString(base, work, textLength(base) + 1);
    // Widened before adding, so a suffix of 2147483647 goes on to 2147483648 instead of
    // overflowing.
    next = static_cast<int64_t>(value) + 1;
  } else if (base != nullptr && isPageNameFree(base)) {
    copyString(uniquePageText_, base, sizeof(uniquePageText_));
    return uniquePageText_;
  }
  // The page list is finite, so a free name always comes.
  for (;; ++next) {
    // work holds at most 98 characters, so the number always fits and each candidate differs from
    // the last.
    formatToBuffer(uniquePageText_, sizeof(uniquePageText_), "%s%" PRId64, work, next);
    if (isPageNameFree(uniquePageText_)) return uniquePageText_;
  }
}

void ProjectMgrImpl::renameCordInPages(DefCord oldCord, DefCord newCord) {
  for (auto& p : data_.pages) p->renameCord(oldCord, newCord);
}

ProjectMgr* newProjectMgr() { return new (std::nothrow) ProjectMgrImpl; }

// The new manager is made before the old one is released. If it cannot be allocated, theProject
// ends up empty.
void installProject() { theProject.reset(newProjectMgr()); }
