// The project manager: controllers and their runtimes, lookups and walks by
// cord, unique names, pages, users and loading with rollback.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>

#include "model/tests/device_helpers.h"
#include "model/tests/project_helpers.h"

namespace {

// Level 3 addresses a device by controller name, comm name and address; levels 1, 2 and 4 stand
// for controller, comm and block. The names are copied without a length check, so they must fit
// the cord's fields.
DefCord deviceCord(const char* ctrl, const char* commName, int32_t address) {
  DefCord c = DefCord::forController(ctrl);
  c.level = 3;
  std::strcpy(c.commName, commName);
  c.deviceAddress = address;
  return c;
}

// Extends the device cord by one level. The block is given by name alone; blockIndex is left as it
// was.
DefCord blockCord(const char* ctrl, const char* commName, int32_t address, const char* block) {
  DefCord c = deviceCord(ctrl, commName, address);
  c.level = 4;
  std::strcpy(c.blockName, block);
  return c;
}

CountedPtr<ControllerDef> networkController(const char* name, uint8_t viaCloud) {
  CountedPtr<ControllerDef> c(newControllerDef(CT_NETWORK, 0, name));
  NetSettings net;
  // The current settings are read first, so fields not assigned below keep their values when the
  // whole struct is set again.
  c->getNetSettings(net);
  std::strcpy(net.host, "10.0.0.7");
  net.port = 8151;
  std::strcpy(net.clientName, "bench");
  // Host and cloud name are both filled in whatever this flag says, so the factory's record shows
  // which of the two routes the manager chose.
  net.viaCloud = viaCloud;
  std::strcpy(net.cloudName, "relay-site");
  c->setNetSettings(net);
  return c;
}

// "Plant" (network, direct) with comm1: Boiler at 3 (blocks AV1, AV2) and Pump at 5.
void addPlant(ProjectMgr& p) {
  // The tree is built from the inside out and handed to the project last. An index of -1 appends,
  // so comm1 comes before comm2 in a walk, both behind the controller's own InternalComm.
  CountedPtr<ControllerDef> plant = networkController("Plant", 0);
  CountedPtr<CommDef> line = comm("comm1");
  CountedPtr<DeviceDef> boiler = device("Boiler", 3);
  boiler->addBlock(countedBlock(BT_AV, "AV1"));
  boiler->addBlock(countedBlock(BT_AV, "AV2"));
  line->addDevice(boiler, -1);
  line->addDevice(device("Pump", 5), -1);
  plant->addComm(line, -1);
  plant->addComm(comm("comm2"), -1);
  p.addController(plant);
}

// Gives one label per name, in the order asked, with "none" for a name that has no runtime.
std::vector<std::string> runtimeLabels(ProjectMgr& p, const std::vector<std::string>& names) {
  std::vector<std::string> out;
  for (const auto& n : names) out.push_back(labelOf(p.runtimeOfCord(DefCord::forController(n.c_str()))));
  return out;
}

}  // namespace

TEST(ProjectMgr, NewProjectAndTheDefaultController) {
  FakeRuntimeFactory factory;
  CountedPtr<ProjectMgr> p(newProjectMgr());
  EXPECT_EQ(p->controllerCount(), 0);
  EXPECT_EQ(p->pageCount(), 0);
  EXPECT_EQ(p->userCount(), 0);
  EXPECT_STREQ(p->getPath(), "");
  EXPECT_FALSE(p->isDirty());
  // The child of the empty cord is the first controller, so a project without controllers answers
  // with an empty cord.
  EXPECT_TRUE(p->firstChildCord(emptyDefCord).isEmpty());

  // The default controller does not exist until it is first asked for. The second call below
  // returns the same object, and creating it does not make the project dirty.
  ControllerDef* c = p->getDefaultController();
  ASSERT_NE(c, nullptr);
  EXPECT_STREQ(c->getName(), "DefaultController");
  EXPECT_EQ(c->getKind(), 1);
  EXPECT_EQ(c->getCtrlType(), CT_LOCAL);
  EXPECT_EQ(p->getDefaultController(), c);
  EXPECT_EQ(p->controllerCount(), 1);
  EXPECT_FALSE(p->isDirty());
  // The history recorder is started before the local runtime is created, and the second call to
  // getDefaultController() added nothing to the record.
  EXPECT_EQ(factory.calls, (std::vector<std::string>{"history 5 1", "local DefaultController 0"}));
  RuntimeRef rt = p->runtimeOfCord(DefCord::forController("DefaultController"));
  ASSERT_FALSE(rt.isEmpty());
  // The interval is set before recording starts; the 5 is the same one the history recorder was
  // given.
  EXPECT_EQ(static_cast<FakeRuntime*>(rt.get())->calls, (std::vector<std::string>{"rate 5 all", "record"}));
}

TEST(ProjectMgr, NetworkControllersGetRemoteRuntimes) {
  FakeRuntimeFactory factory;
  CountedPtr<ProjectMgr> p(newProjectMgr());
  p->addController(networkController("Direct", 0));
  p->addController(networkController("Cloud", 1));
  // Only the creation calls appear: network controllers start no history recorder, unlike the
  // default controller.
  EXPECT_EQ(factory.calls, (std::vector<std::string>{"direct 10.0.0.7:8151 bench", "cloud relay-site bench"}));
  EXPECT_EQ(runtimeLabels(*p, {"Direct", "Cloud", "Nowhere"}),
            (std::vector<std::string>{"direct #1", "cloud #2", "none"}));
}

TEST(ProjectMgr, WithoutAFactoryThereAreNoRuntimes) {
  // No factory is registered here, as each FakeRuntimeFactory clears itself on destruction.
  // Controllers must still be added, and lookup and rebuild must cope with there being no runtime.
  CountedPtr<ProjectMgr> p(newProjectMgr());
  p->getDefaultController();
  EXPECT_TRUE(p->runtimeOfCord(DefCord::forController("DefaultController")).isEmpty());
  p->rebuildRuntime(DefCord::forController("DefaultController"));
  EXPECT_EQ(p->controllerCount(), 1);
}

TEST(ProjectMgr, RemovingAControllerTakesItsRuntime) {
  FakeRuntimeFactory factory;
  const int liveBefore = FakeRuntime::live;
  {
    CountedPtr<ProjectMgr> p(newProjectMgr());
    for (const char* n : {"A", "B", "C"}) p->addController(networkController(n, 0));
    // Removes "B" from the middle. "C" moves from index 2 to 1 and must keep its own runtime #3,
    // which would fail if controllers and runtimes got out of step.
    p->removeController(1);
    EXPECT_TRUE(p->isDirty());
    EXPECT_EQ(p->controllerCount(), 2);
    EXPECT_EQ(runtimeLabels(*p, {"A", "B", "C"}), (std::vector<std::string>{"direct #1", "none", "direct #3"}));
    EXPECT_EQ(FakeRuntime::live - liveBefore, 2);
    // Indexes outside the list are ignored, above the end as well as below zero.
    p->removeController(5);
    p->removeController(-1);
    EXPECT_EQ(p->controllerCount(), 2);

    // An unknown name must not reach the factory. The labels alone could not show that, but the
    // next runtime made below is #4, so no number was used up here.
    p->rebuildRuntime(DefCord::forController("Unknown"));
    EXPECT_EQ(runtimeLabels(*p, {"A", "C"}), (std::vector<std::string>{"direct #1", "direct #3"}));
    p->rebuildRuntime(DefCord::forController("A"));
    EXPECT_EQ(runtimeLabels(*p, {"A", "C"}), (std::vector<std::string>{"direct #4", "direct #3"}));
    // Still two: the rebuild destroyed #1 when #4 took its place.
    EXPECT_EQ(FakeRuntime::live - liveBefore, 2);
  }
  EXPECT_EQ(FakeRuntime::live, liveBefore);
}

TEST(ProjectMgr, ARuntimeReferenceOutlivesItsProject) {
  FakeRuntimeFactory factory;
  const int liveBefore = FakeRuntime::live;
  RuntimeRef kept;
  {
    CountedPtr<ProjectMgr> p(newProjectMgr());
    p->addController(networkController("A", 0));
    kept = p->runtimeOfCord(DefCord::forController("A"));
    // The copy refers to the same runtime and ends with this block; its end must not destroy the
    // runtime while "kept" still holds it.
    RuntimeRef copy(kept);
    EXPECT_EQ(copy.get(), kept.get());
  }
  // The project is gone, and the reference in "kept" is the only thing keeping the runtime alive
  // until reset() below.
  EXPECT_EQ(FakeRuntime::live - liveBefore, 1);
  EXPECT_EQ(labelOf(kept), "direct #1");
  kept.reset();
  EXPECT_EQ(FakeRuntime::live, liveBefore);
}

TEST(ProjectMgr, WorkerThreadsLookUpRuntimesWhileTheyAreReplaced) {
  FakeRuntimeFactory factory;
  const int liveBefore = FakeRuntime::live;
  {
    CountedPtr<ProjectMgr> p(newProjectMgr());
    p->addController(networkController("A", 0));
    std::atomic<bool> stop{false};
    std::atomic<int> found{0};
    std::thread worker([&] {
      while (!stop.load()) {
        RuntimeRef r = p->runtimeOfCord(DefCord::forController("A"));
        // Copying and dropping references here races with the replacement in the main thread. The
        // label is read through the copy, so a runtime freed too early would be touched after its
        // end.
        RuntimeRef again = r;
        if (!again.isEmpty() && !static_cast<FakeRuntime*>(again.get())->label.empty()) ++found;
      }
    });
    // Each pass replaces the runtime the worker may just be holding. The wait that follows makes
    // sure the worker had at least one successful lookup, even if it was scheduled late.
    for (int i = 0; i < 300; ++i) p->rebuildRuntime(DefCord::forController("A"));
    while (found.load() == 0) std::this_thread::yield();
    stop = true;
    // The worker may hold the last reference to a replaced runtime, so the count below is exact
    // only after the join. The join must also come before the project that the worker uses goes
    // away.
    worker.join();
    // Of the 301 runtimes made, the first and 300 rebuilt ones, only the latest is left.
    EXPECT_EQ(FakeRuntime::live - liveBefore, 1);
  }
  EXPECT_EQ(FakeRuntime::live, liveBefore);
}

TEST(ProjectMgr, RenamedControllersAreFoundByTheirNewName) {
  FakeRuntimeFactory factory;
  CountedPtr<ProjectMgr> p(newProjectMgr());
  ControllerDef* c = p->addController(networkController("Old", 0));
  // Adding a controller does not mark the project dirty, so the flag seen after the rename comes
  // from setName() alone.
  EXPECT_FALSE(p->isDirty());
  c->setName("New");
  EXPECT_TRUE(p->isDirty());
  // The label is still #1: a rename keeps the runtime and only changes the name it is found by.
  EXPECT_EQ(labelOf(p->runtimeOfCord(DefCord::forController("New"))), "direct #1");
  EXPECT_TRUE(p->runtimeOfCord(DefCord::forController("Old")).isEmpty());
  DefCord cord;
  c->getCord(cord);
  EXPECT_EQ(cord.level, 1);
  EXPECT_STREQ(cord.controllerName, "New");
}

TEST(ProjectMgr, LookupsByCord) {
  CountedPtr<ProjectMgr> p(newProjectMgr());
  p->getDefaultController();
  addPlant(*p);
  DefCord dev = deviceCord("Plant", "comm1", 3);
  DefCord blk = blockCord("Plant", "comm1", 3, "AV2");
  blk.blockIndex = 99;  // never used to find the block

  // A cord deeper than needed is fine: controllerOfCord() uses just the controller part of a
  // device cord, while defOfCord() goes by the level and needs it lowered to 1.
  EXPECT_EQ(p->controllerOfCord(dev), p->defOfCord(DefCord::withLevel(dev, 1)));
  ASSERT_NE(p->commOfCord(dev), nullptr);
  EXPECT_STREQ(p->commOfCord(dev)->getName(), "comm1");
  ASSERT_NE(p->deviceOfCord(dev), nullptr);
  EXPECT_STREQ(p->deviceOfCord(dev)->getName(), "Boiler");
  ASSERT_NE(p->blockOfCord(blk), nullptr);
  EXPECT_STREQ(p->blockOfCord(blk)->getName(), "AV2");
  EXPECT_STREQ(p->defOfCord(blk)->getName(), "AV2");
  // The cast brings both sides to the base pointer type that defOfCord() returns.
  EXPECT_EQ(p->defOfCord(DefCord::withLevel(blk, 3)), static_cast<QVDef*>(p->deviceOfCord(dev)));
  // Levels outside 1 to 4 name nothing, even when the name fields are filled in.
  EXPECT_EQ(p->defOfCord(DefCord::withLevel(blk, 0)), nullptr);
  EXPECT_EQ(p->defOfCord(DefCord::withLevel(blk, 5)), nullptr);
  // From here on one part of the cord is wrong at a time: the address, the comm, the case of the
  // controller name, then the block.
  EXPECT_EQ(p->deviceOfCord(deviceCord("Plant", "comm1", 4)), nullptr);
  EXPECT_EQ(p->deviceOfCord(deviceCord("Plant", "nocomm", 3)), nullptr);
  EXPECT_EQ(p->deviceOfCord(deviceCord("plant", "comm1", 3)), nullptr);  // names are case-sensitive
  EXPECT_EQ(p->blockOfCord(blockCord("Plant", "comm1", 3, "AV9")), nullptr);
  EXPECT_EQ(p->kindOfCord(DefCord::forController("DefaultController")), 1);
  EXPECT_EQ(p->kindOfCord(DefCord::forController("Plant")), 0);
  // An unknown controller gives 0, the same as a network controller, so 0 does not prove that the
  // controller exists.
  EXPECT_EQ(p->kindOfCord(DefCord::forController("None")), 0);
}

TEST(ProjectMgr, CordTextJoinsDisplayNamesAndFitsTheBuffer) {
  CountedPtr<ProjectMgr> p(newProjectMgr());
  addPlant(*p);
  DefCord blk = blockCord("Plant", "comm1", 3, "AV1");
  char text[128];
  // The last argument is the first level shown and the cord's own level is the last. A device
  // appears by name with its address in two digits, so 3 becomes "(03)".
  EXPECT_STREQ(p->cordText(text, sizeof text, blk, 1), "Plant.comm1.Boiler(03).AV1");
  EXPECT_STREQ(p->cordText(text, sizeof text, blk, 3), "Boiler(03).AV1");
  EXPECT_STREQ(p->cordText(text, sizeof text, blk, 4), "AV1");
  EXPECT_STREQ(p->cordText(text, sizeof text, DefCord::withLevel(blk, 2), 1), "Plant.comm1");
  char small[10];
  // Ten bytes hold nine characters and the terminator, so the text is cut within "comm1".
  EXPECT_STREQ(p->cordText(small, sizeof small, blk, 1), "Plant.com");
  // With room for one byte only the terminator is written; starting from 'x' shows that it really
  // is.
  char one[1] = {'x'};
  EXPECT_STREQ(p->cordText(one, sizeof one, blk, 1), "");
}

TEST(ProjectMgr, WalkingTheTreeByFirstChildAndNextSibling) {
  CountedPtr<ProjectMgr> p(newProjectMgr());
  addPlant(*p);
  std::vector<std::string> seen;
  // A std::function lets the lambda call itself: the loop goes along the siblings and the
  // recursion goes down to the first child.
  std::function<void(DefCord)> walk = [&](DefCord c) {
    for (; !c.isEmpty(); c = p->nextSiblingCord(c)) {
      seen.push_back(std::to_string(c.level) + ":" + c.toTextAtLevel() + (c.level == 4 ? std::string("/") + c.blockName : ""));
      if (c.level == 4) break;  // blocks have no siblings in the walk
      walk(p->firstChildCord(c));
    }
  };
  walk(p->firstChildCord(emptyDefCord));
  // Only the first block of a device is visited, so AV2 is absent. Pump, which addPlant() gives no
  // block, still shows ADD, as does the internal device at 247. The comm2 line has no devices and
  // ends the walk.
  EXPECT_EQ(seen, (std::vector<std::string>{
                      "1:Plant", "2:Plant.InternalComm", "3:Plant.InternalComm.DevAddr(247)",
                      "4:Plant.InternalComm.DevAddr(247).Blk(ADD)/ADD", "2:Plant.comm1", "3:Plant.comm1.DevAddr(3)",
                      "4:Plant.comm1.DevAddr(3).Blk(AV1)/AV1", "3:Plant.comm1.DevAddr(5)",
                      "4:Plant.comm1.DevAddr(5).Blk(ADD)/ADD", "2:Plant.comm2"}));
  // Cords without a successor give the empty cord that ends the loop: a block, the empty cord
  // itself, a block's child and a cord whose controller is unknown.
  EXPECT_TRUE(p->nextSiblingCord(blockCord("Plant", "comm1", 3, "AV1")).isEmpty());
  EXPECT_TRUE(p->nextSiblingCord(emptyDefCord).isEmpty());
  EXPECT_TRUE(p->firstChildCord(blockCord("Plant", "comm1", 3, "AV1")).isEmpty());
  EXPECT_TRUE(p->firstChildCord(deviceCord("Ghost", "comm1", 3)).isEmpty());
}

// A damaged or hand-made file may hold siblings that one cord cannot tell
// apart: the walk must still end, showing each name or address once.
TEST(ProjectMgr, WalkStepsOverSiblingsThatShareANameOrAddress) {
  CountedPtr<ProjectMgr> p(newProjectMgr());
  CountedPtr<ControllerDef> plant = networkController("Plant", 0);
  // Three levels hold a duplicate: two devices at address 3, two comms "A" and two controllers
  // "Plant". Each is followed by a distinct sibling that the walk must still reach.
  CountedPtr<CommDef> line = comm("A");
  line->addDevice(device("Boiler", 3), -1);
  line->addDevice(device("Twin", 3), -1);
  line->addDevice(device("Pump", 5), -1);
  plant->addComm(line, -1);
  plant->addComm(comm("A"), -1);
  plant->addComm(comm("B"), -1);
  p->addController(plant);
  p->addController(networkController("Plant", 0));
  p->addController(networkController("Yard", 0));

  std::vector<std::string> seen;
  std::function<void(DefCord)> walk = [&](DefCord c) {
    // Siblings are identified by what the cord holds, so a step from a second "A" could lead back
    // to the first and go round for ever. The guard turns that into a failed comparison instead of
    // a hang.
    for (int guard = 0; !c.isEmpty() && guard < 20; c = p->nextSiblingCord(c), ++guard) {
      seen.push_back(c.toTextAtLevel());
      // Stops at devices, since blocks play no part in this case.
      if (c.level < 3) walk(p->firstChildCord(c));
    }
  };
  walk(p->firstChildCord(emptyDefCord));
  // "Twin", the second "A" and the second "Plant" are passed over, while Pump at 5, "B" and "Yard"
  // behind them are found.
  EXPECT_EQ(seen, (std::vector<std::string>{"Plant", "Plant.InternalComm", "Plant.InternalComm.DevAddr(247)",
                                            "Plant.A", "Plant.A.DevAddr(3)", "Plant.A.DevAddr(5)", "Plant.B", "Yard",
                                            "Yard.InternalComm", "Yard.InternalComm.DevAddr(247)"}));
}

TEST(ProjectMgr, RemovingByCord) {
  CountedPtr<ProjectMgr> p(newProjectMgr());
  p->getDefaultController();
  addPlant(*p);

  p->removeByCord(deviceCord("Plant", "comm1", 5));
  EXPECT_EQ(p->deviceOfCord(deviceCord("Plant", "comm1", 5)), nullptr);
  EXPECT_NE(p->deviceOfCord(deviceCord("Plant", "comm1", 3)), nullptr);
  // At level 2 the device address is not used, so the 0 passed here has no effect and the whole
  // comm goes.
  p->removeByCord(DefCord::withLevel(deviceCord("Plant", "comm2", 0), 2));
  EXPECT_EQ(p->commOfCord(deviceCord("Plant", "comm2", 0)), nullptr);
  // A cord that leads nowhere is ignored.
  p->removeByCord(deviceCord("Ghost", "comm1", 3));
  p->removeByCord(blockCord("Plant", "comm1", 3, "AV1"));  // blocks are not removed here
  EXPECT_NE(p->blockOfCord(blockCord("Plant", "comm1", 3, "AV1")), nullptr);
  p->removeByCord(DefCord::forController("Plant"));
  // Only the default controller is left.
  EXPECT_EQ(p->controllerCount(), 1);
  EXPECT_TRUE(p->isDirty());
}

TEST(ProjectMgr, UniqueControllerNames) {
  CountedPtr<ProjectMgr> p(newProjectMgr());
  // The plain name is used while it is free; the numbered forms begin with "_1" once it is taken.
  EXPECT_STREQ(p->uniqueControllerName(), "Controller");
  p->addController(networkController("Controller", 0));
  p->addController(networkController("Controller_1", 0));
  EXPECT_STREQ(p->uniqueControllerName(), "Controller_2");
  // A free name comes back unchanged. Once taken, its trailing number is raised, so "Pump7" gives
  // "Pump8" without an underscore.
  EXPECT_STREQ(p->uniqueName("Pump7"), "Pump7");
  p->addController(networkController("Pump7", 0));
  EXPECT_STREQ(p->uniqueName("Pump7"), "Pump8");
  // Together with "Controller" and "Controller_1" this takes every suffix up to 99. The search
  // ends there and answers "----" instead of a usable name.
  for (int i = 2; i < 100; ++i) p->addController(networkController(("Controller_" + std::to_string(i)).c_str(), 0));
  EXPECT_STREQ(p->uniqueControllerName(), "----");
  EXPECT_FALSE(p->isControllerNameFree("Controller_5"));
  EXPECT_TRUE(p->isControllerNameFree("controller_5"));
}

TEST(ProjectMgr, UniquePageNames) {
  // A base without digits is used as it is if free, and otherwise numbered from 2. A base with
  // digits is always raised, so "Page7" gives "Page8" even in an empty project, and "Page9" if
  // "Page8" exists. The last row goes one past the largest 32-bit signed value, so the number
  // needs a wider type.
  struct Case {
    std::vector<std::string> pages;
    const char* base;
    const char* result;
    const char* baseAfter;
  } cases[] = {
      {{}, "Page", "Page", "Page"},
      {{"Page"}, "Page", "Page2", "Page"},
      {{"Page", "Page2", "Page3"}, "Page", "Page4", "Page"},
      {{}, "Page7", "Page8", "Page"},
      {{"Page8"}, "Page7", "Page9", "Page"},
      {{}, "Page2147483647", "Page2147483648", "Page"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.base);
    CountedPtr<ProjectMgr> p(newProjectMgr());
    for (const auto& n : c.pages) p->addPage(n.c_str());
    char base[64];
    // uniquePageName() cuts the trailing digits off the caller's text in place, so it needs a
    // writable copy and not the literal from the table.
    std::strcpy(base, c.base);
    EXPECT_STREQ(p->uniquePageName(base), c.result);
    EXPECT_STREQ(base, c.baseAfter);
  }
}

TEST(ProjectMgr, PagesUsersAndTheStartPage) {
  CountedPtr<ProjectMgr> p(newProjectMgr());
  p->addPage("One");
  EXPECT_TRUE(p->isDirty());
  p->addPage("Two");
  p->addPage("Three");
  // An empty path is refused, and passing no place for the error text is allowed.
  ASSERT_TRUE(p->saveAs("", nullptr) == false);

  PageDef* copy = p->copyPage(0, "Copy of One");
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(p->pageCount(), 4);
  // The copy is appended behind "Three", at index 3, and the returned pointer is the stored page
  // itself.
  EXPECT_EQ(p->getPage(3), copy);
  EXPECT_STREQ(copy->getName(), "Copy of One");
  EXPECT_STREQ(p->getPage(0)->getName(), "One");
  EXPECT_EQ(p->copyPage(7, "x"), nullptr);
  EXPECT_EQ(p->findPage("Two"), 1);
  EXPECT_EQ(p->findPage("two"), -1);
  // Removing "Two" closes the gap, so "Three" moves from index 2 to 1.
  p->removePage(1);
  EXPECT_EQ(p->findPage("Three"), 1);
  p->removePage(9);
  EXPECT_EQ(p->pageCount(), 3);
  EXPECT_EQ(p->getPage(3), nullptr);
  EXPECT_EQ(p->getPage(-1), nullptr);

  p->addUser(std::string(200, 'n').c_str(), std::string(100, 'p').c_str(), "Home.htm");
  ASSERT_EQ(p->userCount(), 1);
  // Overlong texts are cut, not refused: 200 characters become 127 and 100 become 63, each still
  // terminated.
  EXPECT_EQ(std::strlen(p->getUser(0)->name), 127u);
  EXPECT_EQ(std::strlen(p->getUser(0)->password), 63u);
  EXPECT_EQ(p->getUser(1), nullptr);
  p->removeUser(3);
  EXPECT_EQ(p->userCount(), 1);
  p->removeUser(0);
  EXPECT_EQ(p->userCount(), 0);
}

TEST(ProjectMgr, FailedSaveAsKeepsTheFileTheProjectCameFrom) {
  ScratchFolder dir;
  CountedPtr<ProjectMgr> p(newProjectMgr());
  p->addPage("One");
  const std::string good = dir.file("a.prj");
  ASSERT_TRUE(p->saveAs(good.c_str(), nullptr));
  p->addPage("Two");
  const char* error = nullptr;
  // The folder "missing" does not exist, so the file cannot be written. The path must stay at
  // a.prj and the project dirty, as page "Two" is not stored yet.
  EXPECT_FALSE(p->saveAs(dir.file("missing/b.prj").c_str(), &error));
  EXPECT_NE(error, nullptr);
  EXPECT_EQ(p->getPath(), good);
  EXPECT_TRUE(p->isDirty());
}

TEST(ProjectMgr, StartPageWithTheCurrentNameChangesNothing) {
  ScratchFolder dir;
  CountedPtr<ProjectMgr> p(newProjectMgr());
  p->setStartPage("Main");
  EXPECT_TRUE(p->isDirty());
  // Saving clears the dirty flag, so what the next checks see can only come from the later
  // setStartPage() calls.
  ASSERT_TRUE(p->saveAs(dir.file("a.prj").c_str(), nullptr));
  EXPECT_FALSE(p->isDirty());
  p->setStartPage("Main");
  EXPECT_FALSE(p->isDirty());
  EXPECT_STREQ(p->getStartPage(), "Main");
  p->setStartPage("Other");
  EXPECT_TRUE(p->isDirty());
}

TEST(ProjectMgr, AFailedLoadKeepsTheOpenProject) {
  ScratchFolder dir;
  FakeRuntimeFactory factory;
  CountedPtr<ProjectMgr> p(newProjectMgr());
  p->getDefaultController();
  addPlant(*p);
  p->addPage("Main");
  p->addUser("Operator", "pw", "Main.htm");
  p->setStartPage("Main");
  const std::string good = dir.file("good.prj");
  ASSERT_TRUE(p->saveAs(good.c_str(), nullptr));
  uint8_t* image = nullptr;
  int32_t length = 0;
  p->saveMemory(image, length);
  // The image taken before the failed load is the reference: equal bytes afterwards show that
  // controllers, pages, users and start page are untouched. The array comes from saveMemory() and
  // the caller frees it with delete[].
  std::vector<uint8_t> before(image, image + length);
  delete[] image;

  OldProject newer;
  // The record is well formed but numbered above what the reader accepts, so it is refused for its
  // version and not for damage.
  newer.version = 5505;
  const std::string bad = dir.file("newer.prj");
  writeBytes(bad, oldProjectBytes(newer));
  const char* error = nullptr;
  EXPECT_FALSE(p->loadFile(bad.c_str(), 0, &error));
  EXPECT_EQ(std::string(error), "Error: Cannot Open Project! This project was made by newer version, and cannot be opened, "
                                "Loading Project file " + bad + ".");
  EXPECT_STREQ(p->getPath(), good.c_str());
  // The numbers matter here: runtimes torn down and created again during the rollback would be #3
  // or higher.
  EXPECT_EQ(runtimeLabels(*p, {"DefaultController", "Plant"}),
            (std::vector<std::string>{"local DefaultController #1", "direct #2"}));
  p->saveMemory(image, length);
  EXPECT_EQ(std::vector<uint8_t>(image, image + length), before);
  delete[] image;

  std::vector<uint8_t> junk = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13};
  EXPECT_FALSE(p->loadMemory(junk.data(), static_cast<int32_t>(junk.size()), &error));
  // Memory has no path, so this message ends without the file name that the loadFile() errors
  // carry.
  EXPECT_STREQ(error, "Error: File is not a Quorvel Project file, Project file");
  EXPECT_EQ(p->controllerCount(), 2);

  EXPECT_FALSE(p->loadFile(dir.file("missing.prj").c_str(), 0, &error));
  EXPECT_EQ(std::string(error), "Error: Can't open file, Loading Project file " + dir.file("missing.prj") + ".");
  EXPECT_EQ(p->pageCount(), 1);
  EXPECT_EQ(p->userCount(), 1);
}

TEST(ProjectMgr, LoadingReplacesTheProjectAndItsRuntimes) {
  FakeRuntimeFactory factory;
  const int liveBefore = FakeRuntime::live;
  CountedPtr<ProjectMgr> source(newProjectMgr());
  source->getDefaultController();
  addPlant(*source);
  uint8_t* image = nullptr;
  int32_t length = 0;
  source->saveMemory(image, length);
  // Takes over the image, so it is freed at the end of the test even if an assertion returns
  // early.
  CountedArray<uint8_t> hold(image);

  CountedPtr<ProjectMgr> p(newProjectMgr());
  p->addController(networkController("Gone", 1));
  p->addPage("Old");
  const char* error = nullptr;
  ASSERT_TRUE(p->loadMemory(image, length, &error)) << error;
  EXPECT_STREQ(p->getPath(), "");
  EXPECT_EQ(p->controllerCount(), 2);
  EXPECT_EQ(p->pageCount(), 0);
  // The factory had made #1 and #2 for the source and #3 for "Gone", so the loaded controllers get
  // #4 and #5.
  EXPECT_EQ(runtimeLabels(*p, {"Gone", "DefaultController", "Plant"}),
            (std::vector<std::string>{"none", "local DefaultController #4", "direct #5"}));
  EXPECT_EQ(FakeRuntime::live - liveBefore, 4);  // two in each project
  // Loaded controllers report to their new project.
  p->controllerOfCord(DefCord::forController("Plant"))->setName("Plant2");
  // The project was not told of the rename directly; the loaded controller reported it, and the
  // lookup below follows the new name.
  EXPECT_TRUE(p->isDirty());
  EXPECT_EQ(labelOf(p->runtimeOfCord(DefCord::forController("Plant2"))), "direct #5");
}

TEST(ProjectMgr, TheProgramWideProject) {
  EXPECT_TRUE(theProject.isEmpty());
  installProject();
  ASSERT_TRUE(theProject.isSet());
  ProjectMgr* first = theProject.get();
  EXPECT_EQ(first->controllerCount(), 0);
  // Installing again with a project already in place must leave a project set.
  installProject();
  EXPECT_NE(theProject.get(), nullptr);
  // The pointer is global to the program, so it is emptied here; otherwise the first check would
  // fail if the test ran again in the same process.
  theProject.release();
}
