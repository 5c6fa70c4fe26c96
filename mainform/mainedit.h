// The main window's editing part, for the program and page editors: the
// block commands of the menu and the page selection.
#pragma once

class MainFormEdit {
 public:
  virtual ~MainFormEdit() = default;
  // Enables (true) or greys (false) Cut, Copy and Delete Blocks.
  virtual void enableBlockCommands(bool enable) = 0;
  // Enables Paste Blocks.
  virtual void enablePasteBlocks() = 0;
  // Selects the tree item of the graphic page of that name.
  virtual void selectPage(const char* /*pageName*/) {}
};

// The installed main window's part; null while none is installed.
MainFormEdit* mainFormEdit();
