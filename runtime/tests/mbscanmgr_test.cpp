// The Modbus point scan manager against the scripted transport, with the
// fake clock for its one-minute hold-off and the capturing log sink.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "runtime/device/mbscanmgr.h"
#include "runtime/qvnet.h"
#include "testing/fakes/fakeclock.h"
#include "testing/fakes/logcapture.h"
#include "testing/fakes/runtime/fakeqvnet.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Fixture with a fresh clock, log, net and manager for each test. The clock and the log are
// declared ahead of mgr, so they are built before the manager and destroyed after it. The request
// pause is static, so TearDown has to set it back.
struct ScanMgr : ::testing::Test {
  void SetUp() override { qvNet::SetRequestPauseMs(0); }
  void TearDown() override { qvNet::SetRequestPauseMs(20); }

  static MBPointKey holding(int32_t device, int32_t reg) { return MBPointKey(device, 3, reg, 0, "Line1"); }
  // Builds a one-register reply, high byte first: 0x1234 gives {3, 2, 0x12, 0x34}.
  static Bytes regReply(uint16_t v) { return {3, 2, static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v & 0xFF)}; }
  // Fails the test if the point is unknown. The start value of -1 lies outside the 0 to 65535 a
  // register can give, so a value left unset shows.
  int32_t valueOf(const MBPointKey& key) {
    int32_t value = -1;
    uint64_t time = 0;
    EXPECT_TRUE(mgr->GetValue(key, value, time));
    return value;
  }
  // The device addresses in the order the requests went out, which shows at once which devices a
  // pass skipped.
  std::vector<uint8_t> addresses() {
    std::vector<uint8_t> out;
    for (const auto& s : net.Requests()) out.push_back(s.address);
    return out;
  }

  FakeClock clock;
  LogCapture log;
  FakeQvNet net;
  std::unique_ptr<MBScanMgr> mgr{newMBScanMgr()};
};

}  // namespace

TEST_F(ScanMgr, PassOfThreeItemsEndsWithTheCompleteLine) {
  for (int reg = 1; reg <= 3; ++reg) mgr->Subscribe(7, holding(1, reg));
  net.QueueReply(regReply(11));
  net.QueueReply(regReply(22));
  // A register is read unsigned: 0xFFFF must come out as 65535 and not as -1.
  net.QueueReply(regReply(0xFFFF));
  EXPECT_TRUE(mgr->Step(&net));
  EXPECT_TRUE(mgr->Step(&net));
  EXPECT_TRUE(mgr->Step(&net));
  // Three items take three true steps. The fourth call finds nothing left, ends the pass and
  // returns false.
  EXPECT_FALSE(mgr->Step(&net));
  EXPECT_TRUE(log->WaitFor("MBScan Complete(3)"));

  // Function code, register - 1, quantity 1, big-endian.
  const auto sent = net.Requests();
  // ASSERT and not EXPECT, since the lines below index into sent.
  ASSERT_EQ(sent.size(), 3u);
  EXPECT_EQ(sent[0].pdu, (Bytes{3, 0, 0, 0, 1}));
  EXPECT_EQ(sent[2].pdu, (Bytes{3, 0, 2, 0, 1}));
  EXPECT_TRUE(sent[0].wait);
  EXPECT_EQ(sent[0].timeoutMs, 0);
  EXPECT_EQ(valueOf(holding(1, 1)), 11);
  EXPECT_EQ(valueOf(holding(1, 3)), 65535);
}

TEST_F(ScanMgr, NothingToReadEndsAtOnce) { EXPECT_FALSE(mgr->Step(&net)); }

TEST_F(ScanMgr, OwnersShareAnItemUntilBothLeave) {
  mgr->Subscribe(1, MBPointKey(4, 3, 10, 0, "Line1"));
  // The second owner comes with a device's source set and another format:
  // the same point.
  MBSourceSet sources;
  // Differs from owner 1's point in the format alone (2 against 0), so it joins that item and adds
  // no new one.
  sources.insert(MBSourceRec(4, 3, 10, 2, "Line1"));
  sources.insert(MBSourceRec(4, 4, 10, 0, "Line1"));
  mgr->SubscribeSet(2, sources);
  // Another comm name, even in case only, is another point.
  mgr->Subscribe(3, MBPointKey(4, 3, 10, 0, "line1"));

  // The replies are queued in the order the items were created: function 3, function 4, then the
  // point on "line1".
  net.QueueReply(regReply(1));
  net.QueueReply({4, 2, 0, 2});
  net.QueueReply(regReply(3));
  while (mgr->Step(&net)) {
  }
  // Four subscriptions make three items, so a full pass sends three requests.
  EXPECT_EQ(net.Requests().size(), 3u);
  // Format 9 was never subscribed; the lookup ignores the format and still finds the point.
  EXPECT_EQ(valueOf(MBPointKey(4, 3, 10, 9, "Line1")), 1);
  EXPECT_EQ(valueOf(MBPointKey(4, 4, 10, 0, "Line1")), 2);
  EXPECT_EQ(valueOf(MBPointKey(4, 3, 10, 0, "line1")), 3);

  mgr->Unsubscribe(1);
  // Owner 2 still holds the item, so it outlives owner 1 and keeps the value read earlier.
  EXPECT_EQ(valueOf(MBPointKey(4, 3, 10, 0, "Line1")), 1);
  mgr->Unsubscribe(2);
  int32_t value = 0;
  uint64_t time = 0;
  EXPECT_FALSE(mgr->GetValue(MBPointKey(4, 3, 10, 0, "Line1"), value, time));
  EXPECT_FALSE(mgr->GetValue(MBPointKey(4, 4, 10, 0, "Line1"), value, time));
  EXPECT_EQ(valueOf(MBPointKey(4, 3, 10, 0, "line1")), 3);
}

TEST_F(ScanMgr, TimeOutHoldsTheDeviceOffForAMinuteWhileOthersAreRead) {
  mgr->Subscribe(1, holding(5, 1));
  mgr->Subscribe(1, holding(5, 2));
  mgr->Subscribe(1, holding(6, 1));
  // One failure is enough for this pass: the second point of device 5 and the point of device 6
  // are not asked after it.
  net.QueueFailure(kMBTimeOut, "TCPIP Network Time-out");
  EXPECT_FALSE(mgr->Step(&net));  // the time-out ends the pass
  EXPECT_TRUE(log->WaitFor("MB Scan Func(3)Dev(5)Reg(1) CommError:TCPIP Network Time-out"));

  // For the next 60 s device 5 costs nothing; device 6 is read every pass.
  for (int pass = 0; pass < 3; ++pass) {
    // Only device 6 uses up a reply. The passes run 0, 19 and 38 s after the time-out and read 60,
    // 61 and 62.
    net.QueueReply(regReply(static_cast<uint16_t>(60 + pass)));
    while (mgr->Step(&net)) {
    }
    clock.AdvanceMs(19000);
  }
  EXPECT_EQ(addresses(), (std::vector<uint8_t>{5, 6, 6, 6}));
  EXPECT_EQ(valueOf(holding(6, 1)), 62);
  // A held-off point can still be looked up and shows the 0 it was created with.
  EXPECT_EQ(valueOf(holding(5, 2)), 0);

  // The loop moved the clock by 3 x 19 = 57 s, so these 3 s reach the minute exactly, and at that
  // moment the device is asked again.
  clock.AdvanceMs(3000);  // 60 s after the time-out
  net.QueueReply(regReply(51));
  net.QueueReply(regReply(52));
  net.QueueReply(regReply(61));
  while (mgr->Step(&net)) {
  }
  EXPECT_EQ(addresses(), (std::vector<uint8_t>{5, 6, 6, 6, 5, 5, 6}));
  EXPECT_EQ(valueOf(holding(5, 2)), 52);
}

// Of twelve failures in a row, the first and the twelfth are logged; numbers 2 to 11 are silent.
TEST_F(ScanMgr, FailuresAreReportedFirstAndThenEveryEleventh) {
  mgr->Subscribe(1, holding(2, 8));
  auto pass = [&] {
    while (mgr->Step(&net)) {
    }
  };
  net.QueueReply(regReply(5));
  pass();
  const std::string error = "MBScanMgr:MB Scan Func(3)Dev(2)Reg(8) Error:Modbus Read response error.";
  auto errors = [&] {
    int n = 0;
    // Adds 1 for a line that equals the whole error text, so other log lines do not count.
    for (const auto& line : log->Lines()) n += line == error;
    return n;
  };
  for (int i = 1; i <= 11; ++i) {
    net.QueueReply({0x83, 0x02});  // illegal data address
    pass();
  }
  // One good pass and eleven failed ones make 12 Complete lines. Waiting for the twelfth makes
  // sure the error lines of the earlier passes are in before they are counted.
  ASSERT_TRUE(log->WaitFor("MBScan Complete(1)", 12));
  EXPECT_EQ(errors(), 1);
  net.QueueReply({0x83, 0x02});
  pass();
  ASSERT_TRUE(log->WaitFor("MBScan Complete(1)", 13));
  EXPECT_EQ(errors(), 2);
  EXPECT_EQ(valueOf(holding(2, 8)), 5);  // a failed read keeps the value
}

TEST_F(ScanMgr, ValueOfAPointNeverReadIsZeroAtItsCreationTime) {
  int32_t value = -1;
  uint64_t time = 0;
  EXPECT_FALSE(mgr->GetValue(holding(1, 1), value, time));
  // Taken before Subscribe. The fake clock moves only through AdvanceMs, so this is the exact
  // creation time.
  const uint64_t created = clock.UtcNow();
  mgr->Subscribe(1, holding(1, 1));
  clock.AdvanceMs(5000);
  ASSERT_TRUE(mgr->GetValue(holding(1, 1), value, time));
  EXPECT_EQ(value, 0);
  EXPECT_EQ(time, created);
  net.QueueReply(regReply(9));
  EXPECT_TRUE(mgr->Step(&net));
  ASSERT_TRUE(mgr->GetValue(holding(1, 1), value, time));
  EXPECT_EQ(time, clock.UtcNow());
}

// Replies to one-point reads: a coil or discrete input that is on reads 1
// whatever the padding bits; a byte count or PDU too short fails the read.
struct ReadCase {
  int32_t function;
  Bytes reply;
  // Whether the read counts. It is checked through the time: a failed read leaves the creation
  // time in place.
  bool good;
  int32_t value;
};

TEST_F(ScanMgr, ReadsTakeTheirValueThroughTheCheckedReply) {
  // Rows that fail expect 0, the value of a point never read. {1, 2, 0x01, 0x00} fails because one
  // coil needs a byte count of 1, and the last row because a function 3 reply answers a function 4
  // request.
  const std::vector<ReadCase> table = {
      {1, {1, 1, 0x01}, true, 1},
      {1, {1, 1, 0x00}, true, 0},
      {1, {1, 1, 0xFF}, true, 1},
      {1, {1, 1, 0xFE}, true, 0},
      {2, {2, 1, 0x01}, true, 1},
      {1, {1, 1}, false, 0},
      {1, {1, 2, 0x01, 0x00}, false, 0},
      {3, {3, 2, 0x12}, false, 0},
      {3, {3, 2, 0x12, 0x34}, true, 0x1234},
      {4, {4, 2, 0xAB, 0xCD}, true, 0xABCD},
      {4, {3, 2, 0xAB, 0xCD}, false, 0},
  };
  for (const ReadCase& c : table) {
    // A new manager for each row, so no value, time or failure count carries over from the row
    // before.
    std::unique_ptr<MBScanMgr> m(newMBScanMgr());
    const MBPointKey key(1, c.function, 1, 0, "Line1");
    m->Subscribe(1, key);
    // Without this step the creation time would equal the read time, and the last check could not
    // tell a good read from a failed one.
    clock.AdvanceMs(1000);  // a good read takes the time of the read
    net.QueueReply(c.reply);
    EXPECT_TRUE(m->Step(&net));
    int32_t value = -1;
    uint64_t time = 0;
    ASSERT_TRUE(m->GetValue(key, value, time));
    EXPECT_EQ(value, c.value) << "function " << c.function << " reply length " << c.reply.size();
    EXPECT_EQ(time == clock.UtcNow(), c.good);
  }
}
