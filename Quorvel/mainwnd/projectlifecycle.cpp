// The project lifecycle: the save question, New, Open (with the backup of
// old V2xx files), Save, Save As, Close and Exit.
#include <cstdio>
#include <vector>

#include "QVAPPS/pageedit/paste/itempastebuffer.h"
#include "Quorvel/mainwnd/projectlifecycle.h"
#include "Quorvel/mainwnd/panekinds.h"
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

bool ProjectLifecycle::askSave() {
  if (!theProject || !theProject->isDirty()) return true;
  switch (askYesNoCancel(kQuestionIcon, "Save Project?",
                         "The contents of the project has changed.\n\nDo you want to save the changes?", &owner_,
                         140)) {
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

bool ProjectLifecycle::newProject() {
  installProject();
  view_.showNew();
  return true;
}

bool ProjectLifecycle::browseProject() {
  if (!askSave()) return false;
  char file[Form::kFileBufferSize];
  copyString(file, theProject ? theProject->getPath() : "", sizeof file);
  if (!owner_.ChooseOpenFile(file, kProjectFilter, nullptr, false)) return false;
  openProject(file);
  return true;
}

// The loader puts the project back itself when it fails.
void ProjectLifecycle::openProject(const char* path) {
  if (!theProject || path == nullptr) return;
  const Header header = readHeader(path);
  if (header == Header::kUnreadable) {
    showErrorDialog("Can't open project", "Can't open project", &owner_);
    return;
  }
  if (header == Header::kV2xx && !backUpV2xx(&owner_, path)) return;
  // The load frees the open project's definitions: the panes let go of
  // them first, and take the selection up again when the load fails.
  view_.releaseProject();
  const char* error = nullptr;
  if (!theProject->loadFile(path, 0, &error)) {
    view_.loadFailed();
    showErrorDialog("Can't open project", error != nullptr ? error : "", &owner_);
    return;
  }
  if (recent_ != nullptr) recent_->addRecent(path);
  view_.showLoaded();
}

bool ProjectLifecycle::saveProject() {
  if (!theProject) return false;
  if (isBlankText(theProject->getPath())) return saveProjectAs();
  const char* error = nullptr;
  const bool ok = theProject->saveFile(&error);
  if (!ok) showErrorDialog("Error", error != nullptr ? error : "", &owner_);
  view_.setTitle();
  return ok;
}

bool ProjectLifecycle::saveProjectAs() {
  if (!theProject) return false;
  char file[Form::kFileBufferSize];
  copyString(file, theProject->getPath(), sizeof file);
  if (!owner_.ChooseSaveFile(file, kProjectFilter, nullptr)) return false;
  PathParts parts(file);
  if (parts.ext[0] == '\0') {
    char withExt[Form::kFileBufferSize];
    formatToBuffer(withExt, sizeof withExt, "%s.prj", file);
    copyString(file, withExt, sizeof file);
  }
  const char* error = nullptr;
  const bool ok = theProject->saveAs(file, &error);
  if (!ok) showErrorDialog("Error", error != nullptr ? error : "", &owner_);
  // Only a file that was written is worth opening again.
  if (ok && recent_ != nullptr) recent_->addRecent(file);
  view_.setTitle();
  return ok;
}

bool ProjectLifecycle::closeProject() {
  if (!askSave()) return false;
  view_.releaseProject();
  installProject();
  makeItemPasteBuffer();
  view_.showClosed();
  return true;
}

bool ProjectLifecycle::exitProject() {
  if (!closeProject()) return false;
  theProject.release();
  if (recent_ != nullptr) recent_->saveRecent();
  return true;
}

char* projectFileName(char* buffer, int size) {
  if (buffer == nullptr || size <= 0) return buffer;
  PathParts parts(theProject ? theProject->getPath() : "");
  char name[256];
  copyString(name, parts.Compose(4), sizeof name);
  copyString(buffer, name, size);
  return buffer;
}
