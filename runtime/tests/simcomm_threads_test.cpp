// The simulated and internal comms under several threads: operations on
// the device list while SyncComm and SyncDev rebuild it, reads of the
// internal comm while SyncDev replaces its device. Run under
// ThreadSanitizer by scripts/tsan.sh.
#include <atomic>
#include <thread>

#include "testing/runtime/simcomm_fixture.h"

namespace {

// Bounds both tests: the worker threads loop until the main thread has finished this many
// rebuilds.
constexpr int kRounds = 150;

using SimCommThreads = SimCommFixture;

// The workers ignore what the calls return, since results depend on how the threads interleave.
// The test is about the accesses themselves, and only the device list is checked at the end.
TEST_F(SimCommThreads, OperationsRaceNoRebuildOfTheDeviceList) {
  make({1, 2, 3, 4});
  const DefCord c2 = cord(2, "SP2");
  const DefCord c3 = cord(3, "X");
  std::atomic<bool> done{false};
  std::vector<std::thread> threads;
  threads.emplace_back([&] {
    while (!done.load()) simCommSteps(comm_.get())->StepAll();
  });
  threads.emplace_back([&] {
    while (!done.load()) {
      float v;
      uint64_t t;
      bool ready;
      comm_->GetBlkValue(c2, v, t);
      comm_->IsDevDataReady(c3, ready);
      comm_->SetBlkValue(c3, 4.0f);
    }
  });
  threads.emplace_back([&] {
    while (!done.load()) {
      DeviceIdentRecord record;
      int16_t reg;
      comm_->IdentScan(2, record);
      comm_->HasDevice(4);
      comm_->FindBlock(3, "X");
      comm_->ReadRegValue(1, 40, reg);
      comm_->WriteRegValue(4, 40, 2);
      comm_->GetConfigStamp();
      comm_->GetDefId();
    }
  });
  for (int i = 0; i < kRounds; ++i) {
    if (i % 2 == 0) {
      comm_->SyncComm(def_.get());
    } else {
      // Only odd rounds get here, so 1 + i % 4 gives 2 for i = 1 and 4 for i = 3. Devices 1 and 3
      // are rebuilt through SyncComm alone.
      comm_->SyncDev(device(1 + i % 4));
    }
  }
  // Must come before the joins, or the workers would never leave their loops. They use locals by
  // reference, so they have to end before the test returns.
  done.store(true);
  for (std::thread& t : threads) t.join();
  EXPECT_TRUE(comm_->HasDevice(2));
}

TEST_F(SimCommThreads, ReadsOfTheInternalCommRaceNoReplacementOfItsDevice) {
  def_.reset(newCommDef(PK_SIMULATED, 0, "NCComm"));
  def_->addDevice(simDevice(1), -1);
  // A second definition with the same device number, so cord c stays meaningful across each
  // replacement. It is declared before nc and therefore outlives it.
  CountedPtr<DeviceDef> other = simDevice(1);
  std::unique_ptr<CommRT> nc(newCommRTNCIntWith(def_.get(), device(1), nullptr, 5.0, manual()));
  const DefCord c = cord(1, "SP1");
  std::atomic<bool> done{false};
  std::vector<std::thread> threads;
  threads.emplace_back([&] {
    while (!done.load()) simCommSteps(nc.get())->StepAll();
  });
  // Two identical readers, so reads also overlap each other and not just the replacement.
  for (int r = 0; r < 2; ++r) {
    threads.emplace_back([&] {
      while (!done.load()) {
        float v;
        uint64_t t;
        bool ready;
        int16_t reg;
        DeviceIdentRecord record;
        nc->GetBlkValue(c, v, t);
        nc->IsDevDataReady(c, ready);
        nc->ReadRegValue(1, 40, reg);
        nc->IdentScan(1, record);
        nc->GetConfigStamp();
      }
    });
  }
  for (int i = 0; i < kRounds; ++i) {
    // Even rounds install the other definition and odd rounds the fixture's own, so the last
    // round, i = 149, ends on device(1).
    nc->SyncDev(i % 2 == 0 ? other.get() : device(1));
    nc->SetBlkValue(c, static_cast<float>(i));
  }
  done.store(true);
  for (std::thread& t : threads) t.join();
  EXPECT_TRUE(nc->StopScanning());
}

}  // namespace
