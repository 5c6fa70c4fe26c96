// The runtime-backed transport on a device's cord: each transaction is the
// runtime's CommMBTransaction, made through the caller's RuntimeCall, and a
// runtime failure comes back as a result that holds its text.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "qvtoolslib/mbresult.h"
#include "runtime/rtqvnetwrapper.h"
#include "testing/fakes/model/fakecontrollerrt.h"

namespace {

// Answers "out of sync" with a result first, then a reply of one byte.
class OutOfSyncOnce : public FakeControllerRT {
 public:
  RTStatus CommMBTransaction(DefCord cord, int32_t address, const uint8_t* pdu, int32_t length, MBResult*& out,
                             bool wait) override {
    ++calls;
    lastAddress = address;
    lastDevice = cord.deviceAddress;
    sent.assign(pdu, pdu + length);
    waited = wait;
    if (calls == 1) {
      out = newMBResultError("stale", kMBNetError);
      return RTStatus{kRtCommNotSynced, "The comm is not in sync"};
    }
    out = newMBResultError("none", kMBNetError);
    RTStatus ok;
    ok.SetOk();
    return ok;
  }
  int calls = 0;
  int32_t lastAddress = 0, lastDevice = 0;
  std::vector<uint8_t> sent;
  bool waited = false;
};

DefCord deviceCord() {
  DefCord cord = DefCord::forController("Home");
  cord.level = kCordDevice;
  std::strncpy(cord.commName, "Line", sizeof cord.commName - 1);
  cord.deviceAddress = 7;
  return cord;
}

TEST(RTqvNetWrapperOnCord, EachTransactionGoesThroughTheCallersRuntimeCall) {
  OutOfSyncOnce rt;
  int repeats = 0;
  // The workbench's shape: the call again while the status says "not in sync".
  RuntimeCall resync = [&](const DefCord&, ControllerRT* runtime, const std::function<RTStatus()>& call) {
    EXPECT_EQ(runtime, &rt);
    RTStatus s = call();
    while (s.code == kRtCommNotSynced && repeats < 3) {
      ++repeats;
      s = call();
    }
    return s;
  };
  std::unique_ptr<RTqvNetWrapper> net(newRTqvNetWrapper(&rt, deviceCord(), resync));
  const uint8_t pdu[] = {0x46, 0x0E, 0x02};
  std::unique_ptr<MBResult> r(qvNet::Request(net.get(), 7, pdu, 3, true, 1000));
  ASSERT_NE(r, nullptr);
  EXPECT_STREQ(r->GetErrorText(), "none") << "the result of the repeated call, the first one dropped";
  EXPECT_EQ(rt.calls, 2);
  EXPECT_EQ(repeats, 1);
  EXPECT_EQ(rt.lastAddress, 7);
  EXPECT_EQ(rt.lastDevice, 7);
  EXPECT_EQ(rt.sent, (std::vector<uint8_t>{0x46, 0x0E, 0x02}));
  EXPECT_TRUE(rt.waited) << "always waits for the reply";
}

TEST(RTqvNetWrapperOnCord, FailuresComeBackAsResultsWithTheirText) {
  OutOfSyncOnce rt;
  std::unique_ptr<RTqvNetWrapper> once(newRTqvNetWrapper(&rt, deviceCord(), nullptr));
  const uint8_t pdu[] = {0x46, 0x08};
  std::unique_ptr<MBResult> r(once->Transaction(7, pdu, 2, true, 0));
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->GetState(), kMBNetError);
  EXPECT_STREQ(r->GetErrorText(), "The comm is not in sync");
  EXPECT_EQ(rt.calls, 1) << "without a RuntimeCall the call is made once";

  std::unique_ptr<RTqvNetWrapper> none(newRTqvNetWrapper(nullptr, deviceCord(), nullptr));
  std::unique_ptr<MBResult> n(none->Transaction(7, pdu, 2, true, 0));
  ASSERT_NE(n, nullptr);
  EXPECT_EQ(n->GetState(), kMBNetError);
  EXPECT_STREQ(n->GetErrorText(), "No runtime for the comm's controller");
}

}  // namespace
