/*
 * Checks the casts that narrow a definition to its class, and the deep copy chosen by cord level,
 * on one small tree: a controller, its first comm, that comm's first device, and a block outside
 * the tree. Each test builds a fresh Nodes and compares results with it by pointer, level, name,
 * address and child counts.
 */
#include "model/defcopy.h"

#include <gtest/gtest.h>

#include <cstring>

#include "model/commdef.h"
#include "model/controllerdef.h"
#include "model/devicedef.h"
#include "model/fncblkdef.h"

namespace {

// A controller as newControllerDef makes it: the comm "InternalComm" with
// the device "IO" at 247.
struct Nodes {
  // Must stay the first member: comm and device below are plain pointers fetched through it while
  // the struct is being initialised.
  CountedPtr<ControllerDef> node{newControllerDef(CT_NETWORK, 0, "Node1")};
  CommDef* comm = node->getCommAt(0);
  DeviceDef* device = comm->getDeviceAt(0);
  CountedPtr<FncBlkDef> block{newBlockDef(BT_AV, "AV1", 0)};
};

}  // namespace

TEST(DefCopy, ClassOfNode) {
  Nodes n;
  EXPECT_EQ(asControllerDef(n.node.get()), n.node.get());
  EXPECT_EQ(asCommDef(n.comm), n.comm);
  EXPECT_EQ(asDeviceDef(n.device), n.device);
  QVDef* others[] = {nullptr, n.comm, n.device, n.block.get()};
  for (QVDef* d : others) EXPECT_EQ(asControllerDef(d), nullptr);
  EXPECT_EQ(asCommDef(n.node.get()), nullptr);
  EXPECT_EQ(asDeviceDef(n.comm), nullptr);
}

// A copy comes only for the class the level names, and is a node of its
// own with the same name and children.
TEST(DefCopy, DeepCopyByLevel) {
  Nodes n;
  ASSERT_NE(n.block.get(), nullptr);
  struct Case {
    QVDef* def;
    int32_t level;
    bool copied;
  };
  // A copy needs the level to match the node's class. The block gives none even at its own level
  // kCordBlock, and a null definition gives an empty result.
  const Case cases[] = {
      {n.node.get(), kCordController, true}, {n.comm, kCordComm, true},   {n.device, kCordDevice, true},
      {n.node.get(), kCordComm, false},      {n.comm, kCordDevice, false}, {n.device, kCordController, false},
      {n.block.get(), kCordBlock, false},    {n.device, kCordBlock, false}, {n.node.get(), kCordEmpty, false},
      {nullptr, kCordController, false},     {nullptr, kCordDevice, false},
  };
  for (const Case& c : cases) {
    const CountedPtr<QVDef> copy = cloneDefOfLevel(c.def, c.level);
    ASSERT_EQ(!copy.isEmpty(), c.copied) << c.level;
    if (!c.copied) continue;
    EXPECT_NE(copy.get(), c.def);
    EXPECT_EQ(copy->cordLevel(), c.level);
    EXPECT_STREQ(copy->getName(), c.def->getName());
  }
  const CountedPtr<QVDef> node = cloneDefOfLevel(n.node.get(), kCordController);
  ControllerDef* copied = asControllerDef(node.get());
  ASSERT_NE(copied, nullptr);
  ASSERT_EQ(copied->commCount(), n.node->commCount());
  // A different comm pointer under an equal count shows that the children were copied too, not
  // shared with the source.
  EXPECT_NE(copied->getCommAt(0), n.comm);
  EXPECT_EQ(copied->getCommAt(0)->deviceCount(), n.comm->deviceCount());
  const CountedPtr<QVDef> device = cloneDefOfLevel(n.device, kCordDevice);
  EXPECT_EQ(asDeviceDef(device.get())->getAddress(), n.device->getAddress());
}
