// The simulated device: its value table, value access by cord and register,
// manual override, the non-volatile file and the history reports.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "qvtoolslib/bytes.h"
#include "runtime/sim/simscanbuffer.h"
#include "sim_helpers.h"
#include "testing/fakes/logcapture.h"

namespace {

class DevSim : public SimFixture {
 protected:
  // The name comes from the running simulator, so this may be called only after start(). A test
  // that has to place a file before that builds the name with simNVFileName instead.
  std::string nvPath() {
    return scratch_.dataFolder() + static_cast<DevSimRTImpl&>(*sim_).NVName() + ".bin";
  }
  // Binary mode keeps the bytes as stored. A file that cannot be opened reads as an empty string,
  // so a missing file shows up as a failed comparison.
  std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
};

TEST_F(DevSim, BeforeTheFirstStepTheTableIsMissingWhileHeldBlocksShowTheirStart) {
  addAI("T1", 21.5f);
  addAV("SP", 20.0f);
  auto* dv = add<DVFncBlkDef>(BT_DV, "RUN");
  dv->useInitial = true;
  dv->initialState = true;
  // Format 1 gives one decimal: 20.0 reads as register value 200 after the step.
  device_->getBlockAt(ix("SP"))->reg = 40;
  device_->getBlockAt(ix("SP"))->units.format = 1;
  start();
  for (const char* n : {"T1", "SP", "RUN"}) {
    // The missing marker is the float -1e37. It is compared by its bits, so a value merely near it
    // does not pass.
    EXPECT_EQ(floatBits(table(n)), 0xFCF0BDC2u) << n;
  }
  // The same three blocks already answer with their start values here, so value() and table() can
  // differ until the first step fills the table.
  EXPECT_FLOAT_EQ(value("T1"), 21.5f);
  EXPECT_FLOAT_EQ(value("SP"), 20.0f);
  EXPECT_FLOAT_EQ(value("RUN"), 1.0f);
  int16_t reg = 0;
  ASSERT_TRUE(sim_->ReadRegValue(40, reg).IsOk());
  EXPECT_EQ(reg, -32768);  // the table's missing value, clamped
  step();
  ASSERT_TRUE(sim_->ReadRegValue(40, reg).IsOk());
  EXPECT_EQ(reg, 200);
  EXPECT_FLOAT_EQ(table("T1"), 21.5f);
}

TEST_F(DevSim, ADeviceWithoutBlocksStepsAndRegistersAnEmptyPointList) {
  start();
  step(3);
  // The count comes first because operator[] below would itself insert an empty list and so hide a
  // registration that was not made.
  ASSERT_EQ(recorder_->points.count("Ctrl.comm1.7"), 1u);
  EXPECT_TRUE(recorder_->points["Ctrl.comm1.7"].empty());
  EXPECT_EQ(recorder_->samples, 3);
  std::vector<DefCord> points;
  sim_->CollectPoints(points);
  EXPECT_TRUE(points.empty());
}

TEST_F(DevSim, RegistersItsBlocksAndLeavesTheRecorderWhenReleased) {
  addAV("SP", 3.0f);
  addFX("F1", "SP*2");
  start();
  // Points are registered in block order, and the recorded samples follow the same order: 3.0 for
  // SP, then 3.0 * 2 = 6.0 for F1.
  EXPECT_EQ(recorder_->points["Ctrl.comm1.7"], (std::vector<std::string>{"SP", "F1"}));
  step();
  EXPECT_EQ(recorder_->last, (std::vector<float>{3.0f, 6.0f}));
  std::vector<DefCord> points;
  sim_->CollectPoints(points);
  ASSERT_EQ(points.size(), 2u);
  EXPECT_STREQ(points[1].blockName, "F1");
  EXPECT_STREQ(points[1].commName, "comm1");
  EXPECT_EQ(points[1].level, 4);
  EXPECT_EQ(points[1].blockIndex, 1);
  // Dropping the fixture's reference must destroy the simulator, which is what withdraws its
  // points from the recorder.
  sim_.reset();
  EXPECT_EQ(recorder_->removed, 1);
  EXPECT_EQ(recorder_->points.count("Ctrl.comm1.7"), 0u);
}

TEST_F(DevSim, ADeviceNoLongerSimulatedDoesNotStep) {
  addAV("SP", 20.0f);
  // Set before start(), so that the simulator comes up not simulated. Its steps then record no
  // sample and leave the missing marker in the table.
  device_->setScanMode(SCAN_OFF);
  start();
  EXPECT_FALSE(sim_->IsSimulated());
  step(2);
  EXPECT_EQ(recorder_->samples, 0);
  EXPECT_EQ(floatBits(table("SP")), 0xFCF0BDC2u);
  // Switching simulation on takes effect at the next step, with no restart in between.
  sim_->SetSimulated(true);
  step();
  EXPECT_EQ(recorder_->samples, 1);
  EXPECT_FLOAT_EQ(table("SP"), 20.0f);
}

TEST_F(DevSim, AnUncheckedCordReadsAndWritesByName) {
  addAV("SP", 20.0f);
  addAV("OTHER", 1.0f);
  start();
  float v = 0;
  uint64_t t = 0;
  ASSERT_TRUE(sim_->GetBlkValue(byName("SP", 1), v, t).IsOk());  // the name wins over the index
  EXPECT_FLOAT_EQ(v, 20.0f);
  ASSERT_TRUE(sim_->SetBlkValue(byName("SP"), 33.0f).IsOk());
  EXPECT_FLOAT_EQ(value("SP"), 33.0f);
  // An unknown name is answered as out of sync, not as not found, for reads and writes alike.
  RTStatus s = sim_->GetBlkValue(byName("NOPE"), v, t);
  EXPECT_EQ(s.code, kRtProgramNotSynced);
  EXPECT_STREQ(s.text, "Device out of sync");
  EXPECT_EQ(sim_->SetBlkValue(byName("NOPE"), 1.0f).code, kRtProgramNotSynced);
}

TEST_F(DevSim, AStaleCordIsOutOfSync) {
  addAV("SP", 20.0f);
  start();
  DefCord c = cord("SP");
  // One changed bit in the stamp is enough to refuse the cord, although its name and index still
  // fit the device. Reading, writing and both override calls must refuse it.
  c.deviceStamp[9] ^= 1;
  float v = 0;
  uint64_t t = 0;
  EXPECT_EQ(sim_->GetBlkValue(c, v, t).code, kRtProgramNotSynced);
  EXPECT_EQ(sim_->SetBlkValue(c, 1.0f).code, kRtProgramNotSynced);
  EXPECT_EQ(sim_->WriteManOverride(c, 1).code, kRtProgramNotSynced);
  int32_t n = 0;
  std::vector<uint8_t> states;
  EXPECT_EQ(sim_->GetAutoManStates(c, n, states).code, kRtProgramNotSynced);
}

TEST_F(DevSim, BlockAccessChecksItsIndex) {
  addAV("SP", 20.0f);
  add(BT_RAV, "LOOP");  // no data interface here: an empty slot
  start();
  float v = 0;
  uint64_t t = 0;
  struct Case {
    int32_t index;
    std::string text;
  };
  // With two blocks, 2 is the first index past the end. The last case is different: index 1 is in
  // range, but its slot is empty, and the answer is the same.
  for (const Case& c : {Case{2, "Block ix(2) not found"}, Case{999, "Block ix(999) not found"},
                        Case{-5, "Block ix(-5) not found"}, Case{ix("LOOP"), "Block ix(1) not found"}}) {
    RTStatus s = sim_->GetBlkValue(cordAt(c.index), v, t);
    EXPECT_EQ(s.code, kRtNotFound) << c.index;
    EXPECT_NE(std::string(s.text).find(c.text), std::string::npos) << s.text;
    // rfind with position 0 matches only at the start, so this asks that the message begin with
    // the cord's description.
    EXPECT_EQ(std::string(s.text).rfind("Cord(", 0), 0u) << s.text;
  }
  for (int32_t index : {2, 256, 100000}) {
    RTStatus s = sim_->SetBlkValue(cordAt(index), 1.0f);
    EXPECT_EQ(s.code, kRtNotFound) << index;
  }
  // The override answers a bad index as out of sync, where reading and writing a value answer not
  // found.
  for (int32_t index : {-1, 2, 300}) EXPECT_EQ(sim_->WriteManOverride(cordAt(index), 1).code, kRtProgramNotSynced);
  // A write to an empty slot is taken and changes nothing.
  EXPECT_TRUE(sim_->SetBlkValue(cord("LOOP"), 5.0f).IsOk());
  EXPECT_EQ(floatBits(table("LOOP")), 0xFCF0BDC2u);
}

// Manual mode makes an empty slot usable: it first shows the missing marker, then takes a written
// 5.0 and keeps it over a step. Back in automatic it cannot be read again.
TEST_F(DevSim, ManualOverrideOfAnEmptySlotHoldsTheTableValue) {
  add(BT_RAV, "LOOP");
  start();
  step();
  ASSERT_TRUE(sim_->WriteManOverride(cord("LOOP"), 1).IsOk());
  EXPECT_EQ(floatBits(value("LOOP")), 0xFCF0BDC2u);
  ASSERT_TRUE(set("LOOP", 5.0f));
  step();
  EXPECT_FLOAT_EQ(table("LOOP"), 5.0f);
  ASSERT_TRUE(sim_->WriteManOverride(cord("LOOP"), 0).IsOk());
  float v = 0;
  uint64_t t = 0;
  EXPECT_EQ(sim_->GetBlkValue(cord("LOOP"), v, t).code, kRtNotFound);  // empty again
}

TEST(SimRtScanBuffer, RefusesIndexesOutsideItsBlocks) {
  SimRtScanBuffer table(2, 5.0);
  table.SetOverride(0, 1);
  table.StoreValue(1, 4.0f);
  EXPECT_FLOAT_EQ(table.ValueOf(1), 4.0f);
  // The table has two blocks, so 2 is the first index past the end. Reads out there give the
  // missing marker, and the writes must not spill into the override flags, which are checked after
  // the loop.
  for (int32_t index : {-1, 2, 3, 4}) {
    EXPECT_EQ(floatBits(table.ValueOf(index)), 0xFCF0BDC2u) << index;
    table.StoreValue(index, 9.0f);
  }
  std::vector<uint8_t> states;
  table.GetOverrideStates(states);
  EXPECT_EQ(states, (std::vector<uint8_t>{1, 0}));  // a write at n left the flag alone
  // The table holds at most 256 blocks; a larger request is cut to that, not refused.
  SimRtScanBuffer big(300, 5.0);
  EXPECT_EQ(big.BlockCount(), 256);
}

TEST_F(DevSim, TstInManualHoldsWrittenValuesAndRestartsAfreshWhenBackToAutomatic) {
  addAV("IN", 20.0f);
  auto* tst = add<TSTFncBlkDef>(BT_TST, "TST");
  tst->input = linked("IN");
  tst->setPoint = constant(20.0);
  tst->deadbandOn = constant(1.0);
  tst->deadbandOff = constant(1.0);
  tst->hysteresis = constant(10.0);
  tst->action = constant(1.0);
  start();
  step(2);
  // 22.0 lies 2.0 above the set point, beyond the deadband of 1.0, so the delay of 10 s begins to
  // run. Steps are half a second.
  ASSERT_TRUE(set("IN", 22.0f));
  step(10);  // 5 s beyond the deadband
  EXPECT_FLOAT_EQ(table("TST"), 0.0f);

  ASSERT_TRUE(sim_->WriteManOverride(cord("TST"), 1).IsOk());
  int32_t n = 0;
  std::vector<uint8_t> states;
  ASSERT_TRUE(sim_->GetAutoManStates(cord("TST"), n, states).IsOk());
  EXPECT_EQ(n, 2);
  // The states are in block order: IN is automatic, TST is manual.
  EXPECT_EQ(states, (std::vector<uint8_t>{0, 1}));
  ASSERT_TRUE(set("TST", 1.0f));
  // Thirty steps are 15 s beyond the deadband, longer than the delay, and the value written by
  // hand still stands.
  step(30);
  EXPECT_FLOAT_EQ(table("TST"), 1.0f);
  EXPECT_FLOAT_EQ(value("TST"), 1.0f);
  // The output is put back to 0 while still in manual, so that a 1 seen later can come only from
  // the block's own evaluation.
  ASSERT_TRUE(set("TST", 0.0f));
  step();

  ASSERT_TRUE(sim_->WriteManOverride(cord("TST"), 0).IsOk());
  step(20);  // the 5 s gathered before are gone: 10 s is not yet beyond
  EXPECT_FLOAT_EQ(table("TST"), 0.0f);
  // The 21st step brings the time to 10.5 s. The delay must be exceeded, not just reached: at 20
  // steps, exactly 10 s, the output was still 0.
  step();
  EXPECT_FLOAT_EQ(table("TST"), 1.0f);
}

TEST_F(DevSim, RegisterValuesUseTheFormatScale) {
  addAV("A", 12.34f);
  addAV("B", 400.0f);
  device_->getBlockAt(ix("A"))->reg = 40;
  // Format 2 gives two decimals, so 12.34 reads as 1234, and writing -250 below sets -2.5.
  device_->getBlockAt(ix("A"))->units.format = 2;
  device_->getBlockAt(ix("B"))->reg = 41;
  device_->getBlockAt(ix("B"))->units.format = 6;
  start();
  step();
  int16_t v = 0;
  ASSERT_TRUE(sim_->ReadRegValue(40, v).IsOk());
  EXPECT_EQ(v, 1234);
  ASSERT_TRUE(sim_->ReadRegValue(41, v).IsOk());
  // 400.0 scaled by its format does not fit 16 bits and is clamped to the largest value instead of
  // wrapping round.
  EXPECT_EQ(v, 32767);
  ASSERT_TRUE(sim_->WriteRegValue(40, -250).IsOk());
  EXPECT_FLOAT_EQ(value("A"), -2.5f);
  // A register write reaches the table at once, without a step.
  EXPECT_FLOAT_EQ(table("A"), -2.5f);
  RTStatus s = sim_->ReadRegValue(99, v);
  EXPECT_EQ(s.code, kRtNotFound);
  EXPECT_STREQ(s.text, "No block with Reg No.(99) found");
  EXPECT_EQ(sim_->WriteRegValue(99, 1).code, kRtNotFound);
}

TEST_F(DevSim, SavesTheSettableValuesAsOneRecord) {
  addAV("SP", 42.0f);
  // F1 is not marked non-volatile, so it must be absent from the record.
  addFX("F1", "1");
  start();
  ASSERT_TRUE(sim_->SaveNV().IsOk());
  // The length 27 is given because the text holds zero bytes, which would otherwise end it. It is
  // 12 bytes of header and 15 of body: 4 for the count, 4 for the name length, 3 for the name with
  // its zero and 4 for the value.
  const std::string expected(
      "\x65\0\0\0\x65\0\0\0\x0f\0\0\0"  // record 101 version 101, 15 bytes
      "\x01\0\0\0"                      // one value
      "\x03\0\0\0SP\0"                  // its block
      "\0\0\x28\x42",                   // 42.0
      27);
  EXPECT_EQ(readFile(nvPath()), expected);
  bool changed = true;
  ASSERT_TRUE(sim_->IsNVChanged(changed).IsOk());
  EXPECT_FALSE(changed);
}

TEST_F(DevSim, SettableBlocksStartFromTheStoredFile) {
  addAV("SP", 20.0f);
  auto* dv = add<DVFncBlkDef>(BT_DV, "RUN");
  dv->useInitial = false;
  addAV("KEEP", 5.0f);
  start();
  ASSERT_TRUE(set("SP", 42.0f));
  ASSERT_TRUE(set("RUN", 1.0f));
  bool changed = false;
  sim_->IsNVChanged(changed);
  EXPECT_TRUE(changed);
  ASSERT_TRUE(sim_->SaveNV().IsOk());
  // The new simulator reads the file while starting, so the values stand in the table before any
  // step. Without a file the table would still hold the missing marker.
  start();
  EXPECT_FLOAT_EQ(table("SP"), 42.0f);
  EXPECT_FLOAT_EQ(table("RUN"), 1.0f);
  EXPECT_FLOAT_EQ(value("SP"), 42.0f);
  EXPECT_FLOAT_EQ(table("KEEP"), 5.0f);  // saved with its start value
  sim_->IsNVChanged(changed);
  EXPECT_FALSE(changed);
}

TEST_F(DevSim, TheSaveCheckFallsOnStep7202) {
  LogCapture log;
  addAV("SP", 20.0f);
  start();
  ASSERT_TRUE(set("SP", 1.0f));
  // One step short of the check: the value has changed, but nothing may be on disk yet.
  step(7201);
  EXPECT_FALSE(std::filesystem::exists(nvPath()));
  step();
  EXPECT_TRUE(std::filesystem::exists(nvPath()));
  EXPECT_TRUE(log->WaitFor("SaveNV();-done"));
  EXPECT_TRUE(log->Contains("SaveNV();"));
  // Nothing changed since: the next check saves nothing.
  std::filesystem::remove(nvPath());
  // With the first file removed, a second save would show as a new file. A full period of steps
  // makes sure that a check falls within them.
  step(7202);
  EXPECT_FALSE(std::filesystem::exists(nvPath()));
}

TEST_F(DevSim, ClearNVRemovesTheFileAndMarksTheValuesChanged) {
  addAV("SP", 20.0f);
  start();
  ASSERT_TRUE(sim_->SaveNV().IsOk());
  ASSERT_TRUE(sim_->ClearNV().IsOk());
  EXPECT_FALSE(std::filesystem::exists(nvPath()));
  bool changed = false;
  sim_->IsNVChanged(changed);
  // Removing the file counts as a change although no value was set, because the values are no
  // longer stored. A second removal finds no file and fails.
  EXPECT_TRUE(changed);
  RTStatus s = sim_->ClearNV();
  EXPECT_EQ(s.code, kRtNotFound);
  EXPECT_STREQ(s.text, "Error deleting file");
}

// Builds a whole file: a header of three little-endian numbers, then the body. The body size is
// measured, but the count is the caller's word, so a test can claim more entries than there are.
std::string nvRecord(int32_t version, uint32_t count, const std::string& entries) {
  std::string body(4, '\0');
  storeLE32(reinterpret_cast<uint8_t*>(body.data()), count);
  body += entries;
  std::string head(12, '\0');
  auto* h = reinterpret_cast<uint8_t*>(head.data());
  storeLE32(h, 101);
  storeLE32(h + 4, static_cast<uint32_t>(version));
  storeLE32(h + 8, static_cast<uint32_t>(body.size()));
  return head + body;
}

// The stored length includes the closing zero: SP gives length 3 and an entry of 4 + 3 + 4 = 11
// bytes.
std::string nvEntry(const std::string& name, float v) {
  std::string e(4, '\0');
  storeLE32(reinterpret_cast<uint8_t*>(e.data()), static_cast<uint32_t>(name.size() + 1));
  e += name;
  e += '\0';
  std::string b(4, '\0');
  storeLE32(reinterpret_cast<uint8_t*>(b.data()), floatBits(v));
  return e + b;
}

TEST_F(DevSim, StoredFilesThatCannotServeLeaveTheStartValues) {
  addAV("SP", 20.0f);
  char name[256];
  simNVFileName(name, sizeof name, "comm1", kAddress);
  const std::string path = scratch_.dataFolder() + name + ".bin";
  // The file is written before any simulator has started, and ofstream does not create folders.
  std::filesystem::create_directories(scratch_.dataFolder());
  struct Case {
    const char* what;
    std::string bytes;
    float sp;
    bool changed;
  };
  const std::string longName(200, 'S');
  // A file refused outright leaves the device marked changed; one that was read, even in part,
  // does not. The huge count stops at the end of the bytes and keeps the 7.0 already read. Names
  // that are unknown or too long are passed over, and SP after them still gets 8.0. The last case
  // keeps 9 of the entry's 11 bytes, so its value is incomplete and is not used.
  const Case cases[] = {
      {"newer version", nvRecord(102, 1, nvEntry("SP", 7.0f)), 20.0f, true},
      {"one byte", std::string("\x01", 1), 20.0f, true},
      {"count beyond the bytes", nvRecord(101, 0xFFFFFFFF, nvEntry("SP", 7.0f)), 7.0f, false},
      {"unknown and over-long names", nvRecord(101, 3, nvEntry("X", 1.0f) + nvEntry(longName, 2.0f) +
                                                           nvEntry("SP", 8.0f)), 8.0f, false},
      {"cut inside an entry", nvRecord(101, 1, nvEntry("SP", 7.0f).substr(0, 9)), 20.0f, false},
  };
  for (const Case& c : cases) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << c.bytes;
    start();
    EXPECT_FLOAT_EQ(value("SP"), c.sp) << c.what;
    // Starts as the opposite of the expected answer, so a call that leaves it untouched fails the
    // test.
    bool changed = !c.changed;
    sim_->IsNVChanged(changed);
    EXPECT_EQ(changed, c.changed) << c.what;
  }
}

TEST(SimNVFileName, KeepsDevicesApartAndInsideTheDataFolder) {
  struct Case {
    const char* comm;
    int32_t address;
    const char* name;
  };
  // Letters, digits, _ and - stay; other characters become % and two hex digits. Escaping @ keeps
  // the separator unique, and escaping % keeps a%41 from looking like an escaped name. Dots and
  // slashes are escaped too, so ../x cannot lead out of the folder.
  const Case cases[] = {
      {"A1", 2, "A1@2"},          {"A", 12, "A@12"},           {"../x", 3, "%2E%2E%2Fx@3"},
      {"comm 1", 7, "comm%201@7"}, {"a%41", 1, "a%2541@1"},     {"Line_2-b", 0, "Line_2-b@0"},
      {"", -1, "@-1"},             {"@5", 1, "%405@1"},
  };
  for (const Case& c : cases) {
    char out[256];
    simNVFileName(out, sizeof out, c.comm, c.address);
    EXPECT_STREQ(out, c.name) << c.comm;
  }
}

}  // namespace

namespace {

// The seeds of the fuzz target sim_nv_file are files this simulator wrote
// for the target's device; QV_REWRITE_CORPUS=1 writes them again.
class SimNVCorpus : public DevSim {
 protected:
  // The blocks and their order must match the device of the fuzz target, or the seeds would name
  // blocks it does not have.
  void buildFuzzDevice() {
    fresh();
    add(BT_AV, "SP");
    add(BT_DV, "RUN");
    add<TXTFncBlkDef>(BT_TXT, "TXT")->input = linked("SP");
    addFX("F", "SP * 2", true);
    start();
  }
  void check(const std::string& seed) {
    ASSERT_TRUE(sim_->SaveNV().IsOk());
    const std::string written = readFile(nvPath());
    const std::string path = std::string(QV_SOURCE_DIR) + "/fuzz/corpus/sim_nv_file/" + seed;
    const char* rewrite = std::getenv("QV_REWRITE_CORPUS");
    // The null test must come first, since a string cannot be built from null. When rewriting is
    // on, the comparison below only confirms that the seed was stored.
    if (rewrite != nullptr && std::string(rewrite) == "1") {
      std::ofstream(path, std::ios::binary | std::ios::trunc) << written;
    }
    EXPECT_EQ(readFile(path), written) << seed;
  }
};

TEST_F(SimNVCorpus, SeedsAreWhatTheDeviceWrites) {
  buildFuzzDevice();
  check("start_values");
  buildFuzzDevice();
  ASSERT_TRUE(set("SP", 21.5f));
  ASSERT_TRUE(set("RUN", 1.0f));
  // Lets F follow the new SP, so the saved record holds 43.0 for it.
  step();
  check("set_values");
  fresh();
  addAI("T", 1.0f);
  start();  // reads the file above, which holds none of its blocks
  // Removing the old file first makes sure that the one compared next was written by this device.
  ASSERT_TRUE(sim_->ClearNV().IsOk());
  check("no_values");
}

}  // namespace
