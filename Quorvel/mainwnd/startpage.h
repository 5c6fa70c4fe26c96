// The start page (dialog 201): the projects opened before, newest first,
// from which the user opens one through the owner. It keeps the list in
// "veRecentProjects.dat" in the program's own folder.
#pragma once

#include <string>

#include "Quorvel/mainwnd/panekinds.h"
#include "Quorvel/recent/recentprojects.h"
#include "forms_src/form.h"
#include "qvtoolslib/msgmgr.h"

class StartPageEditorImpl : public Form, public StartPageEditor, public MsgBase {
 public:
  // Reads the list file at listFile (the program's own one by default).
  StartPageEditorImpl(Form* owner, StartPageParent* parent, const std::string& listFile = defaultListFile());
  ~StartPageEditorImpl() override;

  // Form.
  bool Action(int id) override;
  bool newselect(int id, int ix, int select) override;

  // AppPage.
  void show() override;
  void place(int32_t x, int32_t y, int32_t width, int32_t height) override;
  void hide() override { Hide(); }
  bool command(int32_t) override { return false; }

  // StartPageEditor.
  void saveRecent() override;
  void addRecent(const char* path) override;

  const RecentProjectList& list() const { return list_; }
  int selected() const { return selected_; }
  const std::string& listFile() const { return listFile_; }

  static std::string defaultListFile();

 private:
  void fillList();

  Form* owner_;
  StartPageParent* parent_;
  RecentProjectList list_;
  int selected_ = -1;
  std::string listFile_;
};

// The start page for the main window.
StartPageEditor* newStartPage(Form* owner, StartPageParent* parent);
