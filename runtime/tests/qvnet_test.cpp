// The call through which every caller reaches a transport.
#include <gtest/gtest.h>

#include <memory>
#include <thread>

#include "qvtoolslib/mbresult.h"
#include "runtime/qvnet.h"
#include "testing/fakes/runtime/fakeqvnet.h"

// Sends requests through qvNet::Request and checks that the address, PDU, wait flag and time-out
// arrive at the transport unchanged and that its result comes back as it is, null included. The
// fake answers from a script, so replies are queued before the requests and used up in that order.
// Each result belongs to the caller, which is why the tests put it in a unique_ptr at once.
TEST(QvNet, RequestPassesArgumentsAndResultThrough) {
  FakeQvNet net;
  net.QueueReply({0x03, 0x02, 0x00, 0x2A});
  net.QueueFailure(kMBNotSent, "Cannot open port");
  net.QueueNoResult();
  const uint8_t pdu[] = {0x03, 0x00, 0x09, 0x00, 0x01};

  std::unique_ptr<MBResult> a(qvNet::Request(&net, 7, pdu, 5, true, 300));
  ASSERT_TRUE(a);
  EXPECT_EQ(a->GetState(), kMBComplete);
  ASSERT_EQ(a->GetPduLength(), 4);
  EXPECT_EQ(a->GetPdu()[3], 0x2A);

  // Length 3 cuts the five-byte array short; the recorded PDU below must hold 3 bytes, not 5.
  std::unique_ptr<MBResult> b(qvNet::Request(&net, 8, pdu, 3, false, 0));
  ASSERT_TRUE(b);
  EXPECT_EQ(b->GetState(), kMBNotSent);
  EXPECT_STREQ(b->GetErrorText(), "Cannot open port");

  // A null result is passed on as null, unlike a failure, which is a result with state and text.
  // Callers must test the pointer before they read the state.
  std::unique_ptr<MBResult> c(qvNet::Request(&net, 9, pdu, 5, true, 0));
  EXPECT_FALSE(c);

  auto sent = net.Requests();
  ASSERT_EQ(sent.size(), 3u);
  EXPECT_EQ(sent[0].address, 7);
  EXPECT_EQ(sent[0].pdu, std::vector<uint8_t>(pdu, pdu + 5));
  EXPECT_TRUE(sent[0].wait);
  EXPECT_EQ(sent[0].timeoutMs, 300);
  EXPECT_EQ(sent[1].pdu.size(), 3u);
  EXPECT_FALSE(sent[1].wait);
  EXPECT_EQ(net.LockCount(), 0);  // Request itself takes no lock of the transport
}

TEST(QvNet, ThePauseHoldsNoLockOfTheTransport) {
  FakeQvNet net;
  net.QueueReply({0x06, 0x00, 0x01, 0x00, 0x01});
  // Another caller holds the transport: a request may pause meanwhile and
  // goes out once the holder lets go.
  net.Lock();
  std::unique_ptr<MBResult> result;
  std::thread caller([&] {
    const uint8_t pdu[] = {0x06, 0x00, 0x01, 0x00, 0x01};
    result.reset(qvNet::Request(&net, 1, pdu, 5, true, 0));
  });
  // Unlock has to come before join: a request that waits for the transport would otherwise never
  // finish. The result is read only after join, so it needs no lock of its own.
  net.Unlock();
  caller.join();
  ASSERT_TRUE(result);
  EXPECT_EQ(result->GetState(), kMBComplete);
}

TEST(QvNet, BaseTransactionAnswersNothing) {
  // Transaction is not overridden here, so the null below comes from the base class.
  struct Bare : qvNet {
    const uint8_t* GetLastRequest(int32_t& n) override { n = 0; return nullptr; }
    const uint8_t* GetLastResponse(int32_t& n) override { n = 0; return nullptr; }
    void Close() override {}
    void Lock() override {}
    void Unlock() override {}
    const char* GetName() override { return "bare"; }
    void SetServer(const qvNetSettings&) override {}
  } bare;
  const uint8_t pdu[] = {0x46, 0x03};
  EXPECT_EQ(qvNet::Request(&bare, 1, pdu, 2, true, 0), nullptr);
  EXPECT_EQ(qvNet::Request(nullptr, 1, pdu, 2, true, 0), nullptr);
}

TEST(FakeQvNet, ScriptRunsOutIntoATimeOutAndKeepsLastFrames) {
  FakeQvNet net;
  const uint8_t pdu[] = {0x46, 0x03};
  std::unique_ptr<MBResult> r(net.Transaction(4, pdu, 2, true, 0));
  ASSERT_TRUE(r);
  EXPECT_EQ(r->GetState(), kMBTimeOut);
  int32_t n = 0;
  const uint8_t* last = net.GetLastRequest(n);
  // The last request is kept as a frame without checksum: 1 address byte and 2 PDU bytes make 3.
  ASSERT_EQ(n, 3);
  EXPECT_EQ(last[0], 4);
  net.GetLastResponse(n);
  EXPECT_EQ(n, 0);
  qvNetSettings s;
  s.name = "COM3";
  s.number = 19200;
  net.SetServer(s);
  EXPECT_EQ(net.LastSettings().name, "COM3");
  EXPECT_EQ(net.LastSettings().number, 19200);
}
