// One controller run inside the program, as the local runtime tests use it:
// the comm "Line1" of emulated controllers at addresses 5 and 6 (the P1
// emulator answering through a scripted transport), the simulated comm
// "Sim1" with device 3, and the internal comm with the controller's own
// device "IO" at 247. The comms are stepped by the test unless it asks for
// their threads.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "model/blk_value.h"
#include "model/commdef.h"
#include "model/commportdef.h"
#include "model/controllerdef.h"
#include "model/devicedef.h"
#include "qvtoolslib/blob.h"
#include "runtime/commrtdev.h"
#include "runtime/commrtsim.h"
#include "runtime/ctrlrtlocal.h"
#include "runtime/qvnet.h"
#include "testing/fakes/fakeclock.h"
#include "testing/fakes/runtime/fakeqvnet.h"
#include "testing/p1/emudevice.h"
#include "testing/runtime/devrt_fixture.h"
#include "testing/runtime/simcomm_fixture.h"
#include "testing/tempfolder.h"

// What the runtime asked of the history recorder.
class CallRecorder : public HistRecorderRT {
 public:
  // interval and passive are what Start was given; a Stop leaves them at 0 and false.
  struct Call {
    std::string what;
    int32_t interval = 0;
    bool passive = false;
  };
  std::vector<Call> Calls() {
    std::lock_guard<std::mutex> hold(mutex_);
    return calls_;
  }
  // Empty until history has been asked for; after that the key of the latest request.
  std::string LastKey() {
    std::lock_guard<std::mutex> hold(mutex_);
    return lastKey_;
  }
  void AddDevice(const CountedPtr<HistScanRequests>&, const HistDeviceKey&, const NameList&) override {}
  void RemoveDevice(const HistDeviceKey&) override {}
  void AddData(const HistDeviceKey&, const float*) override {}
  void CloseDevice(const HistDeviceKey&) override {}
  void Start(int32_t interval, bool passive) override { add({"Start", interval, passive}); }
  void Stop() override { add({"Stop", 0, false}); }
  // Notes which device was asked for and answers null, so a test sees the key the runtime built
  // without needing recorded data.
  Blob* GetHistData(const HistDeviceKey& key, const HistTimeSpan&, int32_t, const NameList&) override {
    char t[160];
    std::lock_guard<std::mutex> hold(mutex_);
    lastKey_ = key.Text(t, sizeof t);
    return nullptr;
  }
  bool IsRecording() override { return false; }

 private:
  void add(Call c) {
    std::lock_guard<std::mutex> hold(mutex_);
    calls_.push_back(std::move(c));
  }
  std::mutex mutex_;
  std::vector<Call> calls_;
  std::string lastKey_;
};

// A device of analog blocks A1..A3 and the digital block D1 at an address.
inline CountedPtr<DeviceDef> p1Device(int32_t address) {
  // The blocks get no start values here: what a scan reads from them is set by emulate.
  CountedPtr<DeviceDef> d(newDefaultDevice(14, ("Unit" + std::to_string(address)).c_str(), address, 0));
  while (d->countBlocks(kAllBlocksMask) > 0) d->removeBlock(0);
  d->setScanMode(SCAN_ON);
  for (const char* name : {"A1", "A2", "A3"}) d->insertBlock(CountedPtr<FncBlkDef>(newBlockDef(BT_AV, name, 0)));
  d->insertBlock(CountedPtr<FncBlkDef>(newBlockDef(BT_DV, "D1", 0)));
  return d;
}

// start gives the runtime the makers from setup, and these note each comm they make in lineComm_,
// simComm_ or intComm_. scanLine and stepSim then drive the noted comms by hand on the fake clock,
// so they need a started runtime.
class LocalRTFixture : public ::testing::Test {
 protected:
  LocalRTFixture() : recorder_(new CallRecorder) {
    // The recorder and the request pause are shared by the whole process, so the old recorder is
    // kept for the destructor to put back. A pause of 0 spares the tests real waiting between
    // requests.
    savedRecorder_ = g_histRecorder;
    g_histRecorder = recorder_;
    qvNet::SetRequestPauseMs(0);
  }
  ~LocalRTFixture() override {
    // The runtime goes first, while the recorder, the emulated controllers and the mutex its comms
    // use still exist.
    rt_.reset();
    g_histRecorder = savedRecorder_;
    qvNet::SetRequestPauseMs(20);
  }

  // The controller: the internal comm first, then Line1 and Sim1.
  void buildDef() {
    // The new controller already brings the internal comm with device 247, which is why device()
    // can find it before a comm is added.
    def_.reset(newControllerDef(CT_LOCAL, 0, "Ctrl"));
    // The controller's own device holds one value, "Own" = 42.
    DeviceDef* io = device("InternalComm", 247);
    while (io->countBlocks(kAllBlocksMask) > 0) io->removeBlock(0);
    CountedPtr<FncBlkDef> own(newBlockDef(BT_AV, "Own", 0));
    static_cast<AVFncBlkDef*>(own.get())->useInitial = true;
    static_cast<AVFncBlkDef*>(own.get())->initialValue = 42.0f;
    io->addBlock(own);
    CountedPtr<CommDef> line(newCommDef(PK_SERIAL, 0, "Line1"));
    for (int32_t a : {5, 6}) line->addDevice(p1Device(a), -1);
    def_->addComm(line, -1);
    CountedPtr<CommDef> sim(newCommDef(PK_SIMULATED, 0, "Sim1"));
    sim->addDevice(simDevice(3), -1);
    def_->addComm(sim, -1);
    emulate(line.get());
    // Cords carry the controller stamp, so it is set after the last change to the definition and
    // before a cord is made.
    def_->checkAndSetStamp(~0ull, 0x01D7A1B2C3D4E5F6ull);
  }

  // The emulated controllers run the programs of the line's devices.
  void emulate(CommDef* line) {
    // Each emulated controller gets its device's address, its blocks in the same order and its
    // program stamp, so it identifies itself as running the program the definition holds.
    for (int32_t i = 0; i < line->deviceCount(); ++i) {
      DeviceDef* d = line->getDeviceAt(i);
      EmuDevice& e = devices_.Add(static_cast<uint8_t>(d->getAddress()), 14);
      std::vector<EmuBlock> blocks;
      for (int32_t k = 0; k < d->countBlocks(kAllBlocksMask); ++k) blocks.push_back({d->getBlockAt(k)->isDigital(), false});
      e.SetBlocks(blocks);
      e.SetStamp(programStamp(d));
      // The value tells where it came from: address times 10 plus the block's position. An analog
      // block at position 1 reads 51 on device 5 and 61 on device 6. Digital blocks get no value.
      for (int32_t k = 0; k < d->countBlocks(kAllBlocksMask); ++k)
        if (!d->getBlockAt(k)->isDigital()) e.SetValue(k, static_cast<float>(d->getAddress() * 10 + k));
    }
  }

  // The makers capture this and read threads_ when they run, so the fixture must outlive the
  // runtime, and threads_ has to be set before start.
  LocalRTSetup setup() {
    LocalRTSetup s;
    s.recorder = recorder_;
    s.makeComm = [this](CommDef* def, RTdata* data, double interval) -> CommRT* {
      // One entry for each comm made here, name and port kind, such as "Line1:" and the number of
      // PK_SERIAL. The internal comm has its own maker and isn't listed.
      made_.push_back(std::string(def->getName()) + ":" + std::to_string(def->getPortDef()->getPortKind()));
      if (def->getPortDef()->getPortKind() == PK_SIMULATED) {
        SimCommSetup sim;
        sim.startThread = threads_;
        sim.stopWaitMs = 3000;
        CommRTDevice* c = newCommRTSimWith(def, data, interval, sim);
        simComm_ = c;
        return c;
      }
      auto* net = new FakeQvNet;
      net->KeepRequests(false);
      // Takes the place of the serial line: a request goes straight to the emulated controllers,
      // under the mutex because a test may change them while a comm thread runs. If Serve writes
      // nothing, the reply stays empty.
      net->SetResponder([this](uint8_t address, const std::vector<uint8_t>& pdu) {
        std::vector<uint8_t> reply;
        std::lock_guard<std::mutex> hold(emuMutex_);
        devices_.Serve(address, pdu.data(), static_cast<int>(pdu.size()), reply);
        return reply;
      });
      CommRTDevSetup dev;
      dev.net = net;
      dev.startThread = threads_;
      dev.recorder = recorder_;
      CommRTDevice* c = newCommRTDevWith(def, data, interval, dev);
      // Applies to a comm the test steps itself; one with its own thread keeps its usual stop
      // wait.
      if (!threads_) commRTDevCycle(c)->SetStopWaitMs(3000);
      lineComm_ = c;
      return c;
    };
    s.makeInternal = [this](DeviceDefParent* owner, DeviceDef* device, RTdata* data, double interval) -> CommRT* {
      SimCommSetup sim;
      sim.startThread = threads_;
      CommRT* c = newCommRTNCIntWith(owner, device, data, interval, sim);
      intComm_ = c;
      return c;
    };
    return s;
  }

  ControllerRTLocal& start() {
    if (!def_.isSet()) buildDef();
    // A second start makes the new runtime before reset destroys the old one, so both exist for a
    // moment and the noted comms are then the new ones. def_ is kept, so changes a test made to it
    // remain.
    rt_.reset(CreateControllerRTLocalWith(def_.get(), setup()));
    return *rt_;
  }

  // Scans Line1 until device 5 has values (its first cycle identifies).
  void scanLine() {
    // Does by hand what the comm's thread would do: begin a cycle, start its work, then step until
    // nothing is left. The clock moves a second before each cycle; several are needed because the
    // first one goes to identification.
    for (int cycle = 0; cycle < 4; ++cycle) {
      clock_.AdvanceMs(1000);
      CommRTDevCycle* c = lineCycle();
      ASSERT_NE(c, nullptr);
      c->BeginCycle();
      c->StartWork();
      while (c->CycleStep()) {
      }
    }
  }
  CommRTDevCycle* lineCycle() { return commRTDevCycle(lineComm_); }
  void stepSim() {
    // The clock moves first, so the steps see 500 ms gone by.
    clock_.AdvanceMs(500);
    simCommSteps(simComm_)->StepAll();
    simCommSteps(intComm_)->StepAll();
  }

  // Both comm and address must exist in def_, since the indexes found are used as they come. The
  // device still belongs to the definition.
  DeviceDef* device(const char* comm, int32_t address) {
    CommDef* c = def_->getCommAt(def_->findComm(comm));
    return c->getDeviceAt(c->indexOfAddress(address));
  }
  DefCord blockCord(const char* comm, int32_t address, const char* block) {
    return blockCordOf(device(comm, address), block);
  }
  DefCord deviceCord(const char* comm, int32_t address) {
    DefCord c;
    device(comm, address)->getCord(c);
    return c;
  }
  uint64_t stampFirst() {
    uint8_t s[16];
    def_->getStamp(s);
    return stampHalf(s, 0);
  }

  ScratchFolder scratch_;
  FakeClock clock_;
  CountedPtr<CallRecorder> recorder_;
  CountedPtr<HistRecorderRT> savedRecorder_;
  CountedPtr<ControllerDef> def_;
  EmuDeviceSet devices_;
  std::mutex emuMutex_;
  bool threads_ = false;
  std::vector<std::string> made_;
  // Plain pointers that own nothing: they are good only as long as the runtime the comms were made
  // for.
  CommRTDevice* lineComm_ = nullptr;  // the last comm made of each kind
  CommRTDevice* simComm_ = nullptr;
  CommRT* intComm_ = nullptr;
  // Declared last and so destroyed first among the members, in line with the reset in the
  // destructor.
  std::unique_ptr<ControllerRTLocal> rt_;
};
