// The main window's project part, for the printout, the uploads and the
// node pane: the project's name and the save question.
#pragma once

class MainFormProject {
 public:
  virtual ~MainFormProject() = default;
  // The project file's name without folder and extension, cut to size
  // (terminator included); returns buffer.
  virtual char* getProjectName(char* buffer, int size) = 0;
  // The save question of the project lifecycle; false when the user
  // cancelled or the save failed.
  virtual bool askSaveProject() { return true; }
};

// The installed main window's part; null while none is installed.
MainFormProject* mainFormProject();
