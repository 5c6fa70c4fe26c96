// The device runtime over the serial transport on the emulated controller
// line: a 40-block controller is identified, then scanned into the values
// the controller holds; a value write is acknowledged and seen at once; a
// silent controller fails three times and then rests for 60 s. Only the
// runtime's clock is a fake one; the line runs in real time.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rtuline_fixture.h"
#include "testing/runtime/devrt_fixture.h"
#include "runtime/tests/qvcmd_codes.h"

namespace {

constexpr int kEmuBlocks = 40;
constexpr uint8_t kAddress = 5;  // makeDevice's

// Every fifth block digital (8 of 40); block 1 has a manual override, so
// each scan also reads the override bits.
bool isDigital(int i) { return i % 5 == 0; }

float valueOf(int i) {
  if (isDigital(i)) return i % 10 == 0 ? 1.0f : 0.0f;
  return 0.5f * static_cast<float>(i) - 7.0f;
}

class DevRTOverLine : public RtuLineTest {
 protected:
  void SetUp() override {
    RtuLineTest::SetUp();
    for (int i = 0; i < kEmuBlocks; ++i) names_.push_back("B" + std::to_string(i));
    std::vector<TestBlock> blocks;
    for (int i = 0; i < kEmuBlocks; ++i) {
      blocks.push_back({isDigital(i) ? BT_DV : BT_AV, names_[static_cast<size_t>(i)].c_str(), i + 1, 0, i == 1});
    }
    def_ = makeDevice(blocks, SCAN_ON, false, &comm_);
    // The controller runs the program: its blocks in the definition's
    // order, which need not be the order they were added in.
    std::vector<EmuBlock> emu;
    for (int32_t k = 0; k < def_->countBlocks(kAllBlocksMask); ++k) {
      CountedPtr<FncBlkDef> b = def_->getBlockAt(k);
      emu.push_back({b->isDigital(), b->manualOverride});
    }
    ASSERT_EQ(emu.size(), static_cast<size_t>(kEmuBlocks));
    device_ = &line_.Devices().Add(kAddress, 14);
    device_->SetBlocks(emu);
    device_->SetStamp(programStamp(def_.get()));
    for (int i = 0; i < kEmuBlocks; ++i) device_->SetValue(At(i), valueOf(i));
    recorder_.reset(new RecordingRecorder);
    rt_.reset(newDevRT(def_.get(), &parent_, 5.0, recorder_));
    ASSERT_TRUE(rt_.isSet());
  }
  void TearDown() override { rt_.reset(); }

  // The position of block Bn in the program.
  int At(int block) { return def_->findBlock(names_[static_cast<size_t>(block)].c_str()); }
  RTStatus Read(int block, float& v) {
    uint64_t t = 0;
    return rt_->GetBlkValue(blockCordOf(def_.get(), names_[static_cast<size_t>(block)].c_str()), v, t);
  }
  // The command byte of every request frame since the last call.
  Bytes Sent() {
    Bytes commands;
    for (const Bytes& frame : line_.Requests()) commands.push_back(frame.size() > 2 ? frame[2] : 0);
    line_.ClearRequests();
    return commands;
  }
  void ExpectValues(const std::string& when) {
    for (int i = 0; i < kEmuBlocks; ++i) {
      float v = -1000.0f;
      RTStatus st = Read(i, v);
      ASSERT_TRUE(st.IsOk()) << when << " block " << i << ": " << st.text;
      EXPECT_EQ(v, device_->Value(At(i))) << when << " block " << i;
    }
  }

  FakeClock clock_;
  FakeCommParent comm_;
  RecordingDevRTParent parent_;
  CountedPtr<RecordingRecorder> recorder_;
  CountedPtr<DeviceDef> def_;
  CountedPtr<DevRT> rt_;
  EmuDevice* device_ = nullptr;
  std::vector<std::string> names_;
};

}  // namespace

TEST_F(DevRTOverLine, IdentifiesThenScansTheFortyBlocks) {
  auto net = Open();
  rt_->Scan(net.get());
  EXPECT_EQ(Sent(), (Bytes{kIdentCmd, kScanCmd, kOverrideCmd}));
  ExpectValues("first scan");
  float v = 0;
  ASSERT_TRUE(Read(2, v).IsOk());
  EXPECT_EQ(v, -6.0f);  // the controller's value, not just the same as it
  ASSERT_TRUE(Read(10, v).IsOk());
  EXPECT_EQ(v, 1.0f);

  // Identified once: the next cycle only scans, and sees the new values.
  device_->SetValue(At(2), 99.5f);
  device_->SetValue(At(20), 0.0f);
  rt_->Scan(net.get());
  EXPECT_EQ(Sent(), (Bytes{kScanCmd, kOverrideCmd}));
  ExpectValues("second scan");
  ASSERT_TRUE(Read(2, v).IsOk());
  EXPECT_EQ(v, 99.5f);
  EXPECT_EQ(device_->Log().devScans, 2);
}

TEST_F(DevRTOverLine, AnAcknowledgedWriteIsSeenInTheTableAtOnce) {
  auto net = Open();
  rt_->Scan(net.get());
  Sent();
  ASSERT_TRUE(rt_->SetBlkValue(net.get(), blockCordOf(def_.get(), "B7"), 12.25f).IsOk());
  // 0x46 0x05, the block's position in the program, the float low byte
  // first.
  const uint8_t item = static_cast<uint8_t>(At(7));
  EXPECT_EQ(line_.Requests(), (std::vector<Bytes>{emuRtuFrame(kAddress, {0x46, 0x05, item, 0x00, 0x00, 0x44, 0x41})}));
  EXPECT_EQ(device_->Value(At(7)), 12.25f);
  float v = 0;
  ASSERT_TRUE(Read(7, v).IsOk());
  EXPECT_EQ(v, 12.25f);

  ASSERT_TRUE(rt_->SetBlkValue(net.get(), blockCordOf(def_.get(), "B10"), 0.0f).IsOk());
  EXPECT_EQ(device_->Value(At(10)), 0.0f);
  ASSERT_TRUE(Read(10, v).IsOk());
  EXPECT_EQ(v, 0.0f);

  // The next scan agrees with what was written.
  rt_->Scan(net.get());
  ExpectValues("scan after the writes");
}

TEST_F(DevRTOverLine, ASilentControllerFailsThreeTimesThenRests) {
  // The transport's own time-out: the live controller answers well within
  // it even when a loaded machine stalls the line's threads.
  auto net = Open(115200, 500);
  rt_->Scan(net.get());
  Sent();
  device_->SetSilent(true);
  for (int i = 0; i < 3; ++i) {  // failures at 0, 1 and 2 s
    rt_->Scan(net.get());
    clock_.AdvanceMs(1000);
  }
  EXPECT_EQ(Sent(), (Bytes{kScanCmd, kScanCmd, kScanCmd}));
  float v = 0;
  RTStatus st = Read(3, v);
  EXPECT_STREQ(st.text, "Device encountered many errors, scanning is suspended for 60 seconds");
  bool ready = true;
  rt_->IsDataReady(ready);
  EXPECT_FALSE(ready);
  // Silence is no broken reply: the rest of the line goes on.
  for (const std::string& call : parent_.Take()) EXPECT_NE(call, "SuspendAllScans");

  // Resting: nothing goes out until 60 s after the third failure; then the
  // controller is identified again.
  device_->SetSilent(false);
  clock_.AdvanceMs(57000);  // 58 s after it
  rt_->Scan(net.get());
  EXPECT_EQ(Sent(), Bytes{});
  clock_.AdvanceMs(3000);  // 61 s
  rt_->Scan(net.get());
  EXPECT_EQ(Sent(), (Bytes{kIdentCmd, kScanCmd, kOverrideCmd}));
  ExpectValues("after the rest");
}
