// The Modbus point write manager against the scripted transport, with the
// fake clock for its one-minute hold-off and the capturing log sink.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "runtime/device/mbwritemgr.h"
#include "runtime/qvnet.h"
#include "testing/fakes/fakeclock.h"
#include "testing/fakes/logcapture.h"
#include "testing/fakes/runtime/fakeqvnet.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Fixture for the write tests. mgr is declared last and so destroyed first, while the clock, log
// and net it works with still exist.
struct WriteMgr : ::testing::Test {
  void SetUp() override { qvNet::SetRequestPauseMs(0); }
  void TearDown() override { qvNet::SetRequestPauseMs(20); }

  static MBPointKey reg(int32_t device, int32_t r) { return MBPointKey(device, 6, r, 0, "Line1"); }
  // The echo of a single write: function, register - 1, value.
  static Bytes echo(int32_t function, int32_t r, uint16_t v) {
    // Register and value go high byte first: echo(6, 40, 0xFFFE) gives {6, 0x00, 0x27, 0xFF,
    // 0xFE}, as register 40 is sent as 39.
    return {static_cast<uint8_t>(function), static_cast<uint8_t>((r - 1) >> 8), static_cast<uint8_t>((r - 1) & 0xFF),
            static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v & 0xFF)};
  }
  // Steps until the manager returns false, which means either the end of the list or a time-out
  // that cut the pass short.
  void pass() {
    while (mgr->Step(&net)) {
    }
  }
  // Tells whether the last value set has reached the device, and fails the test if the point is
  // unknown. The time is handed out only when asked for.
  bool written(const MBPointKey& key, uint64_t* time = nullptr) {
    bool w = false;
    uint64_t t = 0;
    EXPECT_TRUE(mgr->GetState(w, t, key));
    if (time != nullptr) *time = t;
    return w;
  }

  FakeClock clock;
  LogCapture log;
  FakeQvNet net;
  std::unique_ptr<MBWriteMgr> mgr{newMBWriteMgr()};
};

}  // namespace

TEST_F(WriteMgr, PointWithoutAValueIsVisitedAndNeverWritten) {
  mgr->Subscribe(1, reg(1, 1));
  for (int i = 0; i < 3; ++i) {
    // The visit returns true although nothing is sent; the second call ends the pass.
    EXPECT_TRUE(mgr->Step(&net));
    EXPECT_FALSE(mgr->Step(&net));
  }
  EXPECT_TRUE(log->WaitFor("MBWrite Complete(1)", 3));
  EXPECT_TRUE(net.Requests().empty());
  uint64_t time = 0;
  EXPECT_FALSE(written(reg(1, 1), &time));
  // The clock counts 100 ns ticks, 10000000 to the second, so a point never written carries a time
  // 10000 s before its creation. The clock stands still in this test.
  EXPECT_EQ(time, clock.UtcNow() - 10000ULL * 10000000ULL);
}

TEST_F(WriteMgr, OnlyTheLastValueBeforeThePassIsWritten) {
  mgr->Subscribe(1, reg(3, 40));
  EXPECT_TRUE(mgr->SetValue(5, reg(3, 40)));
  // Replaces the 5 before any pass has run. As a 16-bit word, -2 goes out as 0xFFFE.
  EXPECT_TRUE(mgr->SetValue(-2, reg(3, 40)));
  // Register 41 has no subscription, so the value is refused.
  EXPECT_FALSE(mgr->SetValue(1, reg(3, 41)));
  // Moves the clock so that the time of the write differs from the time the value was set.
  clock.AdvanceMs(1000);
  net.QueueReply(echo(6, 40, 0xFFFE));
  pass();
  const auto sent = net.Requests();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].address, 3);
  EXPECT_EQ(sent[0].pdu, (Bytes{6, 0x00, 0x27, 0xFF, 0xFE}));
  uint64_t time = 0;
  EXPECT_TRUE(written(reg(3, 40), &time));
  EXPECT_EQ(time, clock.UtcNow());
  pass();  // nothing pending: nothing sent
  EXPECT_EQ(net.Requests().size(), 1u);
}

TEST_F(WriteMgr, WrongEchoIsReportedAndTheValueStaysPending) {
  mgr->Subscribe(1, reg(2, 1));
  mgr->SetValue(300, reg(2, 1));
  // The echo carries 301 for a value of 300, so the device is not taken to have accepted it.
  net.QueueReply(echo(6, 1, 301));
  pass();
  EXPECT_TRUE(log->WaitFor("MBWrite Func(6)Dev(2)Reg(1) Error:Modbus Write response error."));
  EXPECT_FALSE(written(reg(2, 1)));
  // SetValue is not called again: the pending 300 is sent anew by the next pass.
  net.QueueReply(echo(6, 1, 300));
  pass();
  EXPECT_EQ(net.Requests().size(), 2u);
  EXPECT_TRUE(written(reg(2, 1)));
}

TEST_F(WriteMgr, TimeOutHoldsOtherPointsOfTheDeviceOffForAMinute) {
  mgr->Subscribe(1, reg(5, 1));
  mgr->Subscribe(1, reg(5, 2));
  mgr->SetValue(1, reg(5, 1));
  net.QueueFailure(kMBTimeOut, "TCPIP Network Time-out");
  EXPECT_FALSE(mgr->Step(&net));
  EXPECT_TRUE(log->WaitFor("MBWrite Func(6)Dev(5)Reg(1) CommErr:TCPIP Network Time-out"));

  // A value can be set while the device is held off; it waits until the minute is over.
  mgr->SetValue(2, reg(5, 2));
  clock.AdvanceMs(59000);
  pass();
  pass();
  EXPECT_EQ(net.Requests().size(), 1u);
  EXPECT_FALSE(written(reg(5, 2)));

  // 59 s and 1 s make the full minute. Now both values go out, including the one whose request
  // timed out.
  clock.AdvanceMs(1000);
  net.QueueReply(echo(6, 1, 1));
  net.QueueReply(echo(6, 2, 2));
  pass();
  EXPECT_EQ(net.Requests().size(), 3u);
  EXPECT_TRUE(written(reg(5, 1)));
  EXPECT_TRUE(written(reg(5, 2)));
}

TEST_F(WriteMgr, StepWritesTheOnePendingItemThenEndsThePass) {
  for (int r = 1; r <= 3; ++r) {
    mgr->Subscribe(1, reg(1, r));
    mgr->SetValue(r, reg(1, r));
    // Queued in register order, the order in which the pass will write them.
    net.QueueReply(echo(6, r, static_cast<uint16_t>(r)));
  }
  pass();
  ASSERT_EQ(net.Requests().size(), 3u);

  mgr->SetValue(20, reg(1, 2));
  net.QueueReply(echo(6, 2, 20));
  // Register 1 has nothing pending and is passed over within this call, which writes register 2.
  // The next call passes over register 3 and ends the pass.
  EXPECT_TRUE(mgr->Step(&net));
  EXPECT_EQ(net.Requests().back().pdu, (Bytes{6, 0, 1, 0, 20}));
  EXPECT_FALSE(mgr->Step(&net));
  // The 3 counts the points of the pass and not its writes, as this second pass sent a single one.
  EXPECT_TRUE(log->WaitFor("MBWrite Complete(3)", 2));
  EXPECT_TRUE(written(reg(1, 2)));
}

// A coil is switched with 0xFF00 (on) or 0x0000 (off), and the echo must
// carry that word.
struct CoilCase {
  int32_t value;
  // The word that must appear both in the request and in the echo.
  uint16_t wire;
};

TEST_F(WriteMgr, CoilWritesSendTheStandardOnAndOffWords) {
  const MBPointKey coil(9, 5, 17, 0, "Line1");
  mgr->Subscribe(1, coil);
  // Anything but zero switches the coil on, so 1, -1 and 100 share one word.
  for (const CoilCase& c : std::vector<CoilCase>{{1, 0xFF00}, {0, 0x0000}, {-1, 0xFF00}, {100, 0xFF00}}) {
    mgr->SetValue(c.value, coil);
    net.QueueReply(echo(5, 17, c.wire));
    pass();
    // Request and echo of a single write have the same bytes, so echo() also builds the expected
    // request: {5, 0x00, 0x10, 0xFF, 0x00} for coil 17 on.
    EXPECT_EQ(net.Requests().back().pdu, echo(5, 17, c.wire)) << c.value;
    EXPECT_TRUE(written(coil)) << c.value;
  }
  // A device that echoes the value itself did not take it.
  mgr->SetValue(1, coil);
  net.QueueReply(echo(5, 17, 1));
  pass();
  EXPECT_FALSE(written(coil));
}

TEST_F(WriteMgr, FailedTransactionOfAnotherFunctionIsNoWrite) {
  const MBPointKey other(1, 16, 1, 0, "Line1");
  mgr->Subscribe(1, other);
  mgr->SetValue(3, other);
  // A net error, unlike a time-out, brings no hold-off: the next pass tries again although the
  // clock has not moved.
  net.QueueFailure(kMBNetError, "Receive failed");
  pass();
  EXPECT_FALSE(written(other));
  // This reply does not carry the value 3. For function 16 the write counts without a comparison
  // with the value.
  net.QueueReply({16, 0, 0, 0, 1});
  pass();
  EXPECT_TRUE(written(other));
}
