// The project lifecycle without the main window: what it does to the open
// project and what it has its window show, through a recording view.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Quorvel/mainwnd/projectlifecycle.h"
#include "empty_pane.h"
#include "model/project_mgr.h"
#include "platform/ui/uiwindow.h"
#include "testing/fixtures/fixtureprojects.h"
#include "testing/tempfolder.h"

namespace {

// Drives a ProjectLifecycle through open, save, close, new and exit with no main window. The view
// appends one word to calls per request, so a test can check which requests came and in what
// order. The fixture supplies the owner pane, an installed project and a project file on disk, and
// the test also reads the global theProject directly.
class RecordingView : public ProjectView {
 public:
  void releaseProject() override { calls.push_back("release"); }
  void loadFailed() override { calls.push_back("failed"); }
  void showLoaded() override { calls.push_back("loaded"); }
  void showNew() override { calls.push_back("new"); }
  void showClosed() override { calls.push_back("closed"); }
  void setTitle() override { calls.push_back("title"); }
  std::vector<std::string> calls;
};

class LifecycleAlone : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::ui::ensureApplication();
    owner = std::make_unique<EmptyPane>(nullptr, kStartPagePane);
    installProject();
    std::string error;
    ASSERT_TRUE(writeFixtureProject("plant", file, error)) << error;
  }
  void TearDown() override {
    theProject.release();
    owner.reset();
  }

  ScratchFolder folder{"qvlifealone"};
  // Initialised from folder, so it must stay declared after it.
  const std::string file = folder / "plant.prj";
  std::unique_ptr<EmptyPane> owner;
  RecordingView view;
  // Built on first use because owner exists only once SetUp has run; later calls return the same
  // object.
  ProjectLifecycle& life() {
    if (!life_) life_ = std::make_unique<ProjectLifecycle>(*owner, view, nullptr);
    return *life_;
  }
  std::unique_ptr<ProjectLifecycle> life_;
};

// Open, Save, Close and Exit over a project without changes ask nothing.
TEST_F(LifecycleAlone, OpenSaveCloseExit) {
  life().openProject(file.c_str());
  EXPECT_EQ(view.calls, (std::vector<std::string>{"release", "loaded"}));
  EXPECT_EQ(std::string(theProject->getPath()), file);
  // "plant" and its NUL take 6 of the 8 bytes.
  char name[8];
  EXPECT_STREQ(projectFileName(name, sizeof name), "plant");
  EXPECT_TRUE(life().askSave());
  EXPECT_TRUE(life().saveProject());
  EXPECT_EQ(view.calls.back(), "title");
  // Drops the earlier entries so the next comparison sees the close alone.
  view.calls.clear();
  EXPECT_TRUE(life().closeProject());
  EXPECT_EQ(view.calls, (std::vector<std::string>{"release", "closed"}));
  // After a close theProject still holds a project, with an empty path; the exit below leaves it
  // unset.
  EXPECT_STREQ(theProject->getPath(), "");
  EXPECT_TRUE(life().newProject());
  EXPECT_EQ(view.calls.back(), "new");
  EXPECT_TRUE(life().exitProject());
  EXPECT_FALSE(theProject.isSet());
}

}  // namespace
