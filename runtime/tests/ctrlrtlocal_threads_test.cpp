// The local runtime's reconfigurations against readers on several threads
// and running scanners: refusals while a comm is rebuilt, a scanner that
// never confirms its stop, and every kind of reconfiguration in a loop.
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <future>
#include <mutex>
#include <thread>

#include "model/asyncprogress.h"
#include "qvtoolslib/mbresult.h"
#include "testing/fakes/logcapture.h"
#include "testing/runtime/localrt_fixture.h"

namespace {

// Holds the reconfiguration that reports to it until opened.
class GateMonitor : public AsyncProgressMonitor {
 public:
  // Runs on the reconfiguring thread and keeps it inside the runtime's work. The wait gives up the
  // mutex, so Open can get in. As open_ is never taken back, later reports pass straight through.
  void progress(int32_t, int32_t) override {
    std::unique_lock<std::mutex> lk(mutex_);
    reached_ = true;
    cv_.notify_all();
    cv_.wait(lk, [&] { return open_; });
  }
  void error(const char*, int32_t, int32_t) override {}
  void complete() override {}
  // Returns at once if the report has already come: the flag keeps the event, so a notification
  // sent before this wait is not lost.
  void WaitReached() {
    std::unique_lock<std::mutex> lk(mutex_);
    cv_.wait(lk, [&] { return reached_; });
  }
  void Open() {
    std::lock_guard<std::mutex> lk(mutex_);
    open_ = true;
    cv_.notify_all();
  }

 private:
  // Guards both flags. The one condition variable serves waiters with different conditions, which
  // is why notify_all is used and each wait tests its own flag.
  std::mutex mutex_;
  std::condition_variable cv_;
  bool reached_ = false;
  bool open_ = false;
};

// A comm whose scanner never confirms a stop.
class StuckComm : public CommRTDevice {
 public:
  // Keeps a reference to the test's counter, so the counter has to exist for as long as the
  // scanner may be asked to stop.
  explicit StuckComm(std::atomic<int>& asks) : asks_(asks) {}
  // Counts each request and refuses it, so the runtime has to use up its attempts.
  bool StopScanning() override {
    ++asks_;
    return false;
  }
  // From here on the answers are fixed and have no effect; the test depends on StopScanning alone.
  int32_t GetKind() override { return 0; }
  const char* GetName() override { return "Stuck"; }
  const uint8_t* GetDefId() override { return id_; }
  uint64_t GetConfigStamp() override { return 0; }
  bool UpdateConfigStamp(uint64_t, uint64_t) override { return true; }
  void UnsyncAllDevices() override {}
  void SyncComm(CommDef*) override {}
  void SyncDev(DeviceDef*) override {}
  void CollectPoints(std::vector<DefCord>&) override {}
  int32_t GetCycleTime() override { return 0; }
  RTStatus IdentScan(int32_t, DeviceIdentRecord&) override { return rtStatusOk; }
  RTStatus StartProgramUpload(int32_t, AsyncProgressMonitor*, HwProgBuf*) override { return rtStatusOk; }
  RTStatus StartDeviceFlash(int32_t, AsyncProgressMonitor*, const uint8_t*, int32_t) override { return rtStatusOk; }
  RTStatus CancelFlash() override { return rtStatusOk; }
  RTStatus IsDevDataReady(DefCord, bool&) override { return rtStatusOk; }
  RTStatus RequestTempScan(DefCord) override { return rtStatusOk; }
  RTStatus CancelTempScan(DefCord) override { return rtStatusOk; }
  RTStatus GetBlkValue(DefCord, float&, uint64_t&) override { return rtStatusOk; }
  RTStatus SetBlkValue(DefCord, float) override { return rtStatusOk; }
  RTStatus WriteManOverride(DefCord, int32_t) override { return rtStatusOk; }
  RTStatus GetAutoManStates(DefCord, int32_t&, std::vector<uint8_t>&) override { return rtStatusOk; }
  RTStatus ReadRegValue(int32_t, int32_t, int16_t&) override { return rtStatusOk; }
  RTStatus WriteRegValue(int32_t, int32_t, int16_t) override { return rtStatusOk; }
  bool HasDevice(int32_t) override { return false; }
  RTStatus SaveNV(DefCord) override { return rtStatusOk; }
  RTStatus ClearNV(DefCord) override { return rtStatusOk; }
  RTStatus IsNVChanged(DefCord, bool&) override { return rtStatusOk; }
  RTStatus GetDevScanMode(int32_t, int32_t&) override { return rtStatusOk; }
  RTStatus ChangeAddress(int32_t, int32_t) override { return rtStatusOk; }
  RTStatus ReadDevClock(DefCord, SYSTEMTIME&) override { return rtStatusOk; }
  RTStatus WriteDevClock(DefCord, SYSTEMTIME) override { return rtStatusOk; }
  RTStatus ResetDevice(int32_t) override { return rtStatusOk; }
  RTStatus SetDevScanMode(DefCord, int32_t) override { return rtStatusOk; }
  int32_t FindBlock(int32_t, const char*) override { return -1; }

 private:
  std::atomic<int>& asks_;
  // GetDefId hands out a pointer into this array, valid only while the comm exists.
  uint8_t id_[16] = {};
};

using LocalRTThreads = LocalRTFixture;

// The gate holds the first rebuild halfway. A second rebuild of a comm is then refused at once,
// while a full SyncDef queues behind the first and succeeds after it.
TEST_F(LocalRTThreads, CommSyncDefDuringCommSyncDefIsRefusedAndSyncDefWaits) {
  start();
  GateMonitor gate;
  CommDef* line = def_->getCommAt(def_->findComm("Line1"));
  // The async policy is needed: a deferred call would not run before get(), and the wait for the
  // gate would never end.
  auto first = std::async(std::launch::async,
                          [&] { return rt_->CommSyncDef(deviceCord("Line1", 5), line, &gate); });
  // Makes sure the first rebuild is under way; without it the second call could get in first and
  // be accepted.
  gate.WaitReached();
  RTStatus s = rt_->CommSyncDef(deviceCord("Line1", 5), line, nullptr);
  EXPECT_EQ(s.code, kRtBusy);
  EXPECT_STREQ(s.text, "busy reconfigering");
  auto full = std::async(std::launch::async, [&] { return rt_->SyncDef(def_.get(), nullptr); });
  // Shows that the call is still blocked after 50 ms, not refused like the one above.
  EXPECT_EQ(full.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout) << "waits for the writer";
  // Has to come before the two get() calls, which would otherwise wait forever for the held
  // rebuild.
  gate.Open();
  EXPECT_TRUE(first.get().IsOk());
  EXPECT_TRUE(full.get().IsOk());
  stepSim();
  float v = 0;
  EXPECT_TRUE(rt_->DevGetV(blockCord("Sim1", 3, "SP3"), v).IsOk());
}

// The stuck comm is part of the runtime from its creation. Dropping it from the definition makes
// SyncDef stop it, and after the last attempt the reconfiguration must go on and still succeed.
TEST_F(LocalRTThreads, AScannerThatNeverStopsIsLeftBehind) {
  LogCapture log;
  std::atomic<int> asks{0};
  buildDef();
  CountedPtr<CommDef> stuck(newCommDef(PK_SERIAL, 0, "Stuck"));
  def_->addComm(stuck, -1);
  LocalRTSetup s = setup();
  // A copy of the fixture's factory, taken before makeComm is replaced. Calling s.makeComm from
  // inside the new one would recurse without end.
  auto normal = s.makeComm;
  s.makeComm = [&, normal](CommDef* d, RTdata* data, double interval) -> CommRT* {
    if (std::string(d->getName()) == "Stuck") return new StuckComm(asks);
    return normal(d, data, interval);
  };
  // Three attempts give three requests to the comm and three lines in the log, as checked below.
  s.stopAttempts = 3;
  rt_.reset(CreateControllerRTLocalWith(def_.get(), s));
  def_->removeComm(def_->findComm("Stuck"));
  EXPECT_TRUE(rt_->SyncDef(def_.get(), nullptr).IsOk());
  EXPECT_EQ(asks.load(), 3);
  EXPECT_TRUE(log->WaitFor("Comm(Stuck) !StopScanning();", 3));
  EXPECT_TRUE(log->WaitFor("did not confirm its stop"));
  CtrlStatus status;
  ASSERT_TRUE(rt_->CtrlGetStatus(status).IsOk());
  // The internal comm, Line1 and Sim1 remain; with the stuck one there would be four.
  EXPECT_EQ(status.cycleTimes.size(), 3u) << "the comm is gone from the runtime";
}

// Readers on three threads while the scanners run and the runtime is
// reconfigured every way it can be; nothing may hang.
TEST_F(LocalRTThreads, ReconfigurationsAgainstReadersAndRunningScanners) {
  threads_ = true;
  start();
  std::atomic<bool> stop{false};
  std::atomic<int> reads{0};
  const DefCord a = blockCord("Line1", 5, "A1");
  const DefCord sp = blockCord("Sim1", 3, "SP3");
  const DefCord dev5 = deviceCord("Line1", 5);
  std::vector<std::thread> readers;
  for (int r = 0; r < 3; ++r) {
    readers.emplace_back([&, r] {
      while (!stop.load()) {
        float v = 0;
        // What the readers get is not checked, since a refusal is a proper answer during a
        // reconfiguration. They only have to come back. Reader 0 reads the line, the other two the
        // simulated comm.
        rt_->DevGetV(r == 0 ? a : sp, v);
        CtrlStatus st;
        rt_->CtrlGetStatus(st);
        int16_t reg = 0;
        rt_->ReadRegValue(r == 2 ? 0 : 5, 1, reg);
        int32_t count = 0;
        std::vector<float> values;
        rt_->DevGetBulkV(dev5, {0, 1}, count, values);
        bool found = false;
        rt_->CommGetStatus(a, found);
        rt_->ValidatePassword("pw");
        ++reads;
      }
    });
  }
  CommDef* line = def_->getCommAt(def_->findComm("Line1"));
  CountedPtr<CommDef> simLine(newCommDef(PK_SIMULATED, 0, "Line1"));
  simLine->addDevice(simDevice(5), -1);
  // The line's definition is about to be replaced, so a clone is kept to put it back in each
  // round.
  CountedPtr<CommDef> realLine(cloneCommDef(line));
  for (int round = 0; round < 3; ++round) {
    EXPECT_TRUE(rt_->SyncDef(def_.get(), nullptr).IsOk());
    EXPECT_TRUE(rt_->SetDef(def_.get(), nullptr).IsOk());
    // The comm is looked up afresh because replaceComm changes which definition object stands for
    // Line1. Results of the partial updates are left unchecked; the full ones must succeed.
    rt_->CommSyncDef(deviceCord("Line1", 5), def_->getCommAt(def_->findComm("Line1")), nullptr);
    rt_->CommSyncDef(deviceCord("InternalComm", 247), def_->getCommAt(def_->findComm("InternalComm")), nullptr);
    rt_->DevSyncDef(deviceCord("Sim1", 3), device("Sim1", 3));
    rt_->SetPassword("", "");
    // Changing the port kind to simulated and back makes the next two syncs replace the running
    // comm instead of keeping it.
    def_->replaceComm(simLine, def_->findComm("Line1"));
    EXPECT_TRUE(rt_->SyncDef(def_.get(), nullptr).IsOk());
    def_->replaceComm(realLine, def_->findComm("Line1"));
    EXPECT_TRUE(rt_->SyncDef(def_.get(), nullptr).IsOk());
    // A reset leaves the runtime refusing, so the round ends with a full sync and the next one
    // starts from a working runtime.
    EXPECT_TRUE(rt_->Reset().IsOk());
    EXPECT_TRUE(rt_->SyncDef(def_.get(), nullptr).IsOk());
  }
  stop.store(true);
  // The readers use locals of this test by reference, so they must have ended before it returns.
  for (std::thread& t : readers) t.join();
  EXPECT_GT(reads.load(), 0);
  float v = 0;
  RTStatus s;
  // The scanners run on their own threads, so the value may come some time after the last sync. Up
  // to 100 tries 20 ms apart allow it about 2 s, and s keeps the last refusal for the message.
  for (int i = 0; i < 100 && !(s = rt_->DevGetV(sp, v)).IsOk(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_TRUE(s.IsOk()) << s.text;
}

}  // namespace
