// Block-value broadcasts: values of the controller's own blocks read
// through its data interface and sent to address 0 without waiting.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "model/controllerrt.h"
#include "qvtoolslib/mbresult.h"
#include "runtime/device/bcscanmgr.h"
#include "runtime/tests/fake_rtdata.h"
#include "runtime/tests/rtuline_fixture.h"
#include "testing/fakes/logcapture.h"
#include "testing/fakes/runtime/fakeqvnet.h"

namespace {

using Bytes = std::vector<uint8_t>;

DeviceBlockRefSet sources(const std::vector<std::string>& blocks) {
  DeviceBlockRefSet s;
  for (const std::string& b : blocks) s.insert(DeviceBlockRef(0, "Line1", b.c_str()));
  return s;
}

class BCScanMgrTest : public ::testing::Test {
 protected:
  // The pause is a static setting that outlives the fixture, so TearDown puts 20 back; otherwise
  // later tests in the same process would run with 0.
  void SetUp() override { qvNet::SetRequestPauseMs(0); }
  void TearDown() override { qvNet::SetRequestPauseMs(20); }

  FakeRTdata data;
  FakeQvNet net;
  // Declared after data, whose address it is given, so that it is destroyed first.
  std::unique_ptr<BCScanMgr> mgr{newBCScanMgr(&data)};
  int ownerA = 0, ownerB = 0;
};

TEST_F(BCScanMgrTest, AValueGoesToAddressZeroAsTagBigEndianAndFloatLittleEndian) {
  data.values["Supply"] = 21.5f;
  mgr->Subscribe(&ownerA, sources({"Supply"}));
  net.QueueNoResult();
  EXPECT_TRUE(mgr->Step(&net));
  const auto sent = net.Requests();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].address, 0);
  EXPECT_FALSE(sent[0].wait);
  // After 0x46 0x0D come two tag bytes, here 0, and the four bytes of the float, low byte first:
  // 21.5 is 0x41AC0000 and goes out as 00 00 AC 41.
  EXPECT_EQ(sent[0].pdu, (Bytes{0x46, 0x0D, 0x00, 0x00, 0x00, 0x00, 0xAC, 0x41}));
  ASSERT_EQ(data.asked.size(), 1u);
  // The value is asked for under "InternalComm" at address 0 with a stamp of all 0xFF, not under
  // the "Line1" the reference was built with.
  EXPECT_EQ(data.asked[0].level, 4);
  EXPECT_STREQ(data.asked[0].commName, "InternalComm");
  EXPECT_EQ(data.asked[0].deviceAddress, 0);
  for (uint8_t b : data.asked[0].deviceStamp) EXPECT_EQ(b, 0xFF);
}

TEST_F(BCScanMgrTest, APassOfTwoItemsIsTrueTrueFalseAndLogged) {
  LogCapture log;
  data.values["A"] = 1;
  data.values["B"] = 2;
  mgr->Subscribe(&ownerA, sources({"A", "B"}));
  EXPECT_TRUE(mgr->Step(&net));
  EXPECT_TRUE(mgr->Step(&net));
  // Each item takes one step; the step that finds none left returns false and logs the count of
  // the pass.
  EXPECT_FALSE(mgr->Step(&net));
  EXPECT_TRUE(log->WaitFor("BCScan Complete(2)"));
  EXPECT_TRUE(mgr->Step(&net));  // the next pass starts over
}

TEST_F(BCScanMgrTest, BlankNamesAreSkippedAndUnknownBlocksLoggedWithNothingSent) {
  LogCapture log;
  mgr->Subscribe(&ownerA, sources({" ,\t", "Missing"}));
  EXPECT_TRUE(mgr->Step(&net));
  EXPECT_TRUE(mgr->Step(&net));
  EXPECT_TRUE(net.Requests().empty());
  // The blank name used up a step but was never looked up; the one question was for Missing.
  EXPECT_EQ(data.asked.size(), 1u);
  EXPECT_TRUE(log->WaitFor("BCScan-GetV Err(Block not found)(0,Missing)"));
}

TEST_F(BCScanMgrTest, OwnersShareASourceUntilTheLastLeaves) {
  mgr->Subscribe(&ownerA, sources({"A", "B"}));
  mgr->Subscribe(&ownerB, sources({"A"}));
  mgr->Unsubscribe(&ownerA);
  EXPECT_TRUE(mgr->Step(&net));   // A
  // Only B left with ownerA, since ownerB still holds A. The pass is therefore one item long and
  // its second step ends it.
  EXPECT_FALSE(mgr->Step(&net));  // B is gone
  mgr->Unsubscribe(&ownerB);
  EXPECT_FALSE(mgr->Step(&net));
}

TEST_F(BCScanMgrTest, AFailedSendIsLogged) {
  LogCapture log;
  data.values["A"] = 3;
  mgr->Subscribe(&ownerA, sources({"A"}));
  net.QueueFailure(4, "COMM TX error");
  EXPECT_TRUE(mgr->Step(&net));
  EXPECT_TRUE(log->WaitFor("BCScan Err(COMM TX error)(0,A,3.000000)"));
}

class BCScanLineTest : public RtuLineTest {};

// On the emulated line the broadcast is recorded and never answered.
TEST_F(BCScanLineTest, TheBroadcastReachesTheLineAtAddressZero) {
  FakeRTdata data;
  data.values["Supply"] = 21.5f;
  std::unique_ptr<BCScanMgr> mgr(newBCScanMgr(&data));
  int owner = 0;
  mgr->Subscribe(&owner, sources({"Supply"}));
  CountedPtr<CommNet> net = Open();
  EXPECT_TRUE(mgr->Step(net.get()));
  // The broadcast does not wait for a reply, so Step can return before the line has taken in the
  // frame.
  ASSERT_TRUE(line_.WaitRequests(1));
  ASSERT_TRUE(line_.WaitQuiet());
  EXPECT_EQ(line_.Requests()[0], emuRtuFrame(0, {0x46, 0x0D, 0x00, 0x00, 0x00, 0x00, 0xAC, 0x41}));
}

}  // namespace
