/*
 * Drives the whole page pane, with the editor and the live viewer registered as its controls, and
 * the page size and view dialogs. Commands enter through the pane's own handlers, and results are
 * read from the editor, the page, the project's modified state or a recording host. The dialogs
 * are modal, so a test hands whenShown a script before the call that opens the form; the script
 * works the controls and closes it, and only then does the opening call return.
 */
#include <QAbstractButton>
#include <QCoreApplication>
#include <QLineEdit>
#include <QSlider>
#include <QTest>
#include <QAction>
#include <cmath>

#include "QVAPPS/live/viewerqv.h"
#include "QVAPPS/pageedit/pageedit_ids.h"
#include "QVAPPS/pageedit/tests/pageedit_fixture.h"
#include "QVAPPS/pageedit/vieweditorqv_impl.h"
#include "QVAPPS/pageedit/viewereditormain.h"
#include "editor/viewmag.h"
#include "forms_src/cctrl.h"
#include "forms_src/form_toolbar.h"
#include "forms_src/formintl.h"
#include "testing/forms/formdriver.h"
#include "testing/tempfolder.h"

namespace pageedit {
namespace {

// Pictures go to the subfolder pageedit of the folder that the build passes in QV_DIALOG_PNG_DIR.
std::string pngPath(const char* name) { return std::string(QV_DIALOG_PNG_DIR) + "/pageedit/" + name; }

class PaneTest : public PageFixture {
 protected:
  // Both controls are registered before the form is built, because the pane gets its editor and
  // viewer from these factories.
  PaneTest() {
    clearCctrlFactories();
    registerViewEditorqvControl(kPageEditorControlId);
    registerViewerqvControl(kWorkbenchViewerControlId);
    pane_ = std::make_unique<ViewerEditorMainForm>(nullptr);
    pane_->placePane(0, 0, 900, 720);
    pane_->setPage(page_);
  }
  // The pane goes while its factories are registered and before the base fixture releases the
  // project whose page it shows.
  ~PaneTest() override {
    pane_.reset();
    clearCctrlFactories();
  }
  // Takes the same path as a press on the pane's tool bar, the 1 meaning selected.
  void Choose(int command) { pane_->newselect(kPagePaneToolbar, command, 1); }
  // Null if the pane's editor is of another class.
  ViewEditorqvImpl* EditorBody() { return dynamic_cast<ViewEditorqvImpl*>(pane_->Editor()); }
  QWidget* EditorWindow() { return EditorBody()->Window(); }

  std::unique_ptr<ViewerEditorMainForm> pane_;
};

TEST_F(PaneTest, RunModeTwiceKeepsTheViewerAndAToolReturnsToTheEditor) {
  EXPECT_FALSE(pane_->RunMode());
  // The pane is 900 wide, so an x of 1000 or more lies outside it; the position tells which of the
  // two views is in sight.
  EXPECT_LT(EditorWindow()->x(), 1000);
  Choose(kPageCmdRunMode);
  EXPECT_TRUE(pane_->RunMode());
  // A second choice of run mode must not toggle back; leaving takes a tool or the pointer.
  Choose(kPageCmdRunMode);
  EXPECT_TRUE(pane_->RunMode());
  EXPECT_GE(EditorWindow()->x(), 1000);  // moved out of sight, not hidden
  Choose(1);                              // "Bargraph"
  EXPECT_FALSE(pane_->RunMode());
  EXPECT_EQ(EditorBody()->Tool(), 1);
  EXPECT_LT(EditorWindow()->x(), 1000);
  Choose(kPageCmdPointer);
  EXPECT_EQ(EditorBody()->Tool(), 0);
}

TEST_F(PaneTest, RunModeSurvivesAPageChange) {
  Choose(kPageCmdRunMode);
  pane_->setPage(theProject->getPage(theProject->findPage("Boiler")));
  EXPECT_TRUE(pane_->RunMode());
  // No expectation follows: the tick and the update only have to run through on the new page while
  // the viewer is live.
  pane_->timer();  // a tick of the live page
  pane_->paneUpdate();
}

TEST_F(PaneTest, EditCommandsGoToTheEditor) {
  EditorBody()->Contents()->Select(kLed);
  EXPECT_TRUE(pane_->paneCommand(2140));
  EXPECT_TRUE(g_itemPasteBuffer->HasContents());
  EXPECT_TRUE(pane_->paneCommand(2141));
  EXPECT_EQ(page_->itemCount(), kItemCount + 1);
  // The paste leaves its copy selected, so this command removes the copy and the count falls from
  // 10 back to 9.
  EXPECT_TRUE(pane_->paneCommand(2142));
  EXPECT_EQ(page_->itemCount(), kItemCount);
  EXPECT_FALSE(pane_->paneCommand(40000));
}

TEST_F(PaneTest, ALinkAsksTheMainWindowForItsPage) {
  pane_->GoToPage("Boiler");
  // Runs the event loop so that a page change put off until later has arrived before the check.
  QCoreApplication::processEvents();
  // A name made only of separators must reach no one, so the list below keeps a single entry.
  pane_->GoToPage(" ,\t");
  QCoreApplication::processEvents();
  EXPECT_EQ(mainForm_.selectedPages, std::vector<std::string>{"Boiler"});
}

TEST_F(PaneTest, PageSizeSliderFollowsLive) {
  EXPECT_DOUBLE_EQ(pageScaleOfPosition(0), 0.5);
  EXPECT_DOUBLE_EQ(pageScaleOfPosition(100), 1.5);
  EXPECT_EQ(positionOfPageScale(0.75), 25);
  // Scales under 0.5 stop at the slider's left end.
  EXPECT_EQ(positionOfPageScale(0.2), 0);
  std::vector<double> seen;
  whenShown(IDD_PAGE_SIZE, [&](Form* f) {
    auto* slider = qobject_cast<QSlider*>(widgetOf(f, IDC_SIZE_TRACK));
    ASSERT_NE(slider, nullptr);
    EXPECT_EQ(slider->value(), 25);
    EXPECT_TRUE(renderForm(f, pngPath("page_size_102.png")));
    slider->triggerAction(QAbstractSlider::SliderToMinimum);
    // Read while the dialog is still open: each slider move must change the page at once, not on
    // OK.
    seen.push_back(page_->getScale());
    slider->triggerAction(QAbstractSlider::SliderToMaximum);
    seen.push_back(page_->getScale());
    press(f, IDC_SIZE_OK);
  });
  pane_->Action(kPageCmdAdjustView);
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_DOUBLE_EQ(seen[0], 0.5);
  EXPECT_DOUBLE_EQ(seen[1], 1.5);
  EXPECT_FALSE(pane_->RunMode());
}

struct MagHost : ViewMagParent {
  void SetMagnification(int32_t zoom, int32_t size) override { calls.push_back({zoom, size}); }
  std::vector<std::pair<int32_t, int32_t>> calls;
};

TEST_F(PaneTest, ZoomChoicesAndTheirValues) {
  int32_t custom = 100;
  EXPECT_EQ(zoomChoiceOf(150, custom), 1);
  EXPECT_EQ(zoomChoiceOf(0, custom), kZoomChoiceFit);
  EXPECT_EQ(zoomChoiceOf(-1, custom), kZoomChoiceNone);
  EXPECT_EQ(custom, 100);
  // Only a zoom outside the table, and neither 0 nor -1, is written to custom; the calls before
  // this one left it at 100.
  EXPECT_EQ(zoomChoiceOf(120, custom), kZoomChoiceCustom);
  EXPECT_EQ(custom, 120);
  EXPECT_EQ(zoomOfChoice(kZoomChoiceCustom, 10), 25);
  EXPECT_EQ(zoomOfChoice(kZoomChoiceCustom, 100000), 400);  // no giant page bitmap
  EXPECT_EQ(zoomOfChoice(kZoomChoiceNone, 0), -1);
  EXPECT_EQ(magPageSizeOfPosition(0), 33000);
  EXPECT_EQ(magPageSizeOfPosition(100), 200000);
  EXPECT_EQ(magPositionOfPageSize(20000), 0);
  // Halfway: (116500 - 33000) * 100 / 167000 = 50.
  EXPECT_EQ(magPositionOfPageSize(116500), 50);
}

TEST_F(PaneTest, ViewDialogAppliesEveryChange) {
  MagHost host;
  whenShown(IDD_VIEW_MAG, [&](Form* f) {
    EXPECT_EQ(captionOf(f), "View");
    auto* edit = qobject_cast<QLineEdit*>(widgetOf(f, IDC_MAG_CUSTOM_EDIT));
    ASSERT_NE(edit, nullptr);
    // The dialog opens at 75, which has its own radio button, so the custom field stays disabled
    // until the custom button is clicked.
    EXPECT_FALSE(edit->isEnabled());
    EXPECT_TRUE(renderForm(f, pngPath("view_153.png")));
    qobject_cast<QAbstractButton*>(widgetOf(f, IDC_MAG_CUSTOM))->click();
    EXPECT_TRUE(edit->isEnabled());
    edit->setText("10");
    qobject_cast<QSlider*>(widgetOf(f, IDC_SIZE_TRACK))->triggerAction(QAbstractSlider::SliderToMaximum);
    press(f, 2);
  });
  runViewMagDlg(nullptr, &host, 75, 33000);
  // Each change calls the host with both values. The radio click sends the default custom 100 with
  // 33000, the text 10 sends 25 after clamping, and the slider then sends 25 with 200000.
  ASSERT_GE(host.calls.size(), 3u);
  EXPECT_EQ(host.calls.back(), (std::pair<int32_t, int32_t>{25, 200000}));
  bool sawCustomTen = false;
  for (auto& c : host.calls) sawCustomTen |= c.first == 25;
  EXPECT_TRUE(sawCustomTen);
}

TEST_F(PaneTest, PictureOfThePaneWithEveryItemKind) {
  EditorBody()->Contents()->Select(kTrend);
  pane_->paneCommand(0);
  EditorBody()->MarkFlags(kEditorDrawAll);
  EditorBody()->Update();
  EXPECT_TRUE(renderForm(pane_.get(), pngPath("page_pane_140.png")));
}


// The page size is saved with the page: a new one is an edit the project
// must not lose; "Adjust View" opened and closed without a change is none.
TEST_F(PaneTest, ANewPageSizeMarksTheProjectModifiedAndAnUnchangedOneDoesNot) {
  ScratchFolder scratch{"qvpagesize"};
  const char* error = nullptr;
  ASSERT_TRUE(theProject->saveAs(scratch.file("p.prj").c_str(), &error)) << (error ? error : "");
  ASSERT_FALSE(theProject->isDirty());
  // The magnifier, the first button of the pane's tool bar.
  auto* bar = dynamic_cast<FrmToolBarType*>(pane_->Intl()->Wrapper(kPagePaneToolbar));
  ASSERT_NE(bar, nullptr);
  // The first button answers to the id of the tool bar itself.
  QAction* adjust = bar->ActionOf(kPagePaneToolbar);
  ASSERT_NE(adjust, nullptr);

  // First round: OK without touching the slider. Filling in the starting position must not count
  // as an edit.
  whenShown(IDD_PAGE_SIZE, [](Form* f) { press(f, IDC_SIZE_OK); });
  adjust->trigger();
  // The form is gone by the time the trigger returns.
  EXPECT_EQ(openForm(IDD_PAGE_SIZE), nullptr);
  EXPECT_FALSE(theProject->isDirty());

  whenShown(IDD_PAGE_SIZE, [](Form* f) {
    qobject_cast<QSlider*>(widgetOf(f, IDC_SIZE_TRACK))->triggerAction(QAbstractSlider::SliderToMaximum);
    press(f, IDC_SIZE_OK);
  });
  adjust->trigger();
  EXPECT_DOUBLE_EQ(page_->getScale(), 1.5);
  EXPECT_TRUE(theProject->isDirty());
}

}  // namespace
}  // namespace pageedit
