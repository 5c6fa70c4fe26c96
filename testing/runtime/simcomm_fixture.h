// Test helpers for the simulated and internal comms: a history recorder that
// keeps the order in which devices report their steps (and can hold a step
// at a gate), and a fixture that builds simulated comms of held analog
// values in a scratch data folder on the test's clock.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "Hist/histrecorder.h"
#include "model/blk_value.h"
#include "model/commdef.h"
#include "model/commportdef.h"
#include "model/devicedef.h"
#include "runtime/commrtsim.h"
#include "testing/fakes/fakeclock.h"
#include "testing/holdgate.h"
#include "testing/tempfolder.h"

// Each device step ends with the device's report: the order of the
// reports is the order of the steps.
class StepOrderRecorder : public HistRecorderRT {
 public:
  // The reports so far, by address ("Ctrl.Sim1.3" gives "3").
  std::vector<std::string> Steps() {
    std::lock_guard<std::mutex> lk(mutex_);
    return steps_;
  }
  void Clear() {
    std::lock_guard<std::mutex> lk(mutex_);
    steps_.clear();
  }
  // From now on a report waits until Open.
  void Close() { gate_.close(); }
  void Open() { gate_.open(); }
  void WaitHeld() { gate_.waitInside(); }

  void AddData(const HistDeviceKey& key, const float*) override {
    {
      std::lock_guard<std::mutex> lk(mutex_);
      steps_.emplace_back(key.address);
    }
    gate_.pass();
  }
  void AddDevice(const CountedPtr<HistScanRequests>&, const HistDeviceKey&, const NameList&) override {}
  void RemoveDevice(const HistDeviceKey&) override {}
  void CloseDevice(const HistDeviceKey&) override {}
  void Start(int32_t, bool) override {}
  void Stop() override {}
  Blob* GetHistData(const HistDeviceKey&, const HistTimeSpan&, int32_t, const NameList&) override { return nullptr; }
  bool IsRecording() override { return true; }

 private:
  std::mutex mutex_;
  std::vector<std::string> steps_;
  HoldGate gate_;
};

// A device of no fixed blocks with held analog values "SP<address>" (start
// value: the address) and "X" on register 40.
inline CountedPtr<DeviceDef> simDevice(int32_t address, int32_t scanMode = SCAN_ON) {
  CountedPtr<DeviceDef> d(newDefaultDevice(14, ("Dev" + std::to_string(address)).c_str(), address, 0));
  while (d->countBlocks(kAllBlocksMask) > 0) d->removeBlock(0);
  d->setScanMode(scanMode);
  for (const std::string& name : {"SP" + std::to_string(address), std::string("X")}) {
    CountedPtr<FncBlkDef> b(newBlockDef(BT_AV, name.c_str(), 0));
    auto* av = static_cast<AVFncBlkDef*>(b.get());
    av->useInitial = true;
    av->initialValue = static_cast<float>(address);
    if (name == "X") av->reg = 40;
    d->addBlock(b);
  }
  return d;
}

class SimCommFixture : public ::testing::Test {
 protected:
  SimCommFixture() : recorder_(new StepOrderRecorder) {
    saved_ = g_histRecorder;
    g_histRecorder = recorder_;
  }
  ~SimCommFixture() override {
    comm_.reset();
    g_histRecorder = saved_;
  }

  // A simulated comm "Sim1" of devices at the addresses (OFF ones listed in
  // off), stepped by the test.
  CommRTDevice& make(const std::vector<int32_t>& addresses, const std::vector<int32_t>& off = {}) {
    def_.reset(newCommDef(PK_SIMULATED, 0, "Sim1"));
    for (int32_t a : addresses) {
      bool isOff = false;
      for (int32_t o : off) isOff = isOff || o == a;
      def_->addDevice(simDevice(a, isOff ? SCAN_OFF : SCAN_ON), -1);
    }
    return start();
  }
  CommRTDevice& start(SimCommSetup setup = manual()) {
    comm_.reset();
    comm_.reset(newCommRTSimWith(def_.get(), nullptr, 5.0, setup));
    return *comm_;
  }
  static SimCommSetup manual() {
    SimCommSetup s;
    s.startThread = false;
    return s;
  }
  void stepAll() {
    clock_.AdvanceMs(500);
    simCommSteps(comm_.get())->StepAll();
  }
  DeviceDef* device(int32_t address) { return def_->getDeviceAt(def_->indexOfAddress(address)); }
  // The cord of a block as the tree makes it (stamp checked).
  DefCord cord(int32_t address, const char* block) {
    DeviceDef* d = device(address);
    DefCord c;
    d->getBlockCord(c, d->getBlockAt(d->findBlock(block)).get());
    return c;
  }
  DefCord deviceCord(int32_t address) {
    DefCord c;
    device(address)->getCord(c);
    return c;
  }
  float value(int32_t address, const char* block) {
    float v = -1;
    uint64_t t = 0;
    RTStatus s = comm_->GetBlkValue(cord(address, block), v, t);
    EXPECT_TRUE(s.IsOk()) << s.text;
    return v;
  }

  ScratchFolder scratch_;
  FakeClock clock_;
  CountedPtr<StepOrderRecorder> recorder_;
  CountedPtr<HistRecorderRT> saved_;
  CountedPtr<CommDef> def_;
  std::unique_ptr<CommRTDevice> comm_;
};
