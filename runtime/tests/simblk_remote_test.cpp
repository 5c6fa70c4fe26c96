// Remote-value blocks stepped directly on the test's clock against a
// scripted data interface: resolving the other end, ageing and the default,
// the notices, the pending local value, Modbus scaling, the write threshold,
// period, scan-on and the write manager's confirmation.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "model/blk_value.h"
#include "model/blkunits.h"
#include "qvtoolslib/blob.h"
#include "runtime/sim/simblk_remote.h"
#include "runtime/tests/sim_helpers.h"
#include "testing/fakes/logcapture.h"

namespace {

// Clock times count 100 ns ticks, so a second is 10,000,000 of them and secondsAgo(121) goes back
// 1,210,000,000.
constexpr uint64_t kOneSecond = 10000000ULL;

// The data interface as a script: what the other end answers, and what the
// blocks asked of it.
class ScriptedRTdata : public RTdata {
 public:
  // This one status answers block and point reads and writes alike, so a failure set here lasts
  // until the test sets success again. Subscriptions and GetMBWriteState do not look at it.
  RTStatus status = statusSuccess;
  float value = 0.0f;
  uint64_t time = 0;
  bool failTime = true;  // a failed block read leaves time 0, as the runtime does
  float written = 0.0f;  // the write manager's flag
  uint64_t writtenTime = 0;
  std::vector<DefCord> asked;
  std::vector<std::pair<DefCord, float>> blockWrites;
  std::vector<float> pointWrites;
  std::vector<std::string> subscriptions;
  int refuseSubscriptions = 0;  // answered "reconfiguring"
  std::function<void()> onRead;  // what the runtime does on a block read

  // The request is recorded and onRead is run before the status is looked at, so asked counts
  // failing reads too. On a failure v keeps what the caller had in it.
  RTStatus GetBlkValue(float& v, uint64_t& t, DefCord cord) override {
    asked.push_back(cord);
    if (onRead) onRead();
    t = 0;
    if (status.code != kRtSuccessInternal) return status;
    v = value;
    t = time;
    return status;
  }
  // Only accepted writes are recorded, so blockWrites.size() leaves out refused attempts.
  // SetMBValue differs: it records the value before it answers with the status.
  RTStatus SetBlkValue(float v, DefCord cord) override {
    if (status.code == kRtSuccessInternal) blockWrites.emplace_back(cord, v);
    return status;
  }
  RTStatus GetMBValue(float& v, uint64_t& t, const MBPointKey&) override {
    if (status.code != kRtSuccessInternal) return status;  // leaves both as they were
    v = value;
    t = time;
    return status;
  }
  RTStatus SetMBValue(float v, const MBPointKey&) override {
    pointWrites.push_back(v);
    return status;
  }
  // The confirmation is separate from SetMBValue's answer: a test plays the write manager by
  // setting written and writtenTime between two steps.
  RTStatus GetMBWriteState(float& v, uint64_t& t, const MBPointKey&) override {
    v = written;
    t = writtenTime;
    return statusSuccess;
  }
  RTStatus SubscribeMBScan(void*, const MBPointKey& key) override { return note("scan+", key); }
  RTStatus UnsubscribeMBScan(void*, MBPointKey key) override { return note("scan-", key); }
  RTStatus SubscribeMBWrite(void*, const MBPointKey& key) override { return note("write+", key); }
  RTStatus UnsubscribeMBWrite(void*, MBPointKey key) override { return note("write-", key); }
  RTStatus ReadRegValue(int32_t, int32_t, int16_t&) override { return rtStatusNotImplemented; }
  RTStatus WriteRegValue(int32_t, int32_t, int16_t) override { return rtStatusNotImplemented; }
  RTStatus GetDevScanMode(int32_t, int32_t&) override { return rtStatusNotImplemented; }
  MBResult* DoTransaction(int32_t, const uint8_t*, int32_t) override { return nullptr; }
  int32_t FindBlock(const char*, int32_t, const char*) override { return -1; }

 private:
  // The call is recorded before it may be refused, so subscriptions counts attempts. Only texts
  // ending in '+' can be refused; an unsubscription succeeds even while refusals are left.
  RTStatus note(const char* what, const MBPointKey& key) {
    char buf[320];
    std::snprintf(buf, sizeof buf, "%s %s.%d F%d R%d fmt%d", what, key.commName, key.deviceAddress, key.functionCode,
                  key.reg, key.format);
    subscriptions.emplace_back(buf);
    if (what[std::strlen(what) - 1] == '+' && refuseSubscriptions > 0) {
      --refuseSubscriptions;
      RTStatus s;
      s.Set(kRtBusy, "Reconfiguring");
      return s;
    }
    return statusSuccess;
  }
};

// The comm of the test device: it knows the devices added to it.
struct SiblingComm : SimTestComm {
  std::map<int32_t, DeviceDef*> devices;
  // The map holds plain pointers and keeps no device alive, so the test must hold the device while
  // blocks are resolved. An address that was not added gives nullptr, as 12 does in the
  // missing-block test.
  DeviceDef* getDeviceByAddress(int32_t address) override {
    auto it = devices.find(address);
    return it != devices.end() ? it->second : nullptr;
  }
};

RTStatus failure(const char* text) {
  RTStatus s;
  s.Set(kRtDeviceComm, text);
  return s;
}

class RemoteBlk : public SimFixture {
 protected:
  // The device needs a comm that can look up siblings, and it is entered there under its own
  // address. Tests that call fresh() and still need the siblings set the parent again.
  RemoteBlk() {
    device_->setParent(&siblings_);
    siblings_.devices[kAddress] = device_.get();
  }

  // Kind 0 names a block of another device, kind 1 a Modbus point given by function and register,
  // and kind 2 gives only a "UDEF" source text.
  RAVFncBlkDef* addRAV(const char* name, int32_t kind, const char* comm, int32_t address, const char* block) {
    auto* b = add<RAVFncBlkDef>(BT_RAV, name);
    b->source.kind = kind;
    b->source.setComm(comm);
    b->source.deviceAddress = address;
    b->source.setBlock(block);
    return b;
  }
  WAVFncBlkDef* addWAV(const char* name, int32_t kind, const char* comm, int32_t address, const char* block) {
    auto* b = add<WAVFncBlkDef>(BT_WAV, name);
    b->target.kind = kind;
    b->target.setComm(comm);
    b->target.deviceAddress = address;
    b->target.setBlock(block);
    return b;
  }
  // The block object of name, built as the simulated device builds it.
  RtSimBlk* make(const char* name) {
    // The table is sized from the blocks present now, so a test must add them all before make().
    // The remote end is resolved first because the factory gets its address. On a second make()
    // the new block is built before the old one is released.
    table_ = std::make_unique<SimRtScanBuffer>(device_->countBlocks(kAllBlocksMask), 5.0);
    end_ = resolveSimRemoteEnd(device_.get(), ix(name));
    block_.reset(CreateSimBlock(device_.get(), ix(name), "Ctrl", &data_, &end_));
    return block_.get();
  }
  // The casts are unchecked: rv() is valid only after make() of a read block, and wrv() only after
  // make() of a write block.
  QVRVBlkImpl& rv() { return static_cast<QVRVBlkImpl&>(*block_); }
  QVWRVblkImpl& wrv() { return static_cast<QVWRVblkImpl&>(*block_); }
  bool eval() { return block_->Evaluate(*table_); }
  float out(const char* name) { return table_->At(ix(name)); }
  void put(const char* name, float v) { table_->Put(ix(name), v); }
  // Lines of the objects so far (records arrive on the manager's thread).
  std::vector<std::string> lines() {
    // The marker is logged after the objects' own lines, so once it has arrived the earlier lines
    // can be read. The static counter gives each call a new text, otherwise WaitFor could be
    // satisfied by the mark of an earlier call.
    static int marks = 0;
    const std::string mark = "mark " + std::to_string(++marks);
    MsgBase marker("TestMark", -1);
    marker.Log(kLogMsg, "%s", mark.c_str());
    EXPECT_TRUE(log_->WaitFor(mark));
    return log_->Lines();
  }
  // This counts lines, not occurrences, over the whole test so far. Expected numbers are therefore
  // running totals that include the notice from the block's creation.
  int count(const std::string& text) {
    int n = 0;
    for (const std::string& l : lines()) n += l.find(text) != std::string::npos;
    return n;
  }
  uint64_t secondsAgo(int s) { return clock_.UtcNow() - static_cast<uint64_t>(s) * kOneSecond; }

  LogCapture log_;
  SiblingComm siblings_;
  ScriptedRTdata data_;
  std::unique_ptr<SimRtScanBuffer> table_;
  SimRemoteEnd end_;
  // Declared last so that it is destroyed first: releasing a Modbus block unsubscribes through
  // data_, which must still exist then.
  CountedPtr<RtSimBlk> block_;
};

// The script would answer 5.0 with a current time, so an empty asked list shows that an unresolved
// block does not even try to read. Its slot keeps the missing value put there, compared by bits
// (0xFCF0BDC2 is -1e37f) to rule out a merely close number.
TEST_F(RemoteBlk, AReadOfAMissingBlockNeverBecomesReady) {
  struct Case {
    const char* what;
    int32_t address;
    const char* block;
  };
  CountedPtr<DeviceDef> other(newDefaultDevice(21, "Other", 9, 0));
  other->setParent(&siblings_);
  siblings_.devices[9] = other.get();
  for (const Case& c : {Case{"no device at the address", 12, "SP"}, Case{"no block of the name", 9, "NOPE"}}) {
    fresh();
    device_->setParent(&siblings_);
    addRAV("R", 0, "comm1", c.address, c.block);
    make("R");
    put("R", kMissingValue);
    data_.value = 5.0f;
    data_.time = clock_.UtcNow();
    for (int i = 0; i < 3; ++i) {
      clock_.AdvanceMs(500);
      EXPECT_FALSE(eval()) << c.what;
    }
    EXPECT_FALSE(rv().Ready()) << c.what;
    EXPECT_EQ(floatBits(out("R")), 0xFCF0BDC2u) << c.what;
    EXPECT_EQ(block_->GetValue(), 0.0f) << c.what;
    EXPECT_TRUE(data_.asked.empty()) << c.what;
  }
}

// SIB is resolved through the sibling device, so its cord carries the real block index and device
// stamp. INT is resolved by names alone: index -1 and a stamp of sixteen 0xFF bytes leave the
// lookup to the data interface.
TEST_F(RemoteBlk, TheOtherEndIsFoundByNamesOrThroughTheSibling) {
  CountedPtr<DeviceDef> other(newDefaultDevice(21, "Other", 9, 0));
  other->setParent(&siblings_);
  siblings_.devices[9] = other.get();
  addAV("PAD", 0.0f);
  CountedPtr<FncBlkDef> t(newBlockDef(BT_AV, "T", 0));
  other->addBlock(t);
  addRAV("SIB", 0, "comm1", 9, "T");
  addRAV("INT", 0, "internalCOMM", 247, "Own");
  make("SIB");
  ASSERT_TRUE(rv().Ready());
  eval();
  ASSERT_EQ(data_.asked.size(), 1u);
  DefCord expected;
  other->getBlockCord(expected, other->getBlockAt(other->findBlock("T")).get());
  EXPECT_TRUE(data_.asked[0].equals(expected));
  EXPECT_EQ(data_.asked[0].blockIndex, other->findBlock("T"));
  EXPECT_EQ(std::memcmp(data_.asked[0].deviceStamp, expected.deviceStamp, 16), 0);
  EXPECT_STREQ(rv().SourceText(), "QV-NetParam(comm1,Dev(9),T)");

  make("INT");
  ASSERT_TRUE(rv().Ready());
  eval();
  const DefCord& c = data_.asked.back();
  EXPECT_EQ(c.level, 4);
  EXPECT_STREQ(c.commName, "internalCOMM");
  EXPECT_EQ(c.deviceAddress, 247);
  EXPECT_STREQ(c.blockName, "Own");
  EXPECT_EQ(c.blockIndex, -1);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(c.deviceStamp[i], 0xFF) << i;
}

// Nothing is registered at address 33, yet the block is ready and asks by name with index -1. On
// the ordinary device of the first test, a missing sibling keeps the block from becoming ready.
TEST_F(RemoteBlk, ANetworkControllerDeviceFindsEveryBlockByName) {
  device_.reset(newDefaultDevice(14, "NC", kAddress, 0));
  device_->setParent(&siblings_);
  addRAV("R", 0, "Line2", 33, "Far");
  make("R");
  ASSERT_TRUE(rv().Ready());
  eval();
  ASSERT_EQ(data_.asked.size(), 1u);
  EXPECT_STREQ(data_.asked[0].commName, "Line2");
  EXPECT_EQ(data_.asked[0].deviceAddress, 33);
  EXPECT_EQ(data_.asked[0].blockIndex, -1);
}

// Time-out 2 minutes, default 55.
class RemoteRead : public RemoteBlk {
 protected:
  void SetUp() override {
    auto* r = addRAV("R", 0, "InternalComm", 247, "Own");
    r->timeout = constant(2);
    r->timeoutUnit = kUnitMinutes;
    r->defaultValue = constant(55);
    make("R");
    // The first fetched time ends the pending state of the creation.
    data_.value = 7.0f;
    data_.time = secondsAgo(1);
    clock_.AdvanceMs(500);
    eval();
  }
  // One evaluation with a value fetched at a time in the past.
  bool fetched(float v, int secondsOld) {
    // The clock moves before the time is taken, so secondsOld is the exact age at the evaluation.
    // Setting success here also ends a run of failures set up by the test.
    clock_.AdvanceMs(500);
    data_.status = statusSuccess;
    data_.value = v;
    data_.time = secondsAgo(secondsOld);
    return eval();
  }
};

// The limit is 2 minutes = 120 s and only a greater age is too old: 121 gives 55 although the read
// succeeded, while 120 still delivers 9.
TEST_F(RemoteRead, AValueTooOldGivesTheDefault) {
  fetched(8.0f, 0);
  EXPECT_FLOAT_EQ(out("R"), 8.0f);
  EXPECT_EQ(rv().MaxAge(), 120);
  fetched(9.0f, 121);
  EXPECT_FLOAT_EQ(out("R"), 55.0f);
  EXPECT_EQ(count("QVRVBlkImpl:QV-NetParam(InternalComm,Dev(247),Own) Set to default Age:121 MaxAge:120"), 1);
  fetched(9.0f, 120);
  EXPECT_FLOAT_EQ(out("R"), 9.0f) << "120 s is not too old";
}

// The fetched time stands still while the clock moves 100 s a turn, so the ages are 100, 200 and
// 300 s. The last two pass the 120 s limit and log a notice each, but the output stays at 8
// instead of going to 55.
TEST_F(RemoteRead, AStalledSourceKeepsItsOutputAndRepeatsTheNotice) {
  fetched(8.0f, 0);
  const uint64_t stalled = data_.time;
  for (int i = 0; i < 3; ++i) {
    clock_.AdvanceMs(100000);
    data_.time = stalled;
    EXPECT_FALSE(eval());
    EXPECT_FLOAT_EQ(out("R"), 8.0f);
  }
  EXPECT_EQ(count("Set to default Age:"), 1 + 2) << "the creation's, then every evaluation past the limit";
}

// The 23 failures span only 11.5 s of the 120 s limit, yet the output is the default: a failed
// read does not wait for the time-out. The default is noticed once per run of failures, the
// failure text at every 11th failure counted from the first.
TEST_F(RemoteRead, FailingReadsNoticeTheDefaultOnceAndLogSparingly) {
  fetched(8.0f, 0);
  data_.status = failure("Device comm failed");
  for (int i = 0; i < 23; ++i) {
    clock_.AdvanceMs(500);
    eval();
  }
  EXPECT_FLOAT_EQ(out("R"), 55.0f);
  const std::vector<std::string> all = lines();
  int defaults = 0;
  int failures = 0;
  for (const std::string& l : all) {
    defaults += l.find("Set to default") != std::string::npos;
    failures += l.find("QV-NetParam(InternalComm,Dev(247),Own) Device comm failed  age:") != std::string::npos;
  }
  EXPECT_EQ(defaults, 2) << "the creation's and one for the run of failures";
  EXPECT_EQ(failures, 3) << "the 1st, 12th and 23rd failure";
  fetched(9.0f, 0);
  EXPECT_FLOAT_EQ(out("R"), 9.0f);
  data_.status = failure("Device comm failed");
  clock_.AdvanceMs(500);
  eval();
  EXPECT_EQ(count("Set to default"), 3) << "a success re-arms the notice";
  EXPECT_EQ(count("Device comm failed  age:"), 4) << "and the first failure after it is logged";
}

// The callback calls GetValue on the same thread while Evaluate is still running, so a lock that
// could not be entered twice would hang here. Because seen starts at -1, the 0 also proves that
// the callback ran.
TEST_F(RemoteBlk, ABlockThatReadsItsOwnDeviceReEntersItsLock) {
  addRAV("R", 0, "InternalComm", 247, "R");
  make("R");
  float seen = -1.0f;
  data_.onRead = [&] { seen = block_->GetValue(); };  // the runtime asks the block itself
  data_.time = clock_.UtcNow();
  eval();
  EXPECT_EQ(seen, 0.0f);
}

// Creation leaves the block pending, and a pending block ignores SetValue. A fetched time newer
// than the start of the pending state ends it without delivering its value, so it takes a second
// newer read to replace the local 5 with 7.
TEST_F(RemoteBlk, ALocalValueBeforeTheFirstReadIsIgnored) {
  addRAV("R", 0, "InternalComm", 247, "Own");
  make("R");
  block_->SetValue(5.0f);
  EXPECT_EQ(block_->GetValue(), 0.0f);
  data_.value = 7.0f;
  data_.time = clock_.UtcNow();
  clock_.AdvanceMs(500);
  eval();  // the first fetched time ends the creation's pending state
  EXPECT_EQ(count("rvSETV"), 0);
  block_->SetValue(5.0f);
  block_->SetValue(6.0f);  // a second one while the first is pending
  EXPECT_FLOAT_EQ(block_->GetValue(), 5.0f);
  EXPECT_EQ(count("QVRVBlkImpl:rvSETV 5.000000"), 1);
  EXPECT_EQ(count("rvSETV 6"), 0);
  // A fetched time before the local value's does not overwrite it.
  data_.time = clock_.UtcNow() - kOneSecond;
  clock_.AdvanceMs(500);
  eval();
  EXPECT_FLOAT_EQ(block_->GetValue(), 5.0f);
  // The first later one ends the pending state; the next writes.
  data_.time = clock_.UtcNow();
  clock_.AdvanceMs(500);
  eval();
  EXPECT_FLOAT_EQ(block_->GetValue(), 5.0f);
  data_.time = clock_.UtcNow();
  clock_.AdvanceMs(500);
  EXPECT_TRUE(eval()) << "a settable value changed";
  EXPECT_FLOAT_EQ(block_->GetValue(), 7.0f);
  EXPECT_FLOAT_EQ(out("R"), 7.0f);
}

// Format 1 divides by 10, 5 by 100 and 6 by 1000. Raw 65535 becomes -1 because a register is taken
// as a signed 16-bit number. A function of 0 subscribes as function 3 on this analog block.
TEST_F(RemoteBlk, ModbusReadsAreScaledByTheFormat) {
  struct Case {
    int32_t format;
    int32_t function;
    float raw;
    float expected;
  };
  for (const Case& c : {Case{1, 0, 1234, 123.4f}, Case{5, 4, 1234, 12.34f}, Case{0, 3, 65535, -1.0f},
                        Case{6, 3, -250, -0.25f}}) {
    fresh();
    auto* r = addRAV("R", 1, "GW", 4, "");
    r->source.function = c.function;
    r->source.reg = 101;
    r->units.format = c.format;
    r->timeout = constant(60);
    data_.subscriptions.clear();
    make("R");
    ASSERT_TRUE(rv().Ready());
    data_.value = c.raw;
    // Two evaluations are needed: the first fetched time only ends the pending state of the
    // creation, the second delivers the value.
    for (int i = 0; i < 2; ++i) {
      clock_.AdvanceMs(500);
      data_.time = clock_.UtcNow();
      eval();
    }
    EXPECT_NEAR(out("R"), c.expected, 1e-4) << c.format << " " << c.raw;
    const int32_t fn = c.function != 0 ? c.function : 3;
    // Releasing the block is what records the "scan-" entry, which must carry the same key as the
    // "scan+" entry.
    block_.reset();
    ASSERT_EQ(data_.subscriptions.size(), 2u);
    EXPECT_EQ(data_.subscriptions[0], "scan+ GW.4 F" + std::to_string(fn) + " R101 fmt" + std::to_string(c.format));
    EXPECT_EQ(data_.subscriptions[1], "scan- GW.4 F" + std::to_string(fn) + " R101 fmt" + std::to_string(c.format));
  }
}

// An unset function subscribes as 2 on a digital block, while the source text still shows the
// configured 0. The text is compared letter by letter, including the spelling "MBFnuc".
TEST_F(RemoteBlk, ModbusSourceTextsAndTheDigitalFunction) {
  auto* d = add<RDVFncBlkDef>(BT_RDV, "D");
  d->source.kind = 1;
  d->source.setComm("GW");
  d->source.deviceAddress = 4;
  d->source.reg = 9;
  auto* u = addRAV("U", 2, "GW", 4, "");
  (void)u;
  make("D");
  EXPECT_STREQ(rv().SourceText(), "MB-NetParam(GW,Dev(4),MBFnuc(0) Reg(9))");
  EXPECT_EQ(data_.subscriptions.back(), "scan+ GW.4 F2 R9 fmt0");
  make("U");
  EXPECT_STREQ(rv().SourceText(), "UDEF-NetParam(GW,Dev(4))");
}

// GetMBValue leaves value and time untouched on a failure, so the status alone tells the block.
// The last good read is only 0.5 s old against a limit of 60 s, and the default still applies
// after one failure.
TEST_F(RemoteBlk, AFailedModbusReadAgesLikeAFailedBlockRead) {
  auto* r = addRAV("R", 1, "GW", 4, "");
  r->source.reg = 1;
  r->timeout = constant(60);
  r->defaultValue = constant(-5);
  make("R");
  data_.value = 10.0f;
  for (int i = 0; i < 2; ++i) {
    clock_.AdvanceMs(500);
    data_.time = clock_.UtcNow();
    eval();
  }
  ASSERT_FLOAT_EQ(out("R"), 10.0f);
  data_.status = failure("TCPIP Network Time-out");
  clock_.AdvanceMs(500);
  eval();
  EXPECT_FLOAT_EQ(out("R"), -5.0f);
}

// 1e9 hours are 3.6e12 s, far beyond INT_MAX, and converting such a double to int is undefined in
// C++; the limit must be applied before the conversion. 1.5 minutes gives 90, so fractions count
// before the unit is applied.
TEST_F(RemoteBlk, AgeLimitsStayInTheIntegerRange) {
  struct Case {
    double timeout;
    int32_t unit;
    int32_t expected;
  };
  for (const Case& c : {Case{1e9, kUnitHours, INT_MAX}, Case{1e30, kUnitSeconds, INT_MAX},
                        Case{-1e30, kUnitMinutes, INT_MIN}, Case{1.5, kUnitMinutes, 90}, Case{3, kUnitHours, 10800}}) {
    fresh();
    auto* r = addRAV("R", 0, "InternalComm", 247, "Own");
    r->timeout = constant(c.timeout);
    r->timeoutUnit = c.unit;
    make("R");
    eval();
    EXPECT_EQ(rv().MaxAge(), c.expected) << c.timeout;
  }
}

// TO is changed only in the table between two evaluations, so a limit cached at creation would
// fail the second check.
TEST_F(RemoteBlk, ALinkedTimeOutIsReadEveryStep) {
  addAV("TO", 30.0f);
  auto* r = addRAV("R", 0, "InternalComm", 247, "Own");
  r->timeout = linked("TO");
  make("R");
  put("TO", 30.0f);
  eval();
  EXPECT_EQ(rv().MaxAge(), 30);
  put("TO", 45.0f);
  eval();
  EXPECT_EQ(rv().MaxAge(), 45);
}

// ---- write blocks ----

class RemoteWrite : public RemoteBlk {
 protected:
  // The default set-up needs a change of at least 0.5 and 10 s between writes. Kind 0 writes to a
  // named block, kind 1 to register 40 of device 4.
  WAVFncBlkDef* wav(int32_t kind, int32_t format = 0) {
    addAV("IN", 0.0f);
    addAV("ON", 1.0f);
    auto* w = addWAV("W", kind, kind == 0 ? "InternalComm" : "GW", kind == 0 ? 247 : 4, kind == 0 ? "Own" : "");
    w->target.reg = 40;
    w->units.format = format;
    w->input = linked("IN");
    w->scanOn = linked("ON");
    w->threshold = constant(0.5);
    w->rate = constant(10);
    return w;
  }
  // This start() and step() hide those of SimFixture: only W is evaluated, and the table is filled
  // by hand. ON has to be put because the new table does not take over the 1.0 given to addAV.
  void start() {
    make("W");
    put("ON", 1.0f);
  }
  void step(float input, int64_t ms = 500) {
    put("IN", input);
    clock_.AdvanceMs(ms);
    eval();
  }
};

TEST_F(RemoteWrite, ThresholdAndPeriodGateTheWrites) {
  wav(0);
  start();
  step(10.0f);
  ASSERT_EQ(data_.blockWrites.size(), 1u) << "the first write goes at once";
  EXPECT_FLOAT_EQ(out("W"), 10.0f);
  step(10.4f, 20000);
  EXPECT_EQ(data_.blockWrites.size(), 1u) << "below the threshold";
  step(10.5f, 1000);
  ASSERT_EQ(data_.blockWrites.size(), 2u) << "the threshold reached, the period passed";
  EXPECT_FLOAT_EQ(data_.blockWrites[1].second, 10.5f);
  EXPECT_FLOAT_EQ(out("W"), 10.5f);
  EXPECT_STREQ(data_.blockWrites[1].first.blockName, "Own");
  step(11.0f, 1000);
  EXPECT_EQ(data_.blockWrites.size(), 2u) << "within the period";
  step(11.0f, 9000);
  EXPECT_EQ(data_.blockWrites.size(), 3u) << "10 s after the last write";
  EXPECT_STREQ(wrv().TargetText(), "QV-WRV InternalComm.(247).(-1)");
}

// With ON at 0 neither the change of 10 nor the 60 s passed cause a write. Back on, the value goes
// out at the next step because the period runs from the last write.
TEST_F(RemoteWrite, ScanOnOffMakesTheValueMissingAndStopsWriting) {
  wav(0);
  start();
  step(10.0f);
  put("ON", 0.0f);
  step(20.0f, 60000);
  EXPECT_EQ(floatBits(out("W")), 0xFCF0BDC2u);
  EXPECT_EQ(data_.blockWrites.size(), 1u);
  put("ON", 1.0f);
  step(20.0f, 500);
  EXPECT_EQ(data_.blockWrites.size(), 2u);
}

// Format 5 multiplies by 100, so 400 would be 40000 and is held at 32767, the largest signed
// 16-bit value. With format 1, 12.35 becomes 123.5 and is handed over as 124, rounded rather than
// cut off.
TEST_F(RemoteWrite, ModbusValuesAreScaledAndClamped) {
  struct Case {
    float value;
    int32_t format;
    float handed;
  };
  for (const Case& c : {Case{12.34f, 5, 1234.0f}, Case{400.0f, 5, 32767.0f}, Case{-400.0f, 5, -32768.0f},
                        Case{12.35f, 1, 124.0f}}) {
    fresh();
    device_->setParent(&siblings_);
    wav(1, c.format);
    data_.pointWrites.clear();
    data_.subscriptions.clear();
    start();
    step(c.value);
    ASSERT_EQ(data_.pointWrites.size(), 1u) << c.value;
    EXPECT_EQ(data_.pointWrites[0], c.handed) << c.value;
    EXPECT_STREQ(wrv().TargetText(), "MB-WRV GW.(4).(40)");
    EXPECT_EQ(data_.subscriptions[0], "write+ GW.4 F6 R40 fmt" + std::to_string(c.format));
    block_.reset();
    EXPECT_EQ(data_.subscriptions[1], "write- GW.4 F6 R40 fmt" + std::to_string(c.format));
  }
}

// An accepted hand-over is not yet a write: the slot stays missing until GetMBWriteState reports
// one. The period then runs from writtenTime, so 20.0 waits at 1.5 s and goes out at 11.5 s.
TEST_F(RemoteWrite, AModbusWriteShowsOnlyOnceConfirmed) {
  wav(1, 5);
  start();
  step(12.34f);
  ASSERT_EQ(data_.pointWrites.size(), 1u);
  EXPECT_EQ(floatBits(out("W")), 0xFCF0BDC2u);
  step(12.34f, 20000);
  EXPECT_EQ(data_.pointWrites.size(), 1u) << "the same value is not handed over again";
  EXPECT_EQ(floatBits(out("W")), 0xFCF0BDC2u);
  data_.written = 1.0f;
  data_.writtenTime = clock_.UtcNow();
  step(12.34f);
  EXPECT_FLOAT_EQ(out("W"), 12.34f);
  step(20.0f, 1000);
  EXPECT_EQ(data_.pointWrites.size(), 1u) << "within the period of the confirmed write";
  step(20.0f, 10000);
  EXPECT_EQ(data_.pointWrites.size(), 2u);
}

// Both attempts are 0.5 s apart and both are tried and logged, so a failure does not start the 10
// s period. The write count is 1 because the script records only accepted writes.
TEST_F(RemoteWrite, AFailedWriteIsMissingLoggedAndRetried) {
  wav(0);
  start();
  data_.status = failure("Device out of sync");
  step(10.0f);
  EXPECT_EQ(floatBits(out("W")), 0xFCF0BDC2u);
  step(10.0f);
  EXPECT_EQ(count("QVWRVblkImpl:QV-WRV InternalComm.(247).(-1) Device out of sync"), 2);
  data_.status = statusSuccess;
  step(10.0f);
  EXPECT_EQ(data_.blockWrites.size(), 1u) << "a failed first write is retried at once";
  EXPECT_FLOAT_EQ(out("W"), 10.0f);
}

// IN is linked and holds 10.0; the parameter left unset is the threshold. Without it nothing is
// written and the slot shows the missing value.
TEST_F(RemoteWrite, AnUnsetInputPublishesTheBlockValue) {
  auto* w = wav(0);
  w->threshold = unsetParm();
  start();
  step(10.0f);
  EXPECT_TRUE(data_.blockWrites.empty());
  EXPECT_EQ(floatBits(out("W")), 0xFCF0BDC2u);
}

// The period is held at INT_MAX seconds. Had it wrapped to a negative number, the second step, 100
// s later and 10 higher, would have written again. A period that is not a number counts as 0.
TEST_F(RemoteWrite, HugePeriodsStayInTheIntegerRange) {
  auto* w = wav(0);
  w->rate = constant(1e30);
  w->rateUnit = kUnitHours;
  start();
  step(10.0f);
  step(20.0f, 100000);
  EXPECT_EQ(data_.blockWrites.size(), 1u);
  EXPECT_EQ(unitSecondsClamped(1e30, kUnitHours), INT_MAX);
  EXPECT_EQ(unitSecondsClamped(std::nan(""), kUnitSeconds), 0);
}

// The creation makes the first request and the first step the second, both refused. The second
// step's request is accepted, so the third step must not ask again.
TEST_F(RemoteWrite, ASubscriptionRefusedDuringAReconfigurationIsAskedAgain) {
  wav(1, 0);
  data_.refuseSubscriptions = 2;
  start();
  step(1.0f);
  step(1.0f);
  EXPECT_EQ(data_.subscriptions.size(), 3u);
  step(1.0f);
  EXPECT_EQ(data_.subscriptions.size(), 3u) << "taken at the third time";
}

// Called without a data interface, the factory returns nullptr for both directions, so callers
// have to expect empty slots.
TEST_F(RemoteBlk, WithoutADataInterfaceTheSlotsStayEmpty) {
  addRAV("R", 0, "InternalComm", 247, "Own");
  addWAV("W", 1, "GW", 4, "");
  EXPECT_EQ(CreateSimBlock(device_.get(), ix("R")), nullptr);
  EXPECT_EQ(CreateSimBlock(device_.get(), ix("W")), nullptr);
}

}  // namespace
