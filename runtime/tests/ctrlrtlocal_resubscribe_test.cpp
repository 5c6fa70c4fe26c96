// A comm made anew by a reconfiguration takes the Modbus point
// subscriptions of the remote-value blocks of other devices, so that they
// go on reading and writing that comm's points.
#include <gtest/gtest.h>

#include "model/blk_value.h"
#include "runtime/tests/sim_helpers.h"
#include "testing/runtime/localrt_fixture.h"

namespace {

// A line whose devices are those of Line1, of the port kind given.
CountedPtr<CommDef> lineOfKind(int32_t portKind) {
  CountedPtr<CommDef> line(newCommDef(portKind, 0, "Line1"));
  for (int32_t a : {5, 6}) line->addDevice(p1Device(a), -1);
  return line;
}

}  // namespace

class Resubscribe : public LocalRTFixture {
 protected:
  // Device 3 of Sim1 reads register 10 of device 5 (R) and writes its input
  // IN to register 20 of device 6 (W), both on Line1.
  void addRemoteBlocks() {
    DeviceDef* d = device("Sim1", 3);
    CountedPtr<FncBlkDef> in(newBlockDef(BT_AV, "IN", 0));
    static_cast<AVFncBlkDef*>(in.get())->useInitial = true;
    static_cast<AVFncBlkDef*>(in.get())->initialValue = 7.0f;
    d->addBlock(in);
    CountedPtr<FncBlkDef> r(newBlockDef(BT_RAV, "R", 0));
    auto* rav = static_cast<RAVFncBlkDef*>(r.get());
    rav->source.kind = 1;
    rav->source.setComm("Line1");
    rav->source.deviceAddress = 5;
    rav->source.function = 3;
    rav->source.reg = 10;
    d->addBlock(r);
    CountedPtr<FncBlkDef> w(newBlockDef(BT_WAV, "W", 0));
    auto* wav = static_cast<WAVFncBlkDef*>(w.get());
    wav->target.kind = 1;
    wav->target.setComm("Line1");
    wav->target.deviceAddress = 6;
    wav->target.reg = 20;
    wav->input = linked("IN");
    wav->scanOn = constant(1);
    wav->threshold = constant(0.5);
    wav->rate = constant(1);
    d->addBlock(w);
  }
  // Rebuilds Line1 alone from a definition of the port kind given.
  void rebuildLine(int32_t portKind) {
    const int32_t i = def_->findComm("Line1");
    def_->replaceComm(lineOfKind(portKind), i);
    DefCord cord;
    def_->getCommAt(i)->getCord(cord);
    ASSERT_TRUE(rt_->CommSyncDef(cord, def_->getCommAt(i), nullptr).IsOk());
  }
  void run(int rounds = 4) {
    for (int k = 0; k < rounds; ++k) {
      stepSim();
      scanLine();
    }
  }
  float valueOf(const char* block) {
    float v = 0;
    EXPECT_TRUE(rt_->DevGetV(blockCord("Sim1", 3, block), v).IsOk());
    return v;
  }
  void setInput(float v) { EXPECT_TRUE(rt_->DevSetV(blockCord("Sim1", 3, "IN"), v).IsOk()); }
  uint16_t reg(int32_t address, int index) {
    std::lock_guard<std::mutex> hold(emuMutex_);
    return devices_.Find(static_cast<uint8_t>(address))->Register(index);
  }
  void setReg(int32_t address, int index, uint16_t v) {
    std::lock_guard<std::mutex> hold(emuMutex_);
    devices_.Find(static_cast<uint8_t>(address))->SetRegister(index, v);
  }
};

TEST_F(Resubscribe, RemoteBlocksOfAnotherDeviceReadAndWriteAfterTheirCommIsRebuilt) {
  buildDef();
  addRemoteBlocks();
  setReg(5, 9, 123);
  start();
  run();
  ASSERT_FLOAT_EQ(valueOf("R"), 123.0f);
  ASSERT_EQ(reg(6, 19), 7);

  // Taken out of service as a simulated line, then back on its port: two
  // new comm runtimes, neither of them known to the blocks. (The fixture
  // keeps the last simulated comm made; Sim1 is the one to step.)
  CommRTDevice* sim1 = simComm_;
  rebuildLine(PK_SIMULATED);
  rebuildLine(PK_SERIAL);
  simComm_ = sim1;
  setReg(5, 9, 321);
  setInput(9.0f);
  run();
  EXPECT_FLOAT_EQ(valueOf("R"), 321.0f) << "the read block follows the point again";
  EXPECT_EQ(reg(6, 19), 9) << "the write block's new value reached the device";
}
