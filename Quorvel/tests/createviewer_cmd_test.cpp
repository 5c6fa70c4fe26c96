// "Create Viewer Exe" (40000): the writer's dialog over the main window with
// the page selected in the tree.
#include "QVAPPS/live/createviewer.h"
#include "QVAPPS/live/qvapps_ids.h"
#include "main_fixture.h"

namespace {

using CreateViewerCommand = Workbench;

TEST_F(CreateViewerCommand, OpensTheWriterWithTheSelectedPage) {
  start(Oem::kAllOn, fixture("plant", "plant.prj"));
  setViewerAppName("");
  select(loc({4, 1}));
  EXPECT_TRUE(enabled(ID_CREATE_VIEWER_EXE));
  std::string shown;
  whenShown(IDD_CREATE_VIEWER, [&](Form* f) {
    shown = captionOf(f) + "|" + textOf(f, IDC_CV_HOME) + "|" + textOf(f, IDC_CV_APP_NAME);
    press(f, 2);
  });
  EXPECT_TRUE(main->Action(ID_CREATE_VIEWER_EXE));
  EXPECT_EQ(shown, std::string("Create Viewer Exe|") + plant::kPage2 + "|plant");
}

}  // namespace
