#include "mainform/mainform.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// A stand-in with only the operations that have no neutral answer.
struct BareMainForm : QVMainForm {
  bool syncDeviceProgram(ControllerRT*, DeviceDef*) override { return true; }
  void enableBlockCommands(bool) override {}
  void enablePasteBlocks() override {}
  char* getProjectName(char* buffer, int size) override {
    std::strncpy(buffer, "plant", static_cast<size_t>(size));
    return buffer;
  }
};

// Re-synchronises every out-of-sync status, counting the kinds it was asked.
struct CountingMainForm : BareMainForm {
  // Indexed by SyncKind, whose values run from 0 to 3.
  int asked[4] = {};
  // Answers true without changing the runtime, so a call that stays out of sync is repeated until
  // the limit stops it.
  bool checkSync(DefCord, ControllerRT*, RTStatus status) override {
    SyncKind kind;
    if (!syncKindOfStatus(status, kind)) return false;
    ++asked[static_cast<int>(kind)];
    return true;
  }
};

RTStatus statusOf(int32_t code) {
  RTStatus s;
  s.Set(code, "status");
  return s;
}

}  // namespace

TEST(MainForm, EveryPartIsTheInstalledWindow) {
  // Holds only if no earlier test in the process left a window installed.
  EXPECT_EQ(theMainForm, nullptr);
  EXPECT_EQ(mainFormSync(), nullptr);
  EXPECT_EQ(mainFormDevices(), nullptr);
  EXPECT_EQ(mainFormTree(), nullptr);
  EXPECT_EQ(mainFormEdit(), nullptr);
  EXPECT_EQ(mainFormProject(), nullptr);
  BareMainForm main;
  setMainForm(&main);
  // With several base classes the parts may lie at different addresses inside the object; the
  // casts give the address expected for each base.
  EXPECT_EQ(mainFormSync(), static_cast<MainFormSync*>(&main));
  EXPECT_EQ(mainFormDevices(), static_cast<MainFormDevices*>(&main));
  EXPECT_EQ(mainFormTree(), static_cast<MainFormTree*>(&main));
  EXPECT_EQ(mainFormEdit(), static_cast<MainFormEdit*>(&main));
  EXPECT_EQ(mainFormProject(), static_cast<MainFormProject*>(&main));
  char name[4] = {};
  // The size passed is 3, so strncpy copies "pla" without a terminator and the zero already in
  // name[3] ends the text.
  EXPECT_STREQ(mainFormProject()->getProjectName(name, sizeof name - 1), "pla");
  setMainForm(nullptr);
  EXPECT_EQ(mainFormTree(), nullptr);
}

TEST(MainForm, NeutralAnswers) {
  BareMainForm main;
  RTStatus status;
  // The status is a real out-of-sync code, so the false comes from the default checkSync and not
  // from an unsuitable status.
  EXPECT_FALSE(main.checkSync(DefCord(), nullptr, statusOf(kRtDeviceNotSynced)));
  EXPECT_FALSE(main.syncDefinition(nullptr, DefCord(), SyncKind::kComm));
  EXPECT_FALSE(main.readNonVolatiles(nullptr, nullptr, status));
  EXPECT_FALSE(main.writeNonVolatiles(nullptr, nullptr, status));
  EXPECT_FALSE(main.clearNonVolatiles(nullptr, nullptr, status));
  EXPECT_TRUE(main.chooseTargetDevices("Display", {}, nullptr).empty());
  EXPECT_TRUE(main.askSaveProject());
}

// The runtime's four out-of-sync codes name the four kinds in order.
TEST(MainForm, SyncKindsOfStatus) {
  // The codes one below and one above the range pin both of its ends. For the cases that are not
  // out of sync, kind names the value expected to remain untouched.
  struct Case {
    int32_t code;
    bool outOfSync;
    SyncKind kind;
  } cases[] = {
      {kRtControllerNotSynced, true, SyncKind::kController}, {kRtCommNotSynced, true, SyncKind::kComm},
      {kRtDeviceNotSynced, true, SyncKind::kDeviceDef},      {kRtProgramNotSynced, true, SyncKind::kDeviceProgram},
      {kRtControllerNotSynced - 1, false, SyncKind::kController}, {kRtProgramNotSynced + 1, false, SyncKind::kController},
      {kRtOk, false, SyncKind::kController},                 {kRtBusy, false, SyncKind::kController},
  };
  for (const Case& c : cases) {
    // Set afresh for each case, so a rejected status that wrote to kind would show unless it wrote
    // kController.
    SyncKind kind = SyncKind::kController;
    EXPECT_EQ(syncKindOfStatus(statusOf(c.code), kind), c.outOfSync) << c.code;
    EXPECT_EQ(kind, c.kind) << c.code;
  }
}

TEST(MainForm, CallsRepeatWhileTheWindowResynchronises) {
  int calls = 0;
  // Never recovers, so the number of calls shows where the loop gives up.
  const auto stale = [&] {
    ++calls;
    return statusOf(kRtCommNotSynced);
  };
  callWithSync(DefCord(), nullptr, stale);
  EXPECT_EQ(calls, 1) << "no window: one call";
  CountingMainForm main;
  setMainForm(&main);
  calls = 0;
  EXPECT_EQ(callWithSync(DefCord(), nullptr, stale).code, kRtCommNotSynced);
  // One first call plus one after each re-synchronisation: 1 + 3 = 4.
  EXPECT_EQ(calls, 1 + kMostResyncs);
  EXPECT_EQ(main.asked[static_cast<int>(SyncKind::kComm)], kMostResyncs);
  // Starts at 2 of 3: the first call fails, one re-synchronisation raises the count to 3, and the
  // second call is the last.
  int resyncs = kMostResyncs - 1;
  calls = 0;
  callWithSyncCounted(DefCord(), nullptr, stale, resyncs);
  EXPECT_EQ(calls, 2) << "the count carried in leaves one re-synchronisation";
  EXPECT_EQ(resyncs, kMostResyncs);
  // main is about to go out of scope, and the global pointer would otherwise dangle.
  setMainForm(nullptr);
}
