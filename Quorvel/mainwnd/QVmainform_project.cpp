// The main window's project lifecycle: the save question, New, Open (with
// the backup of old V2xx files), Save, Save As and Close.
#include <cstdio>
#include <vector>

#include "QVAPPS/pageedit/paste/itempastebuffer.h"
#include "Quorvel/mainwnd/QVmainform.h"
#include "Quorvel/mainwnd/qvstudio_ids.h"
#include "common_dlgs/commondlgs.h"
#include "model/oemconfig.h"
#include "model/project_mgr.h"
#include "platform/atomicfile.h"
#include "qvtoolslib/bytes.h"
#include "qvtoolslib/pathparts.h"
#include "qvtoolslib/textutil.h"

namespace {

constexpr int kQuestionIcon = 2076;
// Project files of this record version or older are V2xx projects.
constexpr uint32_t kLastV2xxVersion = 706;
constexpr char kProjectFilter[] = "Project Files (*.PRJ)\0*.prj\0";

enum class Header { kUnreadable, kCurrent, kV2xx };

// Opens the file and reads its first record's header.
Header readHeader(const char* path) {
  FileHolder in(fopenFile(path, "rb"));
  if (in.File() == nullptr) return Header::kUnreadable;
  uint8_t head[12];
  if (std::fread(head, 1, sizeof head, in.File()) != sizeof head) return Header::kCurrent;  // the loader says why
  return loadLE32(head + 4) <= kLastV2xxVersion ? Header::kV2xx : Header::kCurrent;
}

// A byte-for-byte copy through the safe replacement (an older copy is
// replaced).
bool copyFile(const char* from, const char* to) {
  FileHolder in(fopenFile(from, "rb"));
  if (in.File() == nullptr) return false;
  std::vector<char> bytes;
  char chunk[65536];
  size_t n;
  while ((n = std::fread(chunk, 1, sizeof chunk, in.File())) > 0) bytes.insert(bytes.end(), chunk, chunk + n);
  if (std::ferror(in.File())) return false;
  return platform::replaceFile(to, bytes.data(), bytes.size(), nullptr, true);
}

// Asks for and makes the backup of a V2xx file; false stops the opening.
bool backUpV2xx(Form* owner, const char* path) {
  PathParts parts(path);
  char backupName[300], backup[600], text[800];
  formatToBuffer(backupName, sizeof backupName, "%s_V2xx.prj", parts.name);
  formatToBuffer(backup, sizeof backup, "%s%s", parts.Compose(kPathDrive | kPathFolder), backupName);
  formatToBuffer(text, sizeof text,
                 "This project will be upgraded to the new %s V3xx format but a backup file (%s) will be created "
                 "first.",
                 oemApplicationName(), backupName);
  if (!askOkCancel("Create V2xx backup ?", kQuestionIcon, text, owner, 0, "OK")) return false;
  if (!copyFile(path, backup)) {
    showErrorDialog("Can't make back up", "Can't make back up file, aborting opperation", owner);
    return false;
  }
  return true;
}

}  // namespace

bool QVMainFormImpl::askSave() {
  if (!theProject || !theProject->isDirty()) return true;
  switch (askYesNoCancel(kQuestionIcon, "Save Project?",
                         "The contents of the project has changed.\n\nDo you want to save the changes?", this, 140)) {
    case kAnswerFirst:
      // A save that failed or was cancelled keeps the project: the caller
      // must not drop it.
      return saveProject();
    case kAnswerSecond:
      return true;
    default:
      return false;
  }
}

void QVMainFormImpl::resetTree() {
  tree_->removeChildren(TreeLoc());
  tree_ = newDefCordTree(treeControl_);
  selected_.Clear();
  commandLoc_.Clear();
  currentDef_.clear();
}

void QVMainFormImpl::enableProjectCommands(bool on) {
  for (int id : {ID_SAVE_PROJECT, ID_SAVE_PROJECT_AS, ID_CLOSE_PROJECT}) Enable(kFormMenuId, on, id);
}

bool QVMainFormImpl::newProject() {
  installProject();
  resetTree();
  enableProjectCommands(true);
  if (oemViewerEditorMenu()) {
    TreeLoc folder = appendChild(TreeLoc(), TreeCord::forLevel(kTreeViewerPages));
    treeControl_->ExpandItem(folder);
  }
  // The folder may have been the program's first item and taken the
  // selection: the tree, the menus and the pane start from nothing.
  TreeLoc none;
  treeControl_->SelectItem(none);
  selected_.Clear();
  currentDef_.clear();
  projectOpen_ = true;
  setTitle();
  updateMenus();
  showPaneFor();
  return true;
}

bool QVMainFormImpl::browseProject() {
  if (!askSave()) return false;
  char file[kFileBufferSize];
  copyString(file, theProject ? theProject->getPath() : "", sizeof file);
  if (!ChooseOpenFile(file, kProjectFilter, nullptr, false)) return false;
  openProject(file);
  return true;
}

// Loads the file into the open project and shows it. Every failure before
// the load leaves project and tree as they were; the loader puts the
// project back itself when it fails.
void QVMainFormImpl::openProject(const char* path) {
  if (!theProject || path == nullptr) return;
  const Header header = readHeader(path);
  if (header == Header::kUnreadable) {
    showErrorDialog("Can't open project", "Can't open project", this);
    return;
  }
  if (header == Header::kV2xx && !backUpV2xx(this, path)) return;
  // The load frees the open project's definitions: the panes let go of
  // them first, and take the selection up again when the load fails.
  pagePane_->update();
  pagePane_->setPage(nullptr);
  clearPanes(PaneRelease::kAll);
  const char* error = nullptr;
  if (!theProject->loadFile(path, 0, &error)) {
    showPaneFor();
    showErrorDialog("Can't open project", error != nullptr ? error : "", this);
    return;
  }
  if (startPage_ != nullptr) startPage_->addRecent(path);
  setActivePage(nullptr);
  selected_.Clear();
  currentDef_.clear();
  rebuildTree(TreeCord(), TreeLoc());
  TreeLoc first;
  first.Push(0);
  if (tree_->keyOf(first).level != kTreeRoot) {
    treeControl_->SelectItem(first);
    treeControl_->ExpandItem(first);
  }
  enableProjectCommands(true);
  setTitle();
}

bool QVMainFormImpl::saveProject() {
  if (!theProject) return false;
  if (isBlankText(theProject->getPath())) return saveProjectAs();
  const char* error = nullptr;
  const bool ok = theProject->saveFile(&error);
  if (!ok) showErrorDialog("Error", error != nullptr ? error : "", this);
  setTitle();
  return ok;
}

bool QVMainFormImpl::saveProjectAs() {
  if (!theProject) return false;
  char file[kFileBufferSize];
  copyString(file, theProject->getPath(), sizeof file);
  if (!ChooseSaveFile(file, kProjectFilter, nullptr)) return false;
  PathParts parts(file);
  if (parts.ext[0] == '\0') {
    char withExt[kFileBufferSize];
    formatToBuffer(withExt, sizeof withExt, "%s.prj", file);
    copyString(file, withExt, sizeof file);
  }
  const char* error = nullptr;
  const bool ok = theProject->saveAs(file, &error);
  if (!ok) showErrorDialog("Error", error != nullptr ? error : "", this);
  // Only a file that was written is worth opening again.
  if (ok && startPage_ != nullptr) startPage_->addRecent(file);
  setTitle();
  return ok;
}

bool QVMainFormImpl::closeProject() {
  if (!askSave()) return false;
  // The page pane lets go of its page before the project goes.
  pagePane_->update();
  pagePane_->setPage(nullptr);
  clearPanes(PaneRelease::kAll);
  installProject();
  makeItemPasteBuffer();
  projectOpen_ = false;
  resetTree();
  setActivePage(startPage_);
  setTitle();
  updateMenus();
  enableProjectCommands(false);
  return true;
}
