// The project tree's model over fixture projects, with a recording tree
// control in place of the window: keys, labels and images, and the node
// tree kept in step with the control.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "QVAPPS/deftree/defcordtree.h"
#include "model/commdef.h"
#include "model/controllerdef.h"
#include "model/devicedef.h"
#include "model/project_mgr.h"
#include "shell_helpers.h"
#include "testing/fixtures/fixtureprojects.h"

namespace {

// Records what the tree model asks of its control.
struct RecordingControl : TreeControl {
  struct Call {
    std::string op;
    std::string path;
    std::string text;
    // Stays -1 for operations that carry no pictures, such as select or remove, which keeps them
    // apart from a real index 0.
    int image = -1, selected = -1;
  };
  std::vector<Call> calls;
  // Stores the path as text, "[ 1 0 ]" for the first child of the second top item, so the record
  // stays valid after the caller changes or drops its TreeLoc.
  void record(const char* op, TreeLoc& p, const char* text = "", int image = -1, int selected = -1) {
    calls.push_back({op, p.Text(), text, image, selected});
  }
  void InsertItem(TreeLoc& p, const char* text, int image, int selected) override {
    record("insert", p, text, image, selected);
  }
  void SetItem(TreeLoc& p, const char* text, int image, int selected) override {
    record("set", p, text, image, selected);
  }
  void SetImages(TreeLoc& p, int image, int selected) override { record("images", p, "", image, selected); }
  void RemoveItem(TreeLoc& p) override { record("remove", p); }
  void ExpandItem(TreeLoc& p) override { record("expand", p); }
  void CollapseItem(TreeLoc& p) override { record("collapse", p); }
  void SelectItem(TreeLoc& p) override { record("select", p); }
};

// Gives null for an unknown comm instead of using a null pointer.
DeviceDef* deviceAt(const char* controller, const char* comm, int32_t address) {
  CommDef* c = commNamed(controller, comm);
  return c != nullptr ? c->getDeviceAt(c->indexOfAddress(address)) : nullptr;
}

class TreeModel : public ::testing::Test {
 protected:
  // The selection of the very first item happens once per program and not once per tree, so it is
  // reset here; otherwise a test's result would depend on which tests ran before it.
  void SetUp() override {
    buildPlantProject();
    resetFirstTreeItemSelection();
  }
  void TearDown() override { theProject.release(); }
};

// Every kind of item with its text and picture pair, from the plant.
TEST_F(TreeModel, LabelsAndImagesOfEveryKind) {
  const char* main = "DefaultController";
  // The row of the absent device starts as a copy of device 3's cord and gets address 200 only
  // after the table, through its index 17. A row inserted ahead of it shifts that index, and the
  // wrong row would then be changed.
  struct Case {
    const char* what;
    TreeCord key;
    const char* text;
    int image, selected;
  } cases[] = {
      {"network node", TreeCord::fromCord(DefCord::forController(plant::kNode)), plant::kNode, 17, 18},
      {"serial comm", TreeCord::fromCord(cordOf(commNamed(main, plant::kSerialComm))), plant::kSerialComm, 2, 8},
      {"gateway comm", TreeCord::fromCord(cordOf(commNamed(main, plant::kGatewayComm))), plant::kGatewayComm, 0, 1},
      {"simulated comm", TreeCord::fromCord(cordOf(commNamed(main, plant::kSimComm))), plant::kSimComm, 31, 32},
      {"Rovan6", TreeCord::fromCord(cordOf(deviceAt(main, plant::kSerialComm, 3))), "Room1(03)", 29, 30},
      {"Tarvo6", TreeCord::fromCord(cordOf(deviceAt(main, plant::kSerialComm, 5))), "Room2(05)", 41, 42},
      {"generic Modbus", TreeCord::fromCord(cordOf(deviceAt(main, plant::kSerialComm, 7))), "Meter(07)", 43, 44},
      {"DE-5D", TreeCord::fromCord(cordOf(deviceAt(main, plant::kSerialComm, 9))), "Hall(09)", 21, 22},
      {"ZU5DAD shares DE-5D's", TreeCord::fromCord(cordOf(deviceAt(main, plant::kSerialComm, 10))), "Store(10)", 21, 22},
      {"network PC shows the serial comm's", TreeCord::fromCord(cordOf(deviceAt(main, plant::kSerialComm, 11))),
       "PC(11)", 2, 8},
      {"Tarvo6D", TreeCord::fromCord(cordOf(deviceAt(main, plant::kSerialComm, 12))), "Lobby(12)", 45, 46},
      {"R3 module", TreeCord::fromCord(cordOf(deviceAt(main, plant::kGatewayComm, 1))), "Pump(01)", 13, 14},
      {"Vured6", TreeCord::fromCord(cordOf(deviceAt(plant::kNode, plant::kNodeComm, 4))), "Office(04)", 25, 26},
      {"folder", TreeCord::forLevel(kTreeViewerPages), "Viewer Pages", 37, 38},
      {"page", TreeCord::forPage(plant::kPage2), plant::kPage2, 39, 40},
      {"block", TreeCord::fromCord(cordOf(deviceAt(main, plant::kSerialComm, 3)->getBlockAt(0).get())), "", 0, 1},
      {"root", TreeCord(), "", 0, 1},
      {"absent device", TreeCord::fromCord(DefCord::withLevel(cordOf(deviceAt(main, plant::kSerialComm, 3)), 3)), "",
       0, 1},
  };
  // The absent device: the same comm, an address no device has.
  cases[17].key.cord.deviceAddress = 200;
  for (const Case& c : cases) {
    // Compared row by row with the row's name in the message, since many rows differ only in their
    // numbers.
    const TreeItemLabel l = itemLabel(c.key);
    EXPECT_STREQ(l.text, c.text) << c.what;
    EXPECT_EQ(l.image, c.image) << c.what;
    EXPECT_EQ(l.selectedImage, c.selected) << c.what;
  }
}

// Every picture index of the tables lies inside the 47-picture strip.
TEST_F(TreeModel, EveryImageIndexIsInTheStrip) {
  constexpr int kStrip = 47;
  for (int32_t type = -1; type <= 23; ++type) {
    // Preset to -1, so that a lookup which leaves the image unset fails the lower bound.
    int32_t image = -1, selected = -1;
    deviceImagesOfType(type, image, selected);
    EXPECT_GE(image, 0);
    EXPECT_LT(selected, kStrip) << "device type " << type;
  }
  for (int32_t kind = -1; kind <= 6; ++kind) {
    int32_t image = -1, selected = -1;
    commImagesOfKind(kind, image, selected);
    EXPECT_LT(selected, kStrip) << "port kind " << kind;
  }
  // Type 22 still has a class of its own, while its neighbour 23 and the value -1 both fall back
  // to class 0.
  EXPECT_EQ(deviceClassOfType(22), 14);
  EXPECT_EQ(deviceClassOfType(23), 0);
  EXPECT_EQ(deviceClassOfType(-1), 0);
}

// The built-in controller, its first comm and that comm's first device count as implicit; another
// comm of the same controller does not, so belonging to the built-in node is not enough. A folder
// has no definition behind it and is not implicit either.
TEST_F(TreeModel, ImplicitNodes) {
  ControllerDef* main = theProject->getDefaultController();
  EXPECT_TRUE(isImplicitNode(TreeCord::fromCord(cordOf(main))));
  EXPECT_TRUE(isImplicitNode(TreeCord::fromCord(cordOf(main->getCommAt(0)))));                   // InternalComm
  EXPECT_TRUE(isImplicitNode(TreeCord::fromCord(cordOf(main->getCommAt(0)->getDeviceAt(0)))));  // IO
  EXPECT_FALSE(isImplicitNode(TreeCord::fromCord(cordOf(commNamed("DefaultController", plant::kSerialComm)))));
  EXPECT_FALSE(isImplicitNode(TreeCord::fromCord(DefCord::forController(plant::kNode))));
  EXPECT_FALSE(isImplicitNode(TreeCord::forLevel(kTreeViewerPages)));
}

TEST_F(TreeModel, KeysMatchAndStepUp) {
  const TreeCord dev = TreeCord::fromCord(cordOf(deviceAt("DefaultController", plant::kSerialComm, 3)));
  EXPECT_TRUE(dev.matches(dev));
  // A copy that differs in the address alone, to show that the address takes part in the match.
  TreeCord other = dev;
  other.cord.deviceAddress = 4;
  EXPECT_FALSE(dev.matches(other));
  EXPECT_TRUE(dev.parent().matches(TreeCord::fromCord(cordOf(commNamed("DefaultController", plant::kSerialComm)))));
  // Three steps lead from a device to the root: comm, controller, root. The last line of the test
  // shows that the root's parent is again empty, so a loop that climbs has to stop at the root by
  // itself.
  EXPECT_EQ(dev.parent().parent().parent().level, kTreeRoot);
  EXPECT_TRUE(TreeCord::forPage("Boiler").matches(TreeCord::forPage("Boiler")));
  // Page names are matched with regard to case.
  EXPECT_FALSE(TreeCord::forPage("Boiler").matches(TreeCord::forPage("boiler")));
  EXPECT_FALSE(TreeCord::forPage("Boiler").matches(TreeCord::forLevel(kTreeViewerPages)));
  // A page name is cut to 255 characters: 300 go in, 255 come back. Longer names that agree in
  // their first 255 characters therefore give the same key.
  EXPECT_EQ(std::string(TreeCord::forPage(std::string(300, 'p').c_str()).name).size(), 255u);
  EXPECT_TRUE(TreeCord().parent().isEmpty());
}

// The node tree and the control move in step; paths outside the tree change
// nothing; the very first item is selected once.
TEST_F(TreeModel, NodesFollowTheControl) {
  // Declared before the trees that are given its address, so it is destroyed after them.
  RecordingControl control;
  CountedPtr<DefCordTree> tree = newDefCordTree(&control);
  const TreeCord node = TreeCord::fromCord(DefCord::forController(plant::kNode));
  const TreeCord folder = TreeCord::forLevel(kTreeViewerPages);
  // Items are added parent first and in order: a path is accepted only if its parent exists and
  // its last index does not leave a gap.
  tree->addItem(loc({0}), node);
  tree->addItem(loc({1}), folder);
  tree->addItem(loc({1, 0}), TreeCord::forPage(plant::kPage1));
  tree->addItem(loc({1, 1}), TreeCord::forPage(plant::kPage2));
  tree->addItem(loc({5}), folder);        // not after the last child: refused
  tree->addItem(loc({3, 0}), folder);     // no such parent: refused
  // Four accepted adds plus one select make five; the two refused adds must not reach the control.
  // The select follows the first insert directly, which puts the folder at index 2 and the first
  // page at index 3.
  ASSERT_EQ(control.calls.size(), 5u);
  EXPECT_EQ(control.calls[0].op, "insert");
  EXPECT_EQ(control.calls[0].text, plant::kNode);
  EXPECT_EQ(control.calls[1].op, "select");  // the first item ever
  EXPECT_EQ(control.calls[1].path, "[ 0 ]");
  EXPECT_EQ(control.calls[3].text, plant::kPage1);
  EXPECT_EQ(control.calls[3].path, "[ 1 0 ]");
  // An empty path stands for the root. A path without a node counts as having no children instead
  // of failing.
  EXPECT_EQ(tree->childCount(TreeLoc()), 2);
  EXPECT_EQ(tree->childCount(loc({1})), 2);
  EXPECT_EQ(tree->childCount(loc({7})), 0);

  EXPECT_TRUE(tree->keyOf(loc({1, 1})).matches(TreeCord::forPage(plant::kPage2)));
  // For a missing node keyOf answers with a root-level key, so a caller cannot tell it from the
  // root by the key alone.
  EXPECT_EQ(tree->keyOf(loc({1, 2})).level, kTreeRoot);  // past the last child
  EXPECT_EQ(tree->keyOf(loc({2})).level, kTreeRoot);
  EXPECT_EQ(tree->findItem(TreeCord::forPage(plant::kPage2)).Depth(), 2);
  EXPECT_EQ(std::string(tree->findItem(folder).Text()), "[ 1 ]");
  // An empty path, depth 0, is the answer for "not found" and also for the root's own key.
  EXPECT_EQ(tree->findItem(TreeCord::forPage("Nowhere")).Depth(), 0);
  EXPECT_EQ(tree->findItem(TreeCord()).Depth(), 0);

  control.calls.clear();
  // Replaces the key of an existing node, and the control gets a single "set" in place of a remove
  // and an insert. Both children of the folder now carry the same page key.
  tree->updateItem(loc({1, 0}), TreeCord::forPage(plant::kPage2));
  tree->updateItem(loc({4}), folder);  // no node: nothing
  ASSERT_EQ(control.calls.size(), 1u);
  EXPECT_EQ(control.calls[0].op, "set");
  EXPECT_EQ(control.calls[0].text, plant::kPage2);

  control.calls.clear();
  // Children are removed from the front. Once "[ 1 0 ]" is gone the second child moves up into its
  // place, so both calls name the same path.
  tree->removeChildren(loc({1}));
  ASSERT_EQ(control.calls.size(), 2u);
  EXPECT_EQ(control.calls[0].path, "[ 1 0 ]");
  EXPECT_EQ(control.calls[1].path, "[ 1 0 ]");
  EXPECT_EQ(tree->childCount(loc({1})), 0);

  control.calls.clear();
  tree->removeItem(TreeLoc());  // the root stays
  // Removing the first top item shifts the folder from position 1 to 0, which the lookup below
  // confirms. Paths kept from before a removal may thus point to another item.
  tree->removeItem(loc({0}));
  ASSERT_EQ(control.calls.size(), 1u);
  EXPECT_TRUE(tree->keyOf(loc({0})).matches(folder));

  // A second tree of the same program selects nothing by itself.
  control.calls.clear();
  CountedPtr<DefCordTree> again = newDefCordTree(&control);
  again->addItem(loc({0}), node);
  // The insert alone: a select as well would make two calls.
  ASSERT_EQ(control.calls.size(), 1u);
}

}  // namespace
