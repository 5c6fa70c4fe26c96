// The project's lifecycle on the workbench: the save question, New, Open
// (with the backup of old V2xx files), Save, Save As, Close and Exit, and
// the recent list they feed. It changes the open project (theProject) and
// tells its window through ProjectView what to show.
#pragma once

class Form;
class StartPageEditor;

// What the lifecycle asks of the window it serves.
class ProjectView {
 public:
  virtual ~ProjectView() = default;
  // The panes let go of the project's definitions before a load or a close.
  virtual void releaseProject() = 0;
  // A load failed: the panes take the selection up again.
  virtual void loadFailed() = 0;
  // The tree, menus, panes and title show the project just loaded, begun
  // or closed.
  virtual void showLoaded() = 0;
  virtual void showNew() = 0;
  virtual void showClosed() = 0;
  // The title names the project's file.
  virtual void setTitle() = 0;
};

// Each operation returns false when the user cancelled or the step failed
// (the caller does not go on).
class ProjectLifecycle {
 public:
  // The owner is the dialogs' parent; the recent list may be null.
  ProjectLifecycle(Form& owner, ProjectView& view, StartPageEditor* recent)
      : owner_(owner), view_(view), recent_(recent) {}

  // "Save Project?" over unsaved changes; Yes answers with the save's
  // result, so a failed save or a cancelled Save As stops the caller.
  bool askSave();
  bool newProject();
  // Asks for a file (after the save question) and opens it.
  bool browseProject();
  // Loads the file into the open project. Every failure before the load
  // leaves project and tree as they were.
  void openProject(const char* path);
  // Save As without a path.
  bool saveProject();
  bool saveProjectAs();
  bool closeProject();
  // Close, then the project goes and the recent list is written; false
  // when the user kept the project.
  bool exitProject();

 private:
  Form& owner_;
  ProjectView& view_;
  StartPageEditor* recent_;
};

// The project file's name without folder and extension, cut to size
// (terminator included); returns buffer.
char* projectFileName(char* buffer, int size);
