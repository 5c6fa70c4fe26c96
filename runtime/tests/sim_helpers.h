// Test helpers for the device simulator: a comm that names its devices, a
// history recorder that keeps what it is told, and a fixture that builds a
// device block by block and steps it on the test's clock in a temporary
// data folder.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "Hist/histrecorder.h"
#include "model/blk_io.h"
#include "model/blk_logic.h"
#include "model/blk_misc.h"
#include "model/blk_pidfx.h"
#include "model/blk_value.h"
#include "model/devicedef.h"
#include "runtime/sim/devsim.h"
#include "runtime/sim/devsim_impl.h"
#include "testing/fakes/fakeclock.h"
#include "testing/fakes/runtime/fakecommparent.h"
#include "testing/tempfolder.h"

// The simulator's tests name their comm "comm1".
struct SimTestComm : FakeCommParent {
  SimTestComm() { name = "comm1"; }
};

// Keeps the calls of the devices; one device at a time is enough here.
class SimTestRecorder : public HistRecorderRT {
 public:
  std::mutex mutex;
  std::map<std::string, std::vector<std::string>> points;  // by "ctrl.comm.addr"
  int32_t samples = 0;
  std::vector<float> last;
  int32_t removed = 0;

  static std::string keyText(const HistDeviceKey& key) {
    char buf[200];
    return key.Text(buf, sizeof buf);
  }
  void AddDevice(const CountedPtr<HistScanRequests>&, const HistDeviceKey& key, const NameList& names) override {
    std::lock_guard<std::mutex> lk(mutex);
    auto& list = points[keyText(key)];
    list.clear();
    for (int32_t i = 0; i < names.Count(); ++i) list.emplace_back(names.Get(i));
  }
  void RemoveDevice(const HistDeviceKey& key) override {
    std::lock_guard<std::mutex> lk(mutex);
    points.erase(keyText(key));
    ++removed;
  }
  void AddData(const HistDeviceKey& key, const float* values) override {
    std::lock_guard<std::mutex> lk(mutex);
    ++samples;
    const auto& list = points[keyText(key)];
    last.assign(values, values + list.size());
  }
  void CloseDevice(const HistDeviceKey&) override {}
  void Start(int32_t, bool) override {}
  void Stop() override {}
  Blob* GetHistData(const HistDeviceKey&, const HistTimeSpan&, int32_t, const NameList&) override { return nullptr; }
  bool IsRecording() override { return true; }
};

inline BlkParm linked(const char* name) { return BlkParm::make(name, 0.0, true); }
inline BlkParm constant(double v) { return BlkParm::make("", v, false); }
inline BlkParm unsetParm() { return BlkParm::make("", -1e37, false); }

class SimFixture : public ::testing::Test {
 protected:
  static constexpr int32_t kAddress = 7;

  SimFixture() : recorder_(new SimTestRecorder) {
    saved_ = g_histRecorder;
    g_histRecorder = recorder_;
    fresh();
  }
  // A new empty device in place of the current one.
  void fresh() {
    sim_.reset();
    device_.reset(newDefaultDevice(21, "Dev", kAddress, 0));
    device_->setParent(&comm_);
    device_->setScanMode(SCAN_ON);
  }
  ~SimFixture() override {
    sim_.reset();
    g_histRecorder = saved_;
  }

  // Adds a block of a type; the caller sets its fields through the result.
  template <class T = FncBlkDef>
  T* add(int32_t type, const char* name) {
    CountedPtr<FncBlkDef> b(newBlockDef(type, name, 0));
    T* typed = static_cast<T*>(b.get());
    device_->addBlock(b);
    return typed;
  }
  AIFncBlkDef* addAI(const char* name, float scaleLow) {
    CountedPtr<FncBlkDef> b(new AIFncBlkDef(name, static_cast<int32_t>(device_->countBlocks(63))));
    b->units.low = scaleLow;
    auto* ai = static_cast<AIFncBlkDef*>(b.get());
    device_->addBlock(b);
    return ai;
  }
  // A held analog value (AV) starting at v.
  void addAV(const char* name, float v) {
    auto* av = add<AVFncBlkDef>(BT_AV, name);
    av->useInitial = true;
    av->initialValue = v;
  }
  void addFX(const char* name, const char* formula, bool nonVolatile = false) {
    auto* fx = add<FXFncBlkDef>(BT_FX, name);
    fx->setExpression(formula);
    fx->nonVolatile = nonVolatile;
  }

  DevSimRT& start() {
    sim_.reset(CreateDevSimRT(device_.get(), nullptr, 5.0));
    return *sim_;
  }
  void step(int32_t count = 1) {
    for (int32_t i = 0; i < count; ++i) {
      clock_.AdvanceMs(500);
      sim_->Step(true);
    }
  }
  int32_t ix(const char* name) { return device_->findBlock(name); }
  // The block's cord as the tree makes it (stamp checked).
  DefCord cord(const char* name) {
    DefCord c;
    device_->getBlockCord(c, device_->getBlockAt(ix(name)).get());
    return c;
  }
  DefCord cordAt(int32_t index) {
    DefCord c = cord(device_->getBlockAt(0)->getName());
    c.blockIndex = index;
    return c;
  }
  // A cord whose stamp is not checked: the block is found by name.
  DefCord byName(const char* name, int32_t index = -1) {
    DefCord c = cord(name);
    std::memset(c.deviceStamp + 8, 0xFF, 8);
    c.blockIndex = index;
    return c;
  }
  float value(const char* name) {
    float v = 0;
    uint64_t t = 0;
    RTStatus s = sim_->GetBlkValue(cord(name), v, t);
    EXPECT_TRUE(s.IsOk()) << s.text;
    return v;
  }
  // What the value table holds for the block.
  float table(const char* name) { return static_cast<DevSimRTImpl&>(*sim_).Table().At(ix(name)); }
  bool set(const char* name, float v) { return sim_->SetBlkValue(cord(name), v).IsOk(); }

  ScratchFolder scratch_;
  FakeClock clock_;
  SimTestComm comm_;
  CountedPtr<SimTestRecorder> recorder_;
  CountedPtr<HistRecorderRT> saved_;
  CountedPtr<DeviceDef> device_;
  CountedPtr<DevSimRT> sim_;
};
