// The graphic page pane: the page editor (control 128) and the live viewer
// (control 129) in the same place, switched by the tool bar: "Run Mode"
// shows the page live, every other button returns to editing. The controls
// are never hidden, only moved out of sight. The workbench wraps it as its
// page pane; the pane reaches the main window through its editing part
// (mainform/mainedit.h).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "QVAPPS/live/viewerqv.h"
#include "QVAPPS/pageedit/vieweditorqv.h"
#include "QVAPPS/pageedit/viewdlgs.h"
#include "forms_src/form.h"
#include "qvtoolslib/msgmgr.h"

class PageDef;

constexpr int kPagePaneToolbar = 1037;
constexpr int kPageCmdAdjustView = 174;
constexpr int kPageCmdRunMode = 3847;
constexpr int kPageCmdPointer = 3848;
constexpr int kPagePointerButton = 2;
// The line that names a controller whose link failed in Run Mode.
constexpr int kPageLinkLine = 1038;

class ViewerEditorMainForm : public Form,
                             public MsgBase,
                             public ViewqvParent,
                             public ViewerqvParent,
                             public ViewPageSizeParent {
 public:
  explicit ViewerEditorMainForm(Form* parent);
  ~ViewerEditorMainForm() override;

  // The pane's operations, as the main window uses them.
  void showPane();
  void placePane(int32_t x, int32_t y, int32_t width, int32_t height);
  void hidePane();
  bool paneCommand(int32_t id);
  void paneUpdate();
  void setPage(PageDef* page);

  // Form
  bool Action(int id) override;
  bool newselect(int id, int ix, int select) override;
  void timer() override;
  void usermsg(intptr_t wparam, intptr_t lparam) override;
  // ViewqvParent
  void UpdateToolbar() override;
  void Close() override { Form::Close(); }
  void RequestRefresh() override;
  // ViewerqvParent
  void GoToPage(const char* name) override;
  void GetBlockText(DefCord device, int32_t block, char* text) override;
  const char* GetTitle() override { return ""; }
  void DevicesRead(const std::vector<DeviceRead>& reads) override;
  // ViewPageSizeParent
  void SetPageSize(double scale) override;

  // For the tests.
  bool RunMode() const { return runMode_; }
  bool Shown() const { return shown_; }
  ViewEditorqv* Editor() const { return editor_; }
  Viewerqv* Viewer() const { return viewer_; }
  PageDef* Page() const { return page_; }
  const char* PendingPage() const { return pendingPage_; }
  const std::string& LinkLine() const { return linkLine_; }

 private:
  // A comm whose running copy lacks a device the page reads.
  struct CommToAsk {
    DefCord comm;
    RTStatus status;
  };

  void showEditor();
  void showViewer();
  void forgetRunModeAnswers();
  void showLinkLine(const std::vector<DeviceRead>& reads);
  void setLinkLine(const std::string& line);
  void askCommQuestions();

  bool shown_ = false;
  bool runMode_ = false;
  ViewEditorqv* editor_ = nullptr;
  Viewerqv* viewer_ = nullptr;
  PageDef* page_ = nullptr;
  char pendingPage_[256] = {};
  // This Run Mode's comm questions: asked (whatever the answer), and found
  // out of step by the page's reads and not asked yet.
  std::vector<DefCord> askedComms_;
  std::vector<CommToAsk> commsToAsk_;
  bool questionPosted_ = false;
  bool asking_ = false;
  std::string linkLine_;
};

// The tool bar's buttons: rows of {kind, image, command, text}.
const int* pagePaneButtons();
