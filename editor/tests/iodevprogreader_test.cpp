// The program pane's live-value reader: what it reads and stores, its
// warnings and failure reports, a device switch during a read, requests
// made during the hand-over, and its cooperative stop.
#include <gtest/gtest.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "editor/iodevprogreader.h"
#include "editor/proqvcontents.h"
#include "editor_helpers.h"
#include "testing/eventually.h"
#include "testing/fakes/logcapture.h"
#include "testing/fakes/model/fakecontrollerrt.h"
#include "testing/holdgate.h"

namespace {

// Values 100 + index; block 1 manual. A held read waits inside DevGetBulkV
// until released.
struct ReaderRuntime : FakeControllerRT {
  std::mutex m;
  HoldGate gate;
  int32_t bulkCode = kRtOk, autoManCode = kRtOk;
  int reads = 0;
  int returned = 0;  // reads past the gate, on their way back
  pid_t readerThread = 0;  // the thread of the last read
  DefCord lastCord;
  std::shared_ptr<std::atomic<bool>> gone;  // set when the runtime is deleted

  ~ReaderRuntime() override {
    if (gone) gone->store(true);
  }

  RTStatus DevGetBulkV(DefCord cord, const std::vector<int32_t>& indexes, int32_t& count,
                       std::vector<float>& values) override {
    {
      std::lock_guard<std::mutex> lk(m);
      ++reads;
      lastCord = cord;
      readerThread = static_cast<pid_t>(syscall(SYS_gettid));
    }
    gate.pass();
    std::lock_guard<std::mutex> lk(m);
    ++returned;
    if (bulkCode != kRtOk) return status(bulkCode);
    count = static_cast<int32_t>(indexes.size());
    for (size_t i = 0; i < indexes.size() && i < values.size(); ++i) values[i] = 100.0f + static_cast<float>(indexes[i]);
    return rtStatusOk;
  }
  RTStatus DevGetBlukAutoManV(DefCord, int32_t& count, std::vector<uint8_t>& states) override {
    std::lock_guard<std::mutex> lk(m);
    if (autoManCode != kRtOk) return status(autoManCode);
    count = 2;
    states[1] = 1;
    return rtStatusOk;
  }
  int readsReturned() {
    std::lock_guard<std::mutex> lk(m);
    return returned;
  }
  static RTStatus status(int32_t code) {
    RTStatus s{code, {}};
    std::snprintf(s.text, sizeof(s.text), "code %d", code);
    return s;
  }
};

struct RecordingReaderParent : IODEVProgReaderParent {
  std::mutex m;
  std::condition_variable cv;
  int stored = 0, failed = 0;
  std::function<void()> onStored;
  void LiveValuesStored() override {
    {
      std::lock_guard<std::mutex> lk(m);
      ++stored;
    }
    cv.notify_all();
    if (onStored) onStored();
  }
  void LiveReadFailed() override {
    std::lock_guard<std::mutex> lk(m);
    ++failed;
  }
  // False when the reader does not get there (a lost request).
  bool waitStored(int n) {
    std::unique_lock<std::mutex> lk(m);
    return cv.wait_for(lk, std::chrono::seconds(20), [&] { return stored >= n; });
  }
  int failures() {
    std::lock_guard<std::mutex> lk(m);
    return failed;
  }
};

// A reference as the project hands it out: made under the runtime lock,
// copied outside it.
RuntimeRef refOf(const std::shared_ptr<std::mutex>& lock, const CountedPtr<ControllerRT>& runtime) {
  std::unique_lock<std::mutex> lk(*lock);
  RuntimeRef made(lock, runtime);
  lk.unlock();
  return made;
}

struct ReaderFixture : ::testing::Test {
  std::shared_ptr<std::mutex> runtimeLock = std::make_shared<std::mutex>();
  ReaderRuntime* runtime = new ReaderRuntime;
  CountedPtr<ControllerRT> runtimeHolder{runtime};
  RuntimeRef ref;
  CountedPtr<DeviceDef> dev1 = makeDevice(21, "Dev1"), dev2 = makeDevice(21, "Dev2");
  std::unique_ptr<ProqvContents> c1, c2;
  RecordingReaderParent parent;
  MsgBase log{"IODEVProg", -1};
  std::unique_ptr<IODEVProgReader> reader;

  void SetUp() override {
    ref = refOf(runtimeLock, runtimeHolder);
    for (int i = 0; i < 3; ++i) addLogic(dev1.get(), BT_AV, ("AV" + std::to_string(i)).c_str());
    addLogic(dev2.get(), BT_AV, "Other");
    c1.reset(makeProqvContents(dev1.get(), nullptr));
    c2.reset(makeProqvContents(dev2.get(), nullptr));
    reader = std::make_unique<IODEVProgReader>(&parent, &log);
  }
  void TearDown() override {
    reader.reset();
    ref.reset();
    releaseUnder(*runtimeLock, runtimeHolder);
  }
  static DefCord cordOf(int32_t address) {
    DefCord c = DefCord::forController("Home");
    c.level = 3;
    c.deviceAddress = address;
    std::snprintf(c.commName, sizeof(c.commName), "%s", "comm1");
    return c;
  }
  void show(ProqvContents* c, int32_t address) { reader->SetSource(c, ref, cordOf(address)); }
};

TEST_F(ReaderFixture, StoresValuesAndStatesOfTheListedBlocks) {
  show(c1.get(), 7);
  reader->RequestRefresh();
  reader->pollLiveValues();
  EXPECT_EQ(parent.stored, 1);
  EXPECT_EQ(parent.failed, 0);
  EXPECT_EQ(runtime->lastCord.deviceAddress, 7);
  for (int32_t i = 0; i < 3; ++i) EXPECT_EQ(c1->GetValue(i), 100.0f + static_cast<float>(i)) << i;
  EXPECT_EQ(c1->GetValue(3), kMissingValue);
  EXPECT_EQ(c1->GetAutoManual(0), 0);
  EXPECT_EQ(c1->GetAutoManual(1), 1);
}

TEST_F(ReaderFixture, WithoutContentsNothingIsReadOrReported) {
  reader->SetSource(nullptr, ref, DefCord());
  reader->pollLiveValues();
  EXPECT_EQ(runtime->reads, 0);
  EXPECT_EQ(parent.stored, 0);
}

TEST_F(ReaderFixture, WithoutRuntimeTheValuesAreMissing) {
  c1->SetValues(1, std::vector<float>{5.0f}.data(), {0});
  reader->SetSource(c1.get(), RuntimeRef(), cordOf(7));
  reader->pollLiveValues();
  EXPECT_EQ(parent.stored, 1);
  EXPECT_EQ(c1->GetValue(0), kMissingValue);
}

struct FailureCase {
  int32_t bulk, autoMan;
  const char* warning;  // null: none
  bool leavesRunMode;
};

class ReaderFailures : public ReaderFixture, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(ReaderFailures, WarnAndReportAllButBusy) {
  const FailureCase& fc = GetParam();
  LogCapture capture;
  runtime->bulkCode = fc.bulk;
  runtime->autoManCode = fc.autoMan;
  show(c1.get(), 7);
  reader->pollLiveValues();
  EXPECT_EQ(parent.stored, 1);  // the canvas always gets its round
  EXPECT_EQ(parent.failed, fc.leavesRunMode ? 1 : 0);
  if (fc.warning != nullptr) {
    EXPECT_TRUE(capture->WaitFor(fc.warning));
    for (const LogRecord& r : capture->Records()) {
      if (std::string(r.text).find(fc.warning) != std::string::npos) {
        EXPECT_EQ(r.type, 9u);
        EXPECT_STREQ(r.objectName, "IODEVProg");
      }
    }
  }
  if (fc.bulk != kRtOk) {
    EXPECT_EQ(c1->GetValue(0), kMissingValue);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Codes, ReaderFailures,
    ::testing::Values(FailureCase{kRtBusy, kRtOk, "DevGetBulkV Error(code 101008)", false},
                      FailureCase{101013, kRtOk, "DevGetBulkV Error(code 101013)", true},
                      FailureCase{102001, kRtOk, "DevGetBulkV Error(code 102001)", true},
                      FailureCase{kRtOk, kRtBusy, "DevGetBlukAutoManV Error(code 101008)", false},
                      FailureCase{kRtOk, 101016, "DevGetBlukAutoManV Error(code 101016)", true}));

TEST_F(ReaderFixture, ADeviceSwitchDuringAReadGivesMissingValuesOnce) {
  show(c1.get(), 7);
  reader->Start(nullptr, 0);
  runtime->gate.close();
  reader->RequestRefresh();
  runtime->gate.waitInside();
  // The user chooses another device while the runtime is being read.
  c2->SetValues(1, std::vector<float>{55.0f}.data(), {0});
  show(c2.get(), 9);
  runtime->gate.open();
  ASSERT_TRUE(parent.waitStored(1));
  EXPECT_EQ(c2->GetValue(0), kMissingValue);
  EXPECT_EQ(c2->GetAutoManual(1), 0);
  reader->RequestRefresh();
  ASSERT_TRUE(parent.waitStored(2));
  EXPECT_EQ(c2->GetValue(0), 100.0f);
  EXPECT_EQ(runtime->lastCord.deviceAddress, 9);
}

TEST_F(ReaderFixture, ARequestMadeDuringTheHandOverIsKept) {
  show(c1.get(), 7);
  // The canvas asks again as soon as it is told (as a canvas with no
  // monitors and a quick timer would).
  // The count outlives the test body: the reader may report once more
  // before the fixture stops it.
  auto asked = std::make_shared<std::atomic<int>>(0);
  parent.onStored = [this, asked] {
    if (++*asked < 5) reader->RequestRefresh();
  };
  reader->Start(nullptr, 0);
  reader->RequestRefresh();
  ASSERT_TRUE(parent.waitStored(5));
  EXPECT_EQ(parent.stored, 5);
}

TEST_F(ReaderFixture, EditingTheProgramWhileReadingIsSafe) {
  show(c1.get(), 7);
  reader->Start(nullptr, 0);
  for (int round = 1; round <= 20; ++round) {
    reader->RequestRefresh();
    // The user-interface thread changes the block list while the reader runs.
    int32_t added = c1->AddBlock(BT_AV, 1000 * round, 0);
    c1->Select(added);
    c1->BringToFront(added);
    c1->DeselectAll();
    ASSERT_TRUE(parent.waitStored(round));
  }
  EXPECT_EQ(parent.failures(), 0);
}

// The reader has read and waits for the next request when the pane goes:
// Shutdown wakes it, and its thread ends without another read.
TEST_F(ReaderFixture, ShutdownWhileWaitingEndsTheThread) {
  show(c1.get(), 7);
  reader->Start(nullptr, 0);
  reader->RequestRefresh();
  ASSERT_TRUE(parent.waitStored(1));  // the read names the reader's thread
  const std::filesystem::path thread = "/proc/self/task/" + std::to_string(runtime->readerThread);
  ASSERT_TRUE(std::filesystem::exists(thread));
  reader->Shutdown();
  EXPECT_TRUE(eventually([&] { return !std::filesystem::exists(thread); })) << "the reader's thread still runs";
  std::lock_guard<std::mutex> lk(runtime->m);
  EXPECT_EQ(runtime->reads, 1);
}

// The pane goes (the device pane closed, the project closed, the workbench
// left) while the controller holds the read: Shutdown returns at once; once
// the controller answers, the read runs to its end on the thread, which
// stores into no contents and reports to no parent (a failed read reports
// both ways), lets the runtime go and ends.
TEST_F(ReaderFixture, ShutdownWhileAReadIsHeldReturnsAtOnceAndTheReadEndsAlone) {
  auto gone = std::make_shared<std::atomic<bool>>(false);
  runtime->gone = gone;
  runtime->bulkCode = kRtLinkFailed;
  show(c1.get(), 7);
  reader->Start(nullptr, 0);
  runtime->gate.close();
  reader->RequestRefresh();
  runtime->gate.waitInside();
  const std::filesystem::path thread = "/proc/self/task/" + std::to_string(runtime->readerThread);
  ASSERT_TRUE(std::filesystem::exists(thread));
  {
    GateValve valve(runtime->gate, std::chrono::seconds(3));
    reader->Shutdown();
    EXPECT_FALSE(valve.fired.load()) << "the pane waited for the held read";
  }
  c1.reset();  // the pane's contents go with it
  ReaderRuntime* held = runtime;
  ref.reset();
  releaseUnder(*runtimeLock, runtimeHolder);  // the thread holds the last reference
  EXPECT_TRUE(std::filesystem::exists(thread)) << "the reader's thread ended inside the held read";
  held->gate.open();
  ASSERT_TRUE(eventually([&] { return gone->load(); })) << "the thread kept the runtime";
  EXPECT_TRUE(eventually([&] { return !std::filesystem::exists(thread); })) << "the reader's thread still runs";
  EXPECT_EQ(parent.stored, 0);
  EXPECT_EQ(parent.failures(), 0);
}

}  // namespace
