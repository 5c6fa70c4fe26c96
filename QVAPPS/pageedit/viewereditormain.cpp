// The graphic page pane: edit and run mode, the tool bar, the page size
// dialog and the page links of the live viewer.
#include "QVAPPS/pageedit/viewereditormain.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <vector>

#include "QVAPPS/pageedit/pageedit_ids.h"
#include "mainform/mainedit.h"
#include "mainform/mainsync.h"
#include "forms_src/itemdef.h"
#include "model/devicedef.h"
#include "model/fncblkdef.h"
#include "model/pagedef.h"
#include "model/project_mgr.h"
#include "qvtoolslib/textutil.h"

namespace {

enum ButtonKind { kPush = 1, kRadio = 3 };
constexpr int kOutOfSight = 3000;
constexpr int kControlsTop = 55;
constexpr int kPageImages = 14;
// Posted to ask the comm questions of Run Mode outside the viewer's tick.
constexpr int kCommQuestionMessage = kGoToPageMessage + 1;

// {kind, image, command, text index} in tool-bar order, then an empty row.
constexpr int kButtons[] = {
    kPush, 0, kPageCmdAdjustView, 1,  kRadio, 13, kPageCmdRunMode, 10, kRadio, 1, kPageCmdPointer, 2,
    kRadio, 2, 1, 3,                  kRadio, 9, 8, 8,                  kRadio, 3, 2, 4,
    kRadio, 4, 9, 5,                  kRadio, 6, 5, 6,                  kRadio, 5, 4, 6,
    kRadio, 7, 6, 6,                  kRadio, 8, 7, 7,                  0, 0, 0, 0,
};
constexpr const char kButtonTexts[] =
    "\0Adjust View\0Pointer\0Bargraph\0LED\0Graph\0Text\0Link\0Numeric\0Save\0Run Mode\0";

const ItemDef* const* pagePaneItemDefs() {
  static const int* const kSets[] = {kButtons, nullptr};
  static const CctrlItemDef editor(kPageEditorControlId, 0, kOptGrowWidth | kOptGrowHeight);
  static const CctrlItemDef viewer(kWorkbenchViewerControlId, 0, kOptGrowWidth | kOptGrowHeight);
  static const ToolBarItemDef toolbar(kPagePaneToolbar, IDB_PAGE_TOOLBAR, kPageImages, kButtonTexts, kSets,
                                      kOptGrowWidth);
  static const AnyItemDef linkLine(kPageLinkLine, kOptGrowWidth);
  static const ItemDef* const kDefs[] = {&editor, &viewer, &toolbar, &linkLine, nullptr};
  return kDefs;
}

// A read that failed on the link to the controller, not on a device.
bool linkFailed(const DeviceRead& read) {
  return read.offline || read.status.code == kRtLinkFailed || read.status.code == kRtNotConnected;
}

// Empty or only blanks, commas, tabs and line ends.
bool blankName(const char* name) {
  for (const char* p = name; *p != '\0'; ++p) {
    if (*p != ' ' && *p != ',' && *p != '\t' && *p != '\r' && *p != '\n') return false;
  }
  return true;
}

}  // namespace

const int* pagePaneButtons() { return kButtons; }

ViewerEditorMainForm::ViewerEditorMainForm(Form* parent)
    : Form(IDD_PAGE_PANE, pagePaneItemDefs(), parent, true), MsgBase("ViewerEditorMainForm", -1) {
  editor_ = static_cast<ViewEditorqv*>(Query(kPageEditorControlId, static_cast<ViewqvParent*>(this)));
  viewer_ = static_cast<Viewerqv*>(Query(kWorkbenchViewerControlId, static_cast<ViewerqvParent*>(this)));
  MoveItem(kWorkbenchViewerControlId, kOutOfSight, kOutOfSight);
  Hide();
}

ViewerEditorMainForm::~ViewerEditorMainForm() {
  if (viewer_ != nullptr) viewer_->SetPage(nullptr);
  if (editor_ != nullptr) editor_->SetPage(nullptr);
}

void ViewerEditorMainForm::showPane() {
  shown_ = true;
  Show();
  if (!runMode_ && editor_ != nullptr) editor_->Refresh();
}

void ViewerEditorMainForm::placePane(int32_t x, int32_t y, int32_t width, int32_t height) {
  MoveTo(x, y);
  ResizeItem(0, width, height);
  showPane();
}

void ViewerEditorMainForm::hidePane() {
  shown_ = false;
  Hide();
}

bool ViewerEditorMainForm::paneCommand(int32_t id) {
  if (editor_ == nullptr) return false;
  bool done = false;
  switch (id) {
    case 2139: done = editor_->Cut(); break;
    case 2140: editor_->Copy(); break;
    case 2141: done = editor_->Paste(); break;
    case 2142: done = editor_->Delete(); break;
    default: return false;
  }
  if (done) editor_->Refresh();
  return true;
}

void ViewerEditorMainForm::paneUpdate() {
  if (viewer_ != nullptr) viewer_->SetPage(nullptr);
}

void ViewerEditorMainForm::setPage(PageDef* page) {
  page_ = page;
  // No page: the project was closed or is being loaded.
  if (page_ == nullptr) forgetRunModeAnswers();
  if (runMode_) {
    showViewer();
  } else {
    showEditor();
  }
}

void ViewerEditorMainForm::showEditor() {
  runMode_ = false;
  forgetRunModeAnswers();
  UpdateToolbar();
  if (viewer_ != nullptr) viewer_->SetPage(nullptr);
  if (editor_ != nullptr) {
    editor_->SetPage(page_);
    editor_->Refresh();
  }
  MoveItem(kPageEditorControlId, 0, kControlsTop);
  MoveItem(kWorkbenchViewerControlId, kOutOfSight, kOutOfSight);
}

void ViewerEditorMainForm::showViewer() {
  runMode_ = true;
  setLinkLine("");
  if (viewer_ != nullptr) {
    viewer_->SetPage(page_);
    viewer_->Refresh();
  }
  MoveItem(kPageEditorControlId, kOutOfSight, kOutOfSight);
  MoveItem(kWorkbenchViewerControlId, 0, kControlsTop);
}

void ViewerEditorMainForm::forgetRunModeAnswers() {
  askedComms_.clear();
  commsToAsk_.clear();
  setLinkLine("");
}

// The runtime keeps its own copy of the definitions: a device added to the
// project since its comm was last sent is not in the running comm, and its
// values would stay empty without a word. The page's own reads tell (on
// their thread; nothing here waits for a controller): such a comm is asked
// about once in a Run Mode, through the main window and outside the
// viewer's tick. A failed link asks nothing; one line names it.
void ViewerEditorMainForm::DevicesRead(const std::vector<DeviceRead>& reads) {
  if (!runMode_) return;
  showLinkLine(reads);
  for (const DeviceRead& read : reads) {
    if (read.status.code != kRtNoDevice && read.status.code != kRtCommNotSynced) continue;
    const DefCord comm = DefCord::withLevel(read.cord, kCordComm);
    const auto same = [&](const DefCord& c) { return c.equals(comm); };
    if (std::any_of(askedComms_.begin(), askedComms_.end(), same) ||
        std::any_of(commsToAsk_.begin(), commsToAsk_.end(), [&](const CommToAsk& c) { return same(c.comm); }))
      continue;
    commsToAsk_.push_back(CommToAsk{comm, read.status});
  }
  if (!commsToAsk_.empty() && !questionPosted_) questionPosted_ = PostUserMsg(kCommQuestionMessage, 0);
}

void ViewerEditorMainForm::showLinkLine(const std::vector<DeviceRead>& reads) {
  for (const DeviceRead& read : reads) {
    if (!linkFailed(read)) continue;
    char line[600];
    formatToBuffer(line, sizeof line, "Controller %s: %s", read.cord.controllerName, read.status.text);
    setLinkLine(line);
    return;
  }
  setLinkLine("");
}

void ViewerEditorMainForm::setLinkLine(const std::string& line) {
  if (line == linkLine_) return;
  linkLine_ = line;
  SetText(kPageLinkLine, line.c_str());
}

// One question at a time: comms found while one is open wait for it.
void ViewerEditorMainForm::askCommQuestions() {
  if (asking_) return;
  asking_ = true;
  bool resent = false;
  while (runMode_ && !commsToAsk_.empty()) {
    const CommToAsk next = commsToAsk_.front();
    commsToAsk_.erase(commsToAsk_.begin());
    askedComms_.push_back(next.comm);
    const RuntimeRef runtime = theProject ? theProject->runtimeOfCord(next.comm) : RuntimeRef();
    if (!runtime || mainFormSync() == nullptr) continue;
    RTStatus status;
    status.Format(kRtCommNotSynced, "%s", next.status.text);
    resent = mainFormSync()->checkSync(next.comm, runtime.get(), status) || resent;
  }
  asking_ = false;
  // The running comm has the devices now: the page reads them again at once.
  if (resent && runMode_ && viewer_ != nullptr && page_ != nullptr) {
    viewer_->SetPage(page_);
    viewer_->Refresh();
  }
}

bool ViewerEditorMainForm::newselect(int id, int command, int selected) {
  if (id != kPagePaneToolbar || selected == 0) return Form::newselect(id, command, selected);
  if (command == kPageCmdRunMode) {
    showViewer();
    return true;
  }
  if (command == kPageCmdAdjustView) return Action(command);
  if (runMode_) showEditor();
  if (editor_ != nullptr) editor_->SetTool(command == kPageCmdPointer ? 0 : command);
  return true;
}

bool ViewerEditorMainForm::Action(int id) {
  if (id == kPageCmdAdjustView) {
    if (page_ != nullptr) showViewPageSizeDlg(this, this, page_->getScale());
    return true;
  }
  return Form::Action(id);
}

void ViewerEditorMainForm::timer() {
  if (shown_ && runMode_ && viewer_ != nullptr) viewer_->Tick();
}

void ViewerEditorMainForm::usermsg(intptr_t wparam, intptr_t lparam) {
  if (wparam == kCommQuestionMessage) {
    questionPosted_ = false;
    askCommQuestions();
    return;
  }
  if (wparam != kGoToPageMessage) {
    Form::usermsg(wparam, lparam);
    return;
  }
  if (!blankName(pendingPage_) && mainFormEdit() != nullptr) mainFormEdit()->selectPage(pendingPage_);
}

void ViewerEditorMainForm::UpdateToolbar() { SetNum(kPagePaneToolbar, 1, kPagePointerButton); }

void ViewerEditorMainForm::RequestRefresh() {
  if (shown_ && !runMode_ && editor_ != nullptr) editor_->Refresh();
}

void ViewerEditorMainForm::GoToPage(const char* name) {
  copyString(pendingPage_, name != nullptr ? name : "", sizeof pendingPage_);
  PostUserMsg(kGoToPageMessage, 0);
}

void ViewerEditorMainForm::GetBlockText(DefCord device, int32_t block, char* text) {
  text[0] = '\0';
  DeviceDef* dev = theProject ? theProject->deviceOfCord(device) : nullptr;
  CountedPtr<FncBlkDef> def = dev != nullptr ? dev->getBlockAt(block) : CountedPtr<FncBlkDef>();
  if (def.isEmpty()) return;
  DefCord cord;
  def->getCord(cord);
  theProject->cordText(text, 256, cord, 0);
}

void ViewerEditorMainForm::SetPageSize(double scale) {
  if (page_ == nullptr) return;
  // The size is saved with the page, but setting it tells nobody; a size the
  // page already has (the slider back where it was) is no edit.
  const bool changed = std::fabs(page_->getScale() - scale) > 1e-9;
  page_->setScale(scale);
  if (changed) page_->itemChanged();
  showEditor();
}
