// Remote-value blocks end to end in one local runtime: a read block of a
// simulated device reads a block of another simulated device, a write
// block writes a register of an emulated controller on the line.
#include <gtest/gtest.h>

#include "model/blk_value.h"
#include "testing/runtime/localrt_fixture.h"

namespace {

// Puts a read block and a write block on a simulated device and follows one value through each.
// The whole definition is built before the runtime starts; after that the tests alone decide when
// the simulated comm steps and when the line is scanned. A written value needs both in turn: a
// step hands it over, a line scan carries it to the controller, and a later step shows it as
// confirmed.
constexpr int32_t kRegister = 20;

class LocalRTRemote : public LocalRTFixture {
 protected:
  void SetUp() override {
    buildDef();
    // The default device comes with blocks of its own. Removing index 0 until none is left works
    // because the rest move down, and leaves R and W as its only blocks.
    CountedPtr<DeviceDef> d(newDefaultDevice(21, "Dev4", 4, 0));
    while (d->countBlocks(kAllBlocksMask) > 0) d->removeBlock(0);
    d->setScanMode(SCAN_ON);
    CountedPtr<FncBlkDef> r(newBlockDef(BT_RAV, "R", 0));
    auto* rav = static_cast<RAVFncBlkDef*>(r.get());
    rav->source.kind = 0;
    rav->source.setComm("Sim1");
    rav->source.deviceAddress = 3;
    rav->source.setBlock("SP3");
    rav->timeout = BlkParm::typed(60);
    d->addBlock(r);
    CountedPtr<FncBlkDef> w(newBlockDef(BT_WAV, "W", 0));
    auto* wav = static_cast<WAVFncBlkDef*>(w.get());
    wav->target.kind = 1;
    wav->target.setComm("Line1");
    wav->target.deviceAddress = 5;
    wav->target.reg = kRegister;
    // With one decimal the register holds tenths, so the input 12.5 travels as 125.
    wav->units.format = 1;  // "##.#"
    wav->input = BlkParm::typed(12.5);
    wav->scanOn = BlkParm::typed(1);
    wav->threshold = BlkParm::typed(0);
    wav->rate = BlkParm::typed(1);
    d->addBlock(w);
    CommDef* sim = def_->getCommAt(def_->findComm("Sim1"));
    sim->addDevice(d, -1);
    def_->checkAndSetStamp(~0ull, 0x01D7A1B2C3D4E5F7ull);
    start();
  }
  float valueOf(const char* comm, int32_t address, const char* block) {
    float v = 0;
    uint64_t t = 0;
    RTStatus s = static_cast<RTdata&>(*rt_).GetBlkValue(v, t, blockCord(comm, address, block));
    EXPECT_EQ(s.code, kRtSuccessInternal) << s.text;
    return v;
  }
};

TEST_F(LocalRTRemote, AReadBlockReadsABlockOfAnotherSimulatedDevice) {
  for (int i = 0; i < 3; ++i) stepSim();
  EXPECT_FLOAT_EQ(valueOf("Sim1", 4, "R"), 3.0f);
  ASSERT_TRUE(static_cast<RTdata&>(*rt_).SetBlkValue(8.0f, blockCord("Sim1", 3, "SP3")).code == kRtSuccessInternal);
  for (int i = 0; i < 2; ++i) stepSim();
  EXPECT_FLOAT_EQ(valueOf("Sim1", 4, "R"), 8.0f);
}

TEST_F(LocalRTRemote, AWriteBlockWritesARegisterOfAControllerOnTheLine) {
  scanLine();
  stepSim();  // hands 125 to the line's write manager
  // Compared bit for bit, so that a value merely close to the marker does not pass.
  EXPECT_EQ(floatBits(valueOf("Sim1", 4, "W")), 0xFCF0BDC2u) << "not shown before the write is confirmed";
  scanLine();
  {
    std::lock_guard<std::mutex> hold(emuMutex_);
    // The block counts registers from 1 and the emulator from 0, so register 20 is index 19 here.
    EXPECT_EQ(devices_.Find(5)->Register(kRegister - 1), 125);
  }
  stepSim();
  EXPECT_FLOAT_EQ(valueOf("Sim1", 4, "W"), 12.5f);
}

}  // namespace
