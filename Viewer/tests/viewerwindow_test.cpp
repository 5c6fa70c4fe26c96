// The viewer's window on the plant fixture's page "Overview": Escape, which
// the page control holds the keyboard for, leaves the page and closes the
// window, and the project goes with it.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <string>

#include "Hist/histrecorder.h"
#include "QVAPPS/live/viewerqv.h"
#include "Viewer/viewer_ids.h"
#include "Viewer/viewermain.h"
#include "forms_src/formapp.h"
#include "forms_src/formintl.h"
#include "model/project_mgr.h"
#include "platform/ui/uiwindow.h"
#include "runtime/factory/localrtfactory.h"
#include "testing/fixtures/fixtureprojects.h"
#include "testing/forms/formdriver.h"
#include "testing/tempfolder.h"

namespace {

// Does the set-up that viewerAppInit would do, since the test makes the form itself.
class ViewerWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::ui::ensureApplication();
    installControllerRuntimeFactory();
    createHistRecorder();
    registerViewerqvControl(kViewerProgramControlId);
    installProject();
    std::string error;
    ASSERT_TRUE(writeFixtureProject("plant", path_, error)) << error;
    installProject();
  }
  // Releases both globals even when an assertion ended the test before the window closed.
  void TearDown() override {
    theProject.release();
    g_histRecorder.release();
  }
  ScratchFolder folder_{"qvviewerwin"};
  // Made from folder_, so it must stay declared after it.
  std::string path_ = folder_.file("plant.prj");
};

TEST_F(ViewerWindow, EscapeLeavesThePageAndClosesTheWindowWithTheProject) {
  // Two tokens, a path and a page name, make the form load from the file instead of the program's
  // resources.
  auto* form = new ViewerMainForm((path_ + " Overview").c_str());
  ASSERT_STREQ(form->Failure(), "");
  form->SetSelfOwned();
  Formintl* intl = form->Intl();
  // The constructor only posts the page change, so the title appears once that message is handled.
  ASSERT_TRUE(waitUntil([&] { return intl->Window()->windowTitle() == "Viewer - Overview"; }));
  QWidget* page = intl->Window()->control(IDC_VIEWER_PAGE)->widget;
  // The key is sent to the page control, so the test first makes sure that it has the focus.
  ASSERT_TRUE(waitUntil([&] { return QApplication::focusWidget() == page; })) << "the page control holds the keyboard";
  QTest::keyClick(page, Qt::Key_Escape);
  QApplication::processEvents();
  EXPECT_FALSE(theFormApp.Contains(intl));
  EXPECT_FALSE(theProject) << "the project is released as the window closes";
}

}  // namespace
