// The graphic page pane: edit and run mode, the tool bar, the page size
// dialog and the page links of the live viewer.
#include "QVAPPS/pageedit/viewereditormain.h"

#include <algorithm>
#include <cmath>
#include <vector>
#include <iterator>

#include "QVAPPS/pageedit/pageedit_ids.h"
#include "mainform/mainedit.h"
#include "mainform/mainsync.h"
#include "forms_src/itemdef.h"
#include "model/devicedef.h"
#include "model/fncblkdef.h"
#include "model/pagedef.h"
#include "model/pageitemkinds.h"
#include "model/project_mgr.h"
#include "qvtoolslib/textutil.h"

namespace {

enum ButtonKind { kPush = 1, kRadio = 3 };
constexpr int kOutOfSight = 3000;
constexpr int kControlsTop = 55;
constexpr int kPageImages = 14;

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
  static const ItemDef* const kDefs[] = {&editor, &viewer, &toolbar, nullptr};
  return kDefs;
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
  if (runMode_) {
    showViewer();
  } else {
    showEditor();
  }
}

void ViewerEditorMainForm::showEditor() {
  runMode_ = false;
  UpdateToolbar();
  if (viewer_ != nullptr) viewer_->SetPage(nullptr);
  if (editor_ != nullptr) {
    editor_->SetPage(page_);
    editor_->Refresh();
  }
  MoveItem(kPageEditorControlId, 0, kControlsTop);
  MoveItem(kWorkbenchViewerControlId, kOutOfSight, kOutOfSight);
}

// The runtime keeps its own copy of the definitions: a device added to the
// project since its comm was last sent is not in the running comm, and its
// values would stay empty without a word. Each device the page reads is
// asked for one value; an answer out of step, or one that the comm has no
// such device, brings the definition in step through the main window, with
// its questions, as the program pane's Run Mode does.
void ViewerEditorMainForm::bringDevicesInStep() {
  if (page_ == nullptr || !theProject || mainFormSync() == nullptr) return;
  std::vector<DeviceDef*> asked;
  for (int32_t i = 0; i < page_->itemCount(); ++i) {
    for (const DefCord& point : pageItemCords(page_->getItemAt(i))) {
      DeviceDef* device = theProject->deviceOfCord(point);
      if (device == nullptr || std::find(asked.begin(), asked.end(), device) != asked.end()) continue;
      asked.push_back(device);
      const RuntimeRef runtime = theProject->runtimeOfCord(point);
      if (!runtime) continue;
      float value = 0;
      const RTStatus s = callWithSync(point, runtime.get(), [&] { return runtime->DevGetV(point, value); });
      if (s.code != kRtNoDevice) continue;
      DefCord comm;
      device->getCord(comm);
      comm = DefCord::withLevel(comm, kCordComm);
      mainFormSync()->checkSync(comm, runtime.get(), RTStatus().Formatted(kRtCommNotSynced, "%s", s.text));
    }
  }
}

void ViewerEditorMainForm::showViewer() {
  runMode_ = true;
  bringDevicesInStep();
  if (viewer_ != nullptr) {
    viewer_->SetPage(page_);
    viewer_->Refresh();
  }
  MoveItem(kPageEditorControlId, kOutOfSight, kOutOfSight);
  MoveItem(kWorkbenchViewerControlId, 0, kControlsTop);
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
