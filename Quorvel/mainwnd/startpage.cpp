/*
 * Shows the recently used projects and hands the chosen one to the parent to open. The list file
 * is read at construction, and the rows are rebuilt from the list in memory whenever the page is
 * shown or a project is added. newselect remembers the selected row and Action turns it into a
 * path, so a row's position must stay equal to its entry's position in the list. saveRecent writes
 * the list to the path it was read from.
 */
#include "Quorvel/mainwnd/startpage.h"

#include <new>

#include "Quorvel/mainwnd/qvstudio_ids.h"
#include "forms_src/itemdef.h"
#include "qvtoolslib/pathparts.h"
#include "qvtoolslib/textutil.h"

namespace {

const ListItemDef kListDef(IDC_START_LIST,
                           "Project Name    \tLast Used       \tLast Modified  \tPath                            ", 0,
                           nullptr, nullptr, nullptr, kOptGrowHeight | kOptGrowWidth);
const AnyItemDef kGroupDef(IDC_START_GROUP, kOptGrowHeight | kOptGrowWidth);
const ItemDef* const kDefs[] = {&kListDef, &kGroupDef, nullptr};

}  // namespace

std::string StartPageEditorImpl::defaultListFile() {
  return std::string(getModulePathPart(kPathDrive | kPathFolder)) + "veRecentProjects.dat";
}

StartPageEditorImpl::StartPageEditorImpl(Form* owner, StartPageParent* parent, const std::string& listFile)
    : Form(IDD_START_PAGE, kDefs, owner, true), MsgBase("StartPageEditorImpl", -1), owner_(owner), parent_(parent),
      listFile_(listFile) {
  Hide();  // until the main window places it
  list_.read(listFile_.c_str());
  fillList();
}

StartPageEditorImpl::~StartPageEditorImpl() = default;

void StartPageEditorImpl::fillList() {
  Delete(IDC_START_LIST, -1);
  // The old index may name another entry after the refill, so the selection is dropped.
  selected_ = -1;
  for (size_t i = 0; i < list_.size(); ++i) {
    const RecentProject* e = list_.at(i);
    char row[700];
    formatToBuffer(row, sizeof row, "%s\t%s\t%s\t%s", e->name, e->lastUsedText, e->lastWriteText, e->folder);
    SetText(IDC_START_LIST, row, -2);
  }
}

void StartPageEditorImpl::show() {
  fillList();
  Show();
}

void StartPageEditorImpl::place(int32_t x, int32_t y, int32_t width, int32_t height) {
  placePane(*this, x, y, width, height);
}

bool StartPageEditorImpl::newselect(int id, int ix, int select) {
  trace(__FILE__, __LINE__, "StartPageEditorImpl newselect id=%d ix=%d select=%d.", id, ix, select);
  if ((id & 0xFFFF) != IDC_START_LIST) return true;
  // A deselect clears the selection only for the row still remembered: with row 3 selected, a late
  // deselect of row 2 changes nothing.
  if (select != 0) {
    selected_ = ix;
  } else if (selected_ == ix) {
    selected_ = -1;
  }
  return true;
}

// A double click in the list and the button open the selected entry; the
// page never opens anything by itself.
bool StartPageEditorImpl::Action(int id) {
  trace(__FILE__, __LINE__, "StartPageEditorImpl::Action id=%d", id);
  if (id != IDC_START_LIST && id != IDC_START_OPEN) return false;
  // The sign is tested before the cast, as -1 would become a huge index.
  const RecentProject* e = selected_ >= 0 ? list_.at(static_cast<size_t>(selected_)) : nullptr;
  if (e != nullptr && parent_ != nullptr) {
    // The owner may refill the list (it adds the path): open a copy.
    char path[sizeof e->path];
    copyString(path, e->path, sizeof path);
    parent_->openProject(path);
  }
  return true;
}

void StartPageEditorImpl::saveRecent() { list_.save(listFile_.c_str()); }

void StartPageEditorImpl::addRecent(const char* path) {
  list_.add(path);
  fillList();
}

// The result is null when the page object cannot be allocated.
StartPageEditor* newStartPage(Form* owner, StartPageParent* parent) {
  return new (std::nothrow) StartPageEditorImpl(owner, parent);
}
