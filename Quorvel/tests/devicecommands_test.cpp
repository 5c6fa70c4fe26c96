// The device commands without the main window: the definition clipboard
// keyed by the copy's tree level, and a paste through a recording tree.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Quorvel/mainwnd/devicecommands.h"
#include "empty_pane.h"
#include "model/commdef.h"
#include "model/controllerdef.h"
#include "model/devicedef.h"
#include "model/project_mgr.h"
#include "platform/ui/uiwindow.h"
#include "testing/fixtures/fixtureprojects.h"
#include "testing/tempfolder.h"

namespace {

// The command's item is a fixed key; the tree records what it is asked.
class RecordingTree : public DeviceTreeView {
 public:
  TreeCord commandKey() override { return key; }
  bool hasCommandItem() override { return !key.isEmpty(); }
  void startProjectIfEmpty() override {}
  void noteProjectContent() override {}
  TreeLoc placeItem(const TreeCord& k) override {
    placed.push_back(k);
    TreeLoc at;
    at.Push(static_cast<int>(placed.size()));
    return at;
  }
  TreeLoc findItem(const TreeCord&) override { return TreeLoc(); }
  void refreshItem(TreeLoc, const TreeCord&) override {}
  void selectLocation(TreeLoc at) override { selected.push_back(at.Depth()); }
  TreeLoc removeCommandItem(TreeLevel) override { return TreeLoc(); }
  void deletePage() override { ++pagesDeleted; }
  void updateMenus() override { ++menuUpdates; }

  TreeCord key;
  std::vector<TreeCord> placed;
  std::vector<int> selected;
  int pagesDeleted = 0;
  int menuUpdates = 0;
};

class DeviceCommandsAlone : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::ui::ensureApplication();
    std::string error;
    ASSERT_TRUE(writeFixtureProject("plant", folder / "plant.prj", error)) << error;
    installProject();
    const char* loadError = nullptr;
    ASSERT_TRUE(theProject->loadFile((folder / "plant.prj").c_str(), 0, &loadError));
    owner = std::make_unique<EmptyPane>(nullptr, kStartPagePane);
    commands = std::make_unique<DeviceCommands>(*owner, tree);
  }
  void TearDown() override {
    commands.reset();
    owner.reset();
    theProject.release();
  }
  CommDef* comm(const char* name) {
    ControllerDef* node = theProject->getDefaultController();
    return node->getCommAt(node->findComm(name));
  }

  ScratchFolder folder{"qvdevcmds"};
  RecordingTree tree;
  std::unique_ptr<EmptyPane> owner;
  std::unique_ptr<DeviceCommands> commands;
};

TEST_F(DeviceCommandsAlone, TheClipboardKeepsTheCopysLevel) {
  EXPECT_EQ(commands->clipboardLevel(), kTreeRoot);
  CommDef* sim = comm(plant::kSimComm);
  ASSERT_NE(sim, nullptr);
  tree.key = TreeCord::fromCord(cordOf(sim));
  commands->copyDevice();
  EXPECT_EQ(commands->clipboardLevel(), kTreeComm);
  EXPECT_EQ(tree.menuUpdates, 1);
  // An empty copy empties the clipboard whatever level it names.
  commands->setClipboard(CountedPtr<QVDef>(), kTreeDevice);
  EXPECT_EQ(commands->clipboardLevel(), kTreeRoot);
}

// A copied device pasted on its comm is a fresh copy at a free address; its
// item is placed and selected.
TEST_F(DeviceCommandsAlone, PastedDeviceTakesAFreeAddress) {
  CommDef* sim = comm(plant::kSerialComm);
  ASSERT_NE(sim, nullptr);
  ASSERT_GT(sim->deviceCount(), 0);
  DeviceDef* first = sim->getDeviceAt(0);
  tree.key = TreeCord::fromCord(cordOf(first));
  commands->copyDevice();
  ASSERT_EQ(commands->clipboardLevel(), kTreeDevice);
  const int32_t before = sim->deviceCount();
  commands->pasteDevice();
  ASSERT_EQ(sim->deviceCount(), before + 1);
  DeviceDef* pasted = sim->getDeviceAt(before);
  EXPECT_NE(pasted, first);
  EXPECT_NE(pasted->getAddress(), first->getAddress());
  ASSERT_EQ(tree.placed.size(), 1u);
  EXPECT_EQ(tree.placed[0].level, kTreeDevice);
  EXPECT_EQ(tree.selected, std::vector<int>{1});
}

// Delete on a page item is the page's.
TEST_F(DeviceCommandsAlone, DeleteOnAPageDeletesThePage) {
  tree.key = TreeCord::forPage("Overview");
  commands->deleteDevice();
  EXPECT_EQ(tree.pagesDeleted, 1);
}

}  // namespace
