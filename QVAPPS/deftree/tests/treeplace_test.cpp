// The tree's placement rules over the plant fixture, without a tree
// control: where added, pasted and dropped items go.
#include "QVAPPS/deftree/treeplace.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/commdef.h"
#include "model/controllerdef.h"
#include "model/devicedef.h"
#include "model/project_mgr.h"
#include "testing/fixtures/fixtureprojects.h"

namespace {

constexpr const char* kMain = "DefaultController";

// Looks the controller up by name on every call, so it needs the project that SetUp builds.
ControllerDef* nodeNamed(const char* name) { return theProject->controllerOfCord(DefCord::forController(name)); }

CommDef* commNamed(const char* node, const char* comm) {
  ControllerDef* n = nodeNamed(node);
  // An unknown node skips the search and an unknown comm gives a negative index; both end in null.
  const int32_t i = n != nullptr ? n->findComm(comm) : -1;
  return i >= 0 ? n->getCommAt(i) : nullptr;
}

TreeCord nodeKey(const char* name) { return TreeCord::fromCord(DefCord::forController(name)); }
TreeCord commKey(const char* node, const char* comm) { return TreeCord::fromCord(cordOf(commNamed(node, comm))); }
// The comm and the address must exist in the fixture, as neither lookup is checked here. Tests
// that need a missing device change the address in a finished key instead.
TreeCord deviceKey(const char* node, const char* comm, int32_t address) {
  CommDef* c = commNamed(node, comm);
  return TreeCord::fromCord(cordOf(c->getDeviceAt(c->indexOfAddress(address))));
}

// A key as the expectations name it: a node's or comm's name, a device's
// address.
std::string shown(const TreeCord& key) {
  // Tells only controllers and comms apart; a key of any other level is shown by its device
  // address.
  if (key.level == kTreeController) return key.cord.controllerName;
  if (key.level == kTreeComm) return key.cord.commName;
  return std::to_string(key.cord.deviceAddress);
}

std::vector<std::string> shownAll(const std::vector<TreeCord>& keys) {
  std::vector<std::string> out;
  for (const TreeCord& k : keys) out.push_back(shown(k));
  return out;
}

// Addresses in the comm's own order, which a drop changes, so comparing two of these lists shows
// whether a device moved.
std::vector<std::string> devicesOf(CommDef* comm) {
  std::vector<std::string> out;
  for (int32_t i = 0; i < comm->deviceCount(); ++i) out.push_back(std::to_string(comm->getDeviceAt(i)->getAddress()));
  return out;
}

// Lists the comms as the controller holds them, implicit ones included, unlike rebuildOrder, which
// leaves those out.
std::vector<std::string> commsOf(ControllerDef* node) {
  std::vector<std::string> out;
  for (int32_t i = 0; i < node->commCount(); ++i) out.push_back(node->getCommAt(i)->getName());
  return out;
}

class TreePlace : public ::testing::Test {
 protected:
  void SetUp() override { buildPlantProject(); }
  // Two tests release the project themselves to check the calls without one, so this may run when
  // theProject is already empty.
  void TearDown() override { theProject.release(); }
};

}  // namespace

// The default controller, its internal comm and that comm's device are the
// system's own: their children come in their place.
TEST_F(TreePlace, RebuildOrderPassesOverImplicitNodes) {
  // Project order of the serial comm's devices. The index cases of the next test rest on it too:
  // address 9 stands at index 3 of 7.
  const std::vector<std::string> serial = {"3", "5", "7", "9", "10", "11", "12"};
  struct Case {
    const char* what;
    DefCord parent;
    std::vector<std::string> keys;
  } cases[] = {
      {"root", DefCord(), {plant::kSerialComm, plant::kGatewayComm, plant::kSimComm, plant::kNode}},
      {"default controller", DefCord::forController(kMain), {plant::kSerialComm, plant::kGatewayComm, plant::kSimComm}},
      {"network node", DefCord::forController(plant::kNode), {plant::kNodeComm}},
      {"serial comm", cordOf(commNamed(kMain, plant::kSerialComm)), serial},
      {"comm without devices", cordOf(commNamed(kMain, plant::kSimComm)), {}},
      {"device: blocks are no network items", deviceKey(kMain, plant::kSerialComm, 3).cord, {}},
  };
  // The root case covers nested implicit nodes: the default controller gives way to its comms, its
  // internal comm to that comm's device, and that device to nothing, so three comms and the
  // network node are left.
  for (const Case& c : cases) EXPECT_EQ(shownAll(rebuildOrder(c.parent)), c.keys) << c.what;
  theProject.release();
  EXPECT_TRUE(rebuildOrder(DefCord()).empty()) << "no project";
}

// Checks the two halves of placing an item: which item it goes below, then at which index among
// that item's children.
TEST_F(TreePlace, NewItemsGoWhereARebuildPutsThem) {
  const TreeCord hall = deviceKey(kMain, plant::kSerialComm, 9);
  TreeCord unknown = hall;
  // Only the address differs from a real key, so the parent is still the serial comm, but no entry
  // of the rebuild order matches.
  unknown.cord.deviceAddress = 99;
  // Comm 0 of the default controller is the internal one. From its device the search for a parent
  // passes over that comm and the controller, both implicit, and ends at the root.
  const TreeCord internalIO = TreeCord::fromCord(cordOf(nodeNamed(kMain)->getCommAt(0)->getDeviceAt(0)));
  struct Parent {
    const char* what;
    TreeCord key;
    TreeCord parent;
  } parents[] = {
      {"device", hall, commKey(kMain, plant::kSerialComm)},
      {"comm of the default controller", commKey(kMain, plant::kGatewayComm), TreeCord()},
      {"comm of a network node", commKey(plant::kNode, plant::kNodeComm), nodeKey(plant::kNode)},
      {"network node", nodeKey(plant::kNode), TreeCord()},
      {"device of the internal comm", internalIO, TreeCord()},
  };
  for (const Parent& p : parents) EXPECT_TRUE(placementParent(p.key).matches(p.parent)) << p.what;

  // The count is what the tree holds now, which may be less than the project has. Address 9 has
  // index 3 in the project: with 7 items held it stays 3, with 2 held it is cut to 2.
  struct Index {
    const char* what;
    TreeCord key;
    int32_t count, index;
  } indexes[] = {
      {"fourth device", hall, 7, 3},
      {"fourth device, two items held", hall, 2, 2},
      {"second root item", commKey(kMain, plant::kGatewayComm), 4, 1},
      {"last root item", nodeKey(plant::kNode), 3, 3},
      {"unknown device: the end", unknown, 7, 7},
  };
  // The unknown device runs through all 7 entries without a match, which leaves the index at 7,
  // the end of the list.
  for (const Index& i : indexes) EXPECT_EQ(placementIndex(i.key, i.count), i.index) << i.what;
}

// The answer depends on both levels: the folder must be last already, and the added item must not
// be a folder. A page as the last item does not count as the folder.
TEST_F(TreePlace, ViewerPagesStayLast) {
  const TreeCord folder = TreeCord::forLevel(kTreeViewerPages);
  const TreeCord comm = commKey(kMain, plant::kSerialComm);
  struct Case {
    TreeCord last, added;
    bool stays;
  } cases[] = {
      {folder, comm, true},  {folder, nodeKey(plant::kNode), true},     {folder, TreeCord::forPage("P"), true},
      {folder, folder, false}, {comm, folder, false},                     {comm, nodeKey(plant::kNode), false},
      {TreeCord::forPage(plant::kPage1), comm, false},
  };
  for (const Case& c : cases) EXPECT_EQ(staysLast(c.last, c.added), c.stays) << c.last.level << "/" << c.added.level;
}

// Each row checks one selection against both targets. A controller can take a comm but names no
// comm for a device, so its second target is null.
TEST_F(TreePlace, TargetsOfNewAndPastedItems) {
  ControllerDef* main = nodeNamed(kMain);
  ControllerDef* node = nodeNamed(plant::kNode);
  CommDef* serial = commNamed(kMain, plant::kSerialComm);
  CommDef* line = commNamed(plant::kNode, plant::kNodeComm);
  struct Case {
    const char* what;
    TreeCord selected;
    ControllerDef* commTarget;
    CommDef* deviceTarget;
  } cases[] = {
      {"nothing selected", TreeCord(), main, nullptr},
      {"network node", nodeKey(plant::kNode), node, nullptr},
      {"comm", commKey(kMain, plant::kSerialComm), main, serial},
      {"device", deviceKey(plant::kNode, plant::kNodeComm, 4), node, line},
      {"pages folder", TreeCord::forLevel(kTreeViewerPages), nullptr, nullptr},
      {"page", TreeCord::forPage(plant::kPage1), nullptr, nullptr},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(commTargetOf(c.selected), c.commTarget) << c.what;
    EXPECT_EQ(deviceTargetOf(c.selected), c.deviceTarget) << c.what;
  }
  // The expected pointers in the table belong to the project and must not be used from here on.
  // The keys name definitions by cord and can still be passed in.
  theProject.release();
  EXPECT_EQ(commTargetOf(TreeCord()), nullptr);
  // A comm's key passes the level check, so null can come only from the absent project.
  EXPECT_EQ(deviceTargetOf(cases[2].selected), nullptr);
}

TEST_F(TreePlace, OnlyCommsAndDevicesMove) {
  // Walks the level numbers from root to page, so a level in between that became draggable would
  // fail here.
  for (int32_t level = kTreeRoot; level <= kTreePage; ++level) {
    EXPECT_EQ(isDraggable(level), level == kTreeComm || level == kTreeDevice) << level;
  }
  const TreeCord comm = commKey(kMain, plant::kSerialComm);
  const TreeCord device = deviceKey(kMain, plant::kSerialComm, 3);
  // The target comes first here, while dropTreeItem takes the source first. Only levels are
  // compared, so a comm of another node is accepted at this point and refused later by
  // dropTreeItem.
  EXPECT_TRUE(takesDrop(comm, commKey(plant::kNode, plant::kNodeComm)));
  EXPECT_TRUE(takesDrop(device, deviceKey(plant::kNode, plant::kNodeComm, 4)));
  EXPECT_FALSE(takesDrop(comm, device));
  EXPECT_FALSE(takesDrop(device, comm));
  EXPECT_FALSE(takesDrop(nodeKey(plant::kNode), nodeKey(kMain)));
  EXPECT_FALSE(takesDrop(TreeCord::forPage(plant::kPage1), TreeCord::forPage(plant::kPage2)));
}

// A dragged device lands just before the target device of its own comm, a
// dragged comm just before the target comm of its own node; anything else
// leaves the project as it was.
TEST_F(TreePlace, DropsMoveWithinTheirParent) {
  CommDef* serial = commNamed(kMain, plant::kSerialComm);
  ControllerDef* main = nodeNamed(kMain);
  // The orders before any drop; the refused cases are compared with them, and the internal comm's
  // name is taken from them at the end.
  const std::vector<std::string> devices = devicesOf(serial);
  const std::vector<std::string> comms = commsOf(main);
  struct Refused {
    const char* what;
    TreeCord source, target;
  } refused[] = {
      {"device on itself", deviceKey(kMain, plant::kSerialComm, 5), deviceKey(kMain, plant::kSerialComm, 5)},
      {"device of another comm", deviceKey(plant::kNode, plant::kNodeComm, 4), deviceKey(kMain, plant::kSerialComm, 5)},
      {"device on a comm", deviceKey(kMain, plant::kSerialComm, 5), commKey(kMain, plant::kSerialComm)},
      {"comm on itself", commKey(kMain, plant::kSimComm), commKey(kMain, plant::kSimComm)},
      {"comm of another node", commKey(plant::kNode, plant::kNodeComm), commKey(kMain, plant::kSerialComm)},
      {"node", nodeKey(plant::kNode), nodeKey(kMain)},
  };
  // The orders are compared after each case, so a drop that returns false but still moves
  // something is reported under its own name.
  for (const Refused& r : refused) {
    EXPECT_FALSE(dropTreeItem(r.source, r.target)) << r.what;
    EXPECT_EQ(devicesOf(serial), devices) << r.what;
    EXPECT_EQ(commsOf(main), comms) << r.what;
  }

  // Taking out 9 leaves 3, 5, 7, 10, 11, 12 with the target 5 at index 1. The device goes in there
  // and pushes 5 to index 2.
  ASSERT_TRUE(dropTreeItem(deviceKey(kMain, plant::kSerialComm, 9), deviceKey(kMain, plant::kSerialComm, 5)));
  EXPECT_EQ(devicesOf(serial), (std::vector<std::string>{"3", "9", "5", "7", "10", "11", "12"}));
  // The device that lands is a clone of the dragged one, so its name shows that more than the
  // address came along.
  EXPECT_STREQ(serial->getDeviceAt(1)->getName(), "Hall");
  // The simulated comm leaves the last place and takes index 1, where the serial comm stood. The
  // internal comm stays at index 0, though the tree does not show it.
  ASSERT_TRUE(dropTreeItem(commKey(kMain, plant::kSimComm), commKey(kMain, plant::kSerialComm)));
  EXPECT_EQ(commsOf(main), (std::vector<std::string>{comms[0], plant::kSimComm, plant::kSerialComm,
                                                     plant::kGatewayComm}));
}
