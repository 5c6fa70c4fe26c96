// The main window's definition synchronisation over scripted runtimes: the
// questions, their captions and texts, the re-definition and upload forms
// they start, the device program check and its retries.
#include <functional>
#include <thread>

#include "Quorvel/xfer/ui/xferdlgs_ids.h"
#include "Quorvel/mainwnd/syncservice.h"
#include "empty_pane.h"
#include "main_fixture.h"
#include "model/asyncprogress.h"
#include "model/devmodels.h"
#include "qvtoolslib/bytes.h"
#include "testing/fakes/model/fakecontrollerrt.h"

namespace {

// Builds a scripted status in one expression. The code decides which branch of the sync logic
// runs, and the text is what an error dialog later has to show: "device gone" set here comes back
// word for word as the text of the "Sync Error." dialog.
RTStatus answer(int32_t code, const char* text) {
  RTStatus s;
  s.Set(code, text);
  return s;
}

// Gives the second half of the 16-byte definition stamp as a little-endian 64-bit number, the form
// in which the scripted identification reports a stamp. A test can so make a device look in step
// by passing this value on, or out of step by adding 1.
uint64_t stampOfDevice(DeviceDef* d) {
  uint8_t s[16];
  d->getStamp(s);
  return loadLE64(s + 8);
}

// Re-definitions and uploads complete at once, as a local controller's do;
// identification, status and reads answer as scripted.
class SyncRuntime : public FakeControllerRT {
 public:
  // Names of the recorded calls in the order they came. The status and preconfiguration queries
  // are left out on purpose of exact comparisons: they answer without adding a name, so a list
  // such as {"CommSyncDef"} still matches when they were asked in between.
  std::vector<std::string> calls;
  RTStatus deviceSync = rtStatusOk;
  std::vector<RTStatus> idents;  // CommScanIdent in turn, then success
  uint64_t identStamp = 0;
  uint8_t model = 0;
  RTStatus read = rtStatusOk;
  // Threads started by DevInitUpload. They are joined only in the destructor, and a std::thread
  // destroyed while still joinable would end the whole program.
  std::vector<std::thread> reporters;
  ~SyncRuntime() override {
    for (std::thread& t : reporters) t.join();
  }
  RTStatus CommSyncDef(DefCord, CommDef*, AsyncProgressMonitor* m) override {
    calls.push_back("CommSyncDef");
    m->progress(1, 1);
    m->complete();
    return rtStatusOk;
  }
  RTStatus SyncDef(ControllerDef*, AsyncProgressMonitor* m) override {
    calls.push_back("SyncDef");
    m->progress(1, 1);
    m->complete();
    return rtStatusOk;
  }
  // Answers success at once and leaves the status record as the caller passed it, so a caller that
  // polls for readiness gets through on the first try. The call is not recorded.
  RTStatus CtrlGetStatus(CtrlStatus&) override { return rtStatusOk; }
  RTStatus DevSyncDef(DefCord, DeviceDef*) override {
    calls.push_back("DevSyncDef");
    return deviceSync;
  }
  RTStatus DevGetStatus(DefCord, bool&) override { return rtStatusOk; }
  RTStatus DevGetPreconfig(DefCord, PreConfigRecord& out) override {
    out.model = 14;
    return rtStatusOk;
  }
  RTStatus CommScanIdent(DefCord, int32_t, DeviceIdentRecord& out) override {
    // Counts the earlier calls before adding this one, so the first call gets idents[0], the
    // second idents[1], and calls past the end of the script succeed. Model and stamp are filled
    // in even when the returned status is a failure.
    const size_t n = std::count(calls.begin(), calls.end(), "CommScanIdent");
    calls.push_back("CommScanIdent");
    out.model = model;
    out.stamp = identStamp;
    return n < idents.size() ? idents[n] : rtStatusOk;
  }
  // Scripts only the status of the read; the value itself is left untouched.
  RTStatus DevGetV(DefCord, float&) override {
    calls.push_back("DevGetV");
    return read;
  }
  // Returns before the upload has finished: progress and completion come from a second thread, so
  // the waiting side is exercised across threads. The monitor must stay valid until that thread
  // has made its last call. The name is recorded on the calling thread, which keeps the list free
  // of access from the reporter.
  RTStatus DevInitUpload(DefCord, AsyncProgressMonitor* m, HwProgBuf*) override {
    calls.push_back("DevInitUpload");
    reporters.emplace_back([m] {
      m->progress(1, 2);
      m->progress(2, 2);
      m->complete();
    });
    return rtStatusOk;
  }
};

class Sync : public Workbench {
 protected:
  void SetUp() override {
    Workbench::SetUp();
    start(Oem::kShipped, fixture("plant", "plant.prj"));
  }
  DefCord commCord(const char* node, const char* comm) { return cordOf(commNamed(node, comm)); }
  // The comm must exist, as the pointer is used without a check; a mistyped fixture name crashes
  // here rather than failing an expectation.
  DeviceDef* deviceAt(const char* node, const char* comm, int32_t address) {
    CommDef* c = commNamed(node, comm);
    return c->getDeviceAt(c->indexOfAddress(address));
  }
  const char* kMain = "DefaultController";
  // Being a member of the derived fixture, the runtime is destroyed, and its reporter threads
  // joined, before the base fixture's destructor runs.
  SyncRuntime rt;
};

}  // namespace

// False from checkSync means that nothing was brought into sync, not that something failed: even
// kRtOk gives false. The code is streamed into the message because the loop would otherwise hide
// which one broke.
TEST_F(Sync, CodesOtherThanOutOfSyncAreLeftAlone) {
  DialogWatch watch;
  for (int32_t code : {kRtOk, kRtJobRunning, kRtBusy, kRtNotConnected}) {
    EXPECT_FALSE(main->checkSync(commCord(kMain, plant::kSerialComm), &rt, answer(code, "x"))) << code;
  }
  EXPECT_TRUE(watch.seen().empty());
  EXPECT_TRUE(rt.calls.empty());
}

// Success must come with an empty dialog list, as the watcher would also record a question that it
// answered itself. The network node's comm below gets the same code and is asked about, so the
// node makes the difference.
TEST_F(Sync, ACommOfTheBuiltInNodeIsResentWithoutAQuestion) {
  DialogWatch watch;
  EXPECT_TRUE(main->checkSync(commCord(kMain, plant::kSerialComm), &rt, answer(kRtCommNotSynced, "comm")));
  EXPECT_TRUE(watch.seen().empty());
  EXPECT_EQ(rt.calls, (std::vector<std::string>{"CommSyncDef"}));
}

TEST_F(Sync, ACommOfANetworkNodeIsAskedAbout) {
  DialogWatch watch;
  // Without this line the watcher answers Cancel, and checkSync would return false with nothing
  // sent.
  watch.answer(IDD_OK_CANCEL, IDC_DLG_OK);
  EXPECT_TRUE(main->checkSync(commCord(plant::kNode, plant::kNodeComm), &rt, answer(kRtCommNotSynced, "comm")));
  ASSERT_EQ(watch.seen().size(), 1u);
  EXPECT_EQ(watch.seen()[0].caption, "Comm upload ?");
  EXPECT_NE(watch.seen()[0].text.find("is not in sync with the server.\n\nDo you want to sync this definition"),
            std::string::npos);
  EXPECT_EQ(rt.calls, (std::vector<std::string>{"CommSyncDef"}));
}

// Only SyncDef appears in the list because the status poll is answered without being recorded; the
// true result shows that the wait for readiness came to an end.
TEST_F(Sync, TheBuiltInControllerIsResentAndPolledUntilReady) {
  DialogWatch watch;
  EXPECT_TRUE(main->checkSync(DefCord::forController(kMain), &rt, answer(kRtControllerNotSynced, "ctrl")));
  EXPECT_TRUE(watch.seen().empty());
  EXPECT_EQ(rt.calls, (std::vector<std::string>{"SyncDef"}));
}

// The last two rows pass the cord of device 4 together with a comm code and a controller code, so
// the caption has to follow the status code and not the level of the cord. The second row shows
// that a program is asked about even on the built-in node.
TEST_F(Sync, ARefusedQuestionFailsWithoutAnErrorDialog) {
  struct Case {
    const char* node;
    const char* comm;
    int32_t address;
    int32_t code;
    const char* caption;
  } cases[] = {
      {plant::kNode, plant::kNodeComm, 4, kRtDeviceNotSynced, "Device upload ?"},
      {"DefaultController", plant::kSerialComm, 11, kRtProgramNotSynced, "Device upload ?"},
      {plant::kNode, plant::kNodeComm, 4, kRtCommNotSynced, "Comm upload ?"},
      {plant::kNode, plant::kNodeComm, 4, kRtControllerNotSynced, "Controller upload ?"},
  };
  for (const Case& c : cases) {
    // A new watcher for each row, so that the count of one dialog starts from zero every time.
    DialogWatch watch;  // answers Cancel
    DefCord cord = cordOf(deviceAt(c.node, c.comm, c.address));
    EXPECT_FALSE(main->checkSync(cord, &rt, answer(c.code, "out of sync"))) << c.code;
    ASSERT_EQ(watch.seen().size(), 1u) << c.code;
    EXPECT_EQ(watch.seen()[0].tpl, IDD_OK_CANCEL);
    EXPECT_EQ(watch.seen()[0].caption, c.caption);
  }
  // The runtime is shared by all rows, so one check at the end covers every refusal.
  EXPECT_TRUE(rt.calls.empty());
}

TEST_F(Sync, AProgramOutOfSyncIsAlwaysAskedAboutAndUploaded) {
  DialogWatch watch;
  watch.answer(IDD_OK_CANCEL, IDC_DLG_OK);
  DeviceDef* pc = deviceAt(kMain, plant::kSerialComm, 11);
  // The identification has to report the model that belongs to the definition before the upload
  // goes ahead; the preconfiguration record answers with the same model number, 14.
  rt.model = devModelCode(14);
  EXPECT_TRUE(main->checkSync(cordOf(pc), &rt, answer(kRtProgramNotSynced, "program")));
  ASSERT_EQ(watch.seen().size(), 1u);
  EXPECT_EQ(watch.seen()[0].caption, "Device upload ?");
  EXPECT_EQ(watch.seen()[0].text,
            "The device PC(11) is not in sync with the current program definition.\n\nDo you want to upload the "
            "program to the device?");
  // Counts one name instead of comparing the whole list, since other calls may surround the
  // upload. Exactly one upload must start.
  EXPECT_EQ(std::count(rt.calls.begin(), rt.calls.end(), "DevInitUpload"), 1);
}

TEST_F(Sync, AFailedDevicePushShowsSyncError) {
  DialogWatch watch;
  watch.answer(IDD_OK_CANCEL, IDC_DLG_OK);
  // The push itself is made to fail, so OK on the question leads to a second dialog. The order
  // matters: entry 0 is the question, entry 1 the error with the runtime's own text.
  rt.deviceSync = answer(kRtDeviceComm, "device gone");
  DeviceDef* office = deviceAt(plant::kNode, plant::kNodeComm, 4);
  EXPECT_FALSE(main->checkSync(cordOf(office), &rt, answer(kRtDeviceNotSynced, "stale")));
  ASSERT_EQ(watch.seen().size(), 2u);
  EXPECT_EQ(watch.seen()[0].text,
            "The device Office(04) definition is not in sync with the server.\n\nDo you want to sync this "
            "definition to the server?");
  EXPECT_EQ(watch.seen()[1].tpl, IDD_ERROR_DIALOG);
  EXPECT_EQ(watch.seen()[1].caption, "Sync Error.");
  EXPECT_EQ(watch.seen()[1].text, "device gone");
}

TEST_F(Sync, ThreeBusyIdentificationsEndInError) {
  DialogWatch watch;
  DeviceDef* pc = deviceAt(kMain, plant::kSerialComm, 11);
  const RTStatus busy = answer(kRtRepeatIdent, "scan again");
  // One more busy answer than the three tries allowed. A fourth try would therefore still be
  // refused and would raise the count to 4, so the limit is seen to come from the code under test
  // and not from the script running out.
  rt.idents = {busy, busy, busy, busy};
  EXPECT_FALSE(main->syncDeviceProgram(&rt, pc));
  EXPECT_EQ(std::count(rt.calls.begin(), rt.calls.end(), "CommScanIdent"), 3);
  // The two earlier busy answers are retried silently; only the last one reaches the user.
  ASSERT_EQ(watch.seen().size(), 1u);
  EXPECT_EQ(watch.seen()[0].caption, "Error.");
  EXPECT_EQ(watch.seen()[0].text, "scan again");
}

TEST_F(Sync, EqualStampsUploadNothingAndABusyReadCountsAsInSync) {
  DialogWatch watch;
  DeviceDef* pc = deviceAt(kMain, plant::kSerialComm, 11);
  // With equal stamps no upload is offered and a value is read from the device instead, so the
  // outcome depends on the status of that read alone: busy still counts as success, a
  // communication error does not.
  rt.identStamp = stampOfDevice(pc);
  rt.read = answer(kRtBusy, "no data yet");
  EXPECT_TRUE(main->syncDeviceProgram(&rt, pc));
  // Compared before the second run, because the list keeps growing over both calls.
  EXPECT_EQ(rt.calls, (std::vector<std::string>{"CommScanIdent", "DevGetV"}));
  EXPECT_TRUE(watch.seen().empty());
  rt.read = answer(kRtDeviceComm, "no reply");
  EXPECT_FALSE(main->syncDeviceProgram(&rt, pc));
  ASSERT_EQ(watch.seen().size(), 1u);
  EXPECT_EQ(watch.seen()[0].caption, "Error.");
}

TEST_F(Sync, DifferentStampsOfferTheUpload) {
  DialogWatch watch;  // answers Cancel
  DeviceDef* pc = deviceAt(kMain, plant::kSerialComm, 11);
  // A difference of 1 is enough: the stamps are compared for equality. The default Cancel then
  // makes the result false and keeps DevInitUpload at zero.
  rt.identStamp = stampOfDevice(pc) + 1;
  EXPECT_FALSE(main->syncDeviceProgram(&rt, pc));
  ASSERT_EQ(watch.seen().size(), 1u);
  EXPECT_EQ(watch.seen()[0].caption, "Device upload ?");
  EXPECT_EQ(std::count(rt.calls.begin(), rt.calls.end(), "DevInitUpload"), 0);
}

TEST_F(Sync, SmallServices) {
  char name[64];
  EXPECT_STREQ(main->getProjectName(name, sizeof name), "plant");
  // The first window has to go before the second start, which applies another OEM text. The
  // pointer is cleared so that it does not dangle until start sets it again.
  delete main;
  main = nullptr;
  start(Oem::kAllOn, fixture("plant", "plant.prj"));  // pages show in the tree
  main->selectPage(plant::kPage2);
  EXPECT_STREQ(main->currentPageName(), plant::kPage2);
}

TEST_F(Sync, TreeServicesFollowTheDefinitions) {
  // A rebuild selects the definition's item.
  main->rebuildTree(commCord(kMain, plant::kSimComm));
  EXPECT_EQ(main->currentTreeCord().level, kTreeComm);
  EXPECT_STREQ(main->currentDef().commName, plant::kSimComm);
  const TreeLoc simComm = main->selectedLocation();
  EXPECT_TRUE(children(simComm).empty());

  // A device added under the selected comm gets its item, selected.
  CommDef* sim = commNamed(kMain, plant::kSimComm);
  sim->addDevice(CountedPtr<DeviceDef>(newDefaultDevice(14, "Added", 20, 0)), -1);
  // The device is looked up again by its address, so the test does not depend on the position at
  // which addDevice put it.
  DeviceDef* added = sim->getDeviceAt(sim->indexOfAddress(20));
  // The first rebuild brings the new item into the tree while the comm stays selected; the second
  // moves the selection to the device.
  main->rebuildTree(commCord(kMain, plant::kSimComm));
  main->rebuildTree(cordOf(added));
  EXPECT_EQ(main->currentTreeCord().level, kTreeDevice);
  EXPECT_EQ(main->currentDef().deviceAddress, 20);

  // The selected item takes a new name.
  const std::string before = text(main->selectedLocation());
  added->setName("Renamed");
  main->updateTreeItem(cordOf(added));
  EXPECT_NE(text(main->selectedLocation()), before);
  EXPECT_NE(text(main->selectedLocation()).find("Renamed"), std::string::npos);
}

TEST_F(Sync, AddTreeItemAppendsUnderTheSelection) {
  main->rebuildTree(commCord(kMain, plant::kSimComm));
  const TreeLoc simComm = main->selectedLocation();
  CommDef* sim = commNamed(kMain, plant::kSimComm);
  sim->addDevice(CountedPtr<DeviceDef>(newDefaultDevice(14, "Found", 21, 0)), -1);
  // Unlike rebuildTree, this adds a single item to the tree as it stands. The definition must
  // already hold the device, which is why addDevice comes first.
  main->addTreeItem(cordOf(sim->getDeviceAt(sim->indexOfAddress(21))));
  ASSERT_EQ(children(simComm).size(), 1u);
  EXPECT_NE(children(simComm)[0].find("Found"), std::string::npos);
  EXPECT_EQ(main->currentDef().deviceAddress, 21) << "the new item is selected";
}

// A found device's item goes under its own comm's item whatever is
// selected: that comm, a device of another comm, another comm, a comm of the
// network node, or the device added just before; the new item is selected
// and the selected item before keeps its children.
TEST_F(Sync, AddTreeItemPutsADeviceUnderItsCommWhateverIsSelected) {
  const DefCord simCord = commCord(kMain, plant::kSimComm);
  main->rebuildTree(simCord);
  // Taken once and used for every row. A path is a list of positions, so it stays right only while
  // no item is added or removed ahead of this comm.
  const TreeLoc simComm = main->selectedLocation();
  CommDef* sim = commNamed(kMain, plant::kSimComm);
  struct Case {
    const char* what;
    // A function rather than a cord, so that each selection is looked up when its row runs.
    std::function<DefCord()> selected;  // null: leave the last one added selected
  } const cases[] = {
      {"the comm", [&] { return simCord; }},
      {"a device of another comm", [&] { return cordOf(deviceAt(kMain, plant::kSerialComm, 3)); }},
      {"another comm", [&] { return commCord(kMain, plant::kGatewayComm); }},
      {"a comm of the network node", [&] { return commCord(plant::kNode, plant::kNodeComm); }},
      {"the device added before", nullptr},
  };
  int32_t address = 21;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // An empty std::function tests false, so the last row keeps the device added by the row
    // before, at address 24, as the selection.
    if (c.selected) main->rebuildTree(c.selected());
    const TreeLoc was = main->selectedLocation();
    const std::vector<std::string> before = children(was);
    const std::string name = "Found" + std::to_string(address);
    sim->addDevice(CountedPtr<DeviceDef>(newDefaultDevice(14, name.c_str(), address, 0)), -1);
    main->addTreeItem(cordOf(sim->getDeviceAt(sim->indexOfAddress(address))));
    const std::vector<std::string> found = children(simComm);
    // Addresses start at 21, so the comm has address - 20 children: 1 after the first row, 5 after
    // the last at address 25. This must be an ASSERT, as back() on an empty list is undefined.
    ASSERT_EQ(found.size(), static_cast<size_t>(address - 20));
    // rfind with position 0 is a test for a prefix: the item's text starts with the name and may
    // go on, for example with the address in brackets.
    EXPECT_EQ(found.back().rfind(name, 0), 0u) << found.back();
    // In the first row the selected item is the comm itself, whose children are meant to change,
    // so the comparison is skipped there.
    if (!(was == simComm)) {
      EXPECT_EQ(children(was), before) << text(was);
    }
    EXPECT_EQ(main->currentDef().deviceAddress, address) << "the new item is selected";
    // The newest child is the last one, at index address - 21: 0 for address 21, 4 for address 25.
    EXPECT_TRUE(main->selectedLocation() == simComm.Child(address - 21));
    ++address;
  }
}

// The question of a device program with its device's picture, rendered for
// a person to look at.
TEST_F(Sync, TheProgramQuestionAsAPicture) {
  // Registered before checkSync, which does not return until the question is closed. The handler
  // has to press Cancel itself after taking the picture, or the call would go on waiting.
  whenShown(IDD_OK_CANCEL, [](Form* f) {
    EXPECT_TRUE(renderForm(f, std::string(QV_DIALOG_PNG_DIR) + "/qvstudio/sync_program_question.png"));
    press(f, IDC_DLG_CANCEL);
  });
  DeviceDef* office = deviceAt(plant::kNode, plant::kNodeComm, 4);
  EXPECT_FALSE(main->checkSync(cordOf(office), &rt, answer(kRtProgramNotSynced, "program")));
}

// The sync service without the main window: it re-sends a definition the
// runtime reports out of sync and tells its panes; other codes reach
// neither the runtime nor the panes.
TEST(SyncServiceAlone, ResendsAndTellsThePanes) {
  platform::ui::ensureApplication();
  ScratchFolder folder{"qvsyncalone"};
  std::string error;
  ASSERT_TRUE(writeFixtureProject("plant", folder / "plant.prj", error)) << error;
  installProject();
  const char* loadError = nullptr;
  ASSERT_TRUE(theProject->loadFile((folder / "plant.prj").c_str(), 0, &loadError));
  {
    // The inner block ends the pane, the service and the runtime before the deferred deletes are
    // flushed and the project is released. Inside it, told is declared before the service whose
    // callback refers to it, and so outlives it.
    EmptyPane owner(nullptr, kStartPagePane);
    std::vector<DefCord> told;
    SyncService sync(owner, [&](DefCord cord) { told.push_back(cord); });
    SyncRuntime rt;
    const DefCord comm = cordOf(commNamed("DefaultController", plant::kSerialComm));
    DialogWatch watch;
    // The busy code comes first, while told is still empty, so that the single entry checked later
    // can only stem from the out-of-sync code.
    EXPECT_FALSE(sync.checkSync(comm, &rt, answer(kRtBusy, "busy")));
    EXPECT_TRUE(told.empty());
    EXPECT_TRUE(sync.checkSync(comm, &rt, answer(kRtCommNotSynced, "comm")));
    EXPECT_EQ(rt.calls, (std::vector<std::string>{"CommSyncDef"}));
    ASSERT_EQ(told.size(), 1u);
    EXPECT_STREQ(told[0].commName, plant::kSerialComm);
    EXPECT_TRUE(watch.seen().empty());
  }
  platform::ui::flushDeferredDeletes();
  theProject.release();
}
