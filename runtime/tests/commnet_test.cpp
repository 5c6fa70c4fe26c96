// The serial transport against the emulated controller line: frames as they
// go out, the reply checks and texts, the line's faults and recovery.
#include "runtime/commnet.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <thread>

#include "qvtoolslib/commport.h"
#include "qvtoolslib/mbresult.h"
#include "rtuline_fixture.h"
#include "runtime/commands/mbresponse.h"

namespace {

using Bytes = std::vector<uint8_t>;

class CommNetTest : public RtuLineTest {};

TEST_F(CommNetTest, RequestFrameCarriesAddressPduAndCrcLowByteFirst) {
  line_.Devices().Add(1).SetRegister(0, 0x1234);
  auto net = Open();
  auto r = Send(net.get(), 1, {0x03, 0x00, 0x00, 0x00, 0x01});
  ASSERT_EQ(r->GetState(), kMBComplete) << r->GetErrorText();
  const Bytes wire{0x01, 0x03, 0x00, 0x00, 0x00, 0x01, 0x84, 0x0A};
  ASSERT_EQ(line_.Requests().size(), 1u);
  EXPECT_EQ(line_.Requests()[0], wire);
  int32_t n = 0;
  const uint8_t* last = net->GetLastRequest(n);
  EXPECT_EQ(Bytes(last, last + n), wire);
  EXPECT_EQ(Pdu(r.get()), (Bytes{0x03, 0x02, 0x12, 0x34}));
  EXPECT_EQ(r->GetFrameLength(), 7);
  EXPECT_EQ(r->GetHeaderField(), 0);
  EXPECT_EQ(r->GetTransactionId(), 1);
  const uint8_t* got = net->GetLastResponse(n);
  EXPECT_EQ(Bytes(got, got + n), Bytes(r->GetFrame(), r->GetFrame() + 7));
  EXPECT_STREQ(net->GetName(), (line_.path() + "  115200-N-8-1").c_str());
  EXPECT_EQ(line_.Settings().bitsPerChar, 10);
}

TEST_F(CommNetTest, RequestOfMoreThan1024BytesIsRefusedBeforeWriting) {
  line_.Devices().Add(1);
  auto net = Open();
  Bytes pdu(1022, 0x11);
  pdu[0] = 0x46;
  pdu[1] = 0x7F;  // no such command: the device answers with an exception
  auto r = Send(net.get(), 1, pdu);
  EXPECT_EQ(r->GetState(), kMBBadReply);
  EXPECT_STREQ(r->GetErrorText(), "COMM Modbus command(len=1025), exceeds max length");

  pdu.resize(1021);
  r = Send(net.get(), 1, pdu, true, 500);
  ASSERT_EQ(r->GetState(), kMBComplete) << r->GetErrorText();
  EXPECT_EQ(Pdu(r.get()), (Bytes{0xC6, 0x01}));
  const auto sent = line_.Requests();
  ASSERT_EQ(sent.size(), 1u);  // the refused one never reached the line
  EXPECT_EQ(sent[0].size(), 1024u);
}

TEST_F(CommNetTest, SilentDeviceTimesOutAfterPortAndCallerTime) {
  line_.Devices().Add(1).SetSilent(true);
  auto net = Open(19200, 500);
  auto r = Send(net.get(), 1, {0x03, 0x00, 0x07, 0x00, 0x01}, true, 1500);
  EXPECT_EQ(r->GetState(), kMBTimeOut);
  EXPECT_STREQ(r->GetErrorText(), "COMM Receive timeout after(2000ms).");
  EXPECT_EQ(r->GetFrameLength(), 0);
}

TEST_F(CommNetTest, BrokenRepliesFailWithState5) {
  line_.Devices().Add(1);
  auto net = Open();
  const Bytes read{0x03, 0x00, 0x07, 0x00, 0x01};
  struct Case {
    EmuFault fault;
    int param;
    const char* text;
  } cases[] = {
      {EmuFault::kShort, 1, "COMM RX error (len=1, no CRC found)"},
      {EmuFault::kBadCrc, 0, "COMM RX error (CRC does not match)"},
  };
  for (const Case& c : cases) {
    line_.Inject(1, c.fault, 1, c.param);
    auto r = Send(net.get(), 1, read);
    EXPECT_EQ(r->GetState(), kMBBadReply) << c.text;
    EXPECT_STREQ(r->GetErrorText(), c.text);
  }
  auto r = Send(net.get(), 1, read);
  EXPECT_EQ(r->GetState(), kMBComplete) << r->GetErrorText();
}

TEST_F(CommNetTest, NoWaitReturnsAnEmptyFrameAndTheReplyIsDropped) {
  line_.Devices().Add(1).SetRegister(0, 7);
  auto net = Open();
  auto r = Send(net.get(), 1, {0x06, 0x00, 0x00, 0x00, 0x09}, false);
  EXPECT_EQ(r->GetState(), kMBComplete);
  EXPECT_EQ(r->GetFrameLength(), 0);
  EXPECT_EQ(r->GetPduLength(), 0);
  ASSERT_TRUE(line_.WaitRequests(1));
  r = SendOnQuietLine(net.get(), 1, {0x03, 0x00, 0x00, 0x00, 0x01});
  ASSERT_EQ(r->GetState(), kMBComplete) << r->GetErrorText();
  EXPECT_EQ(Pdu(r.get()), (Bytes{0x03, 0x02, 0x00, 0x09}));
}

TEST_F(CommNetTest, LateReplyDoesNotDisturbTheNextTransaction) {
  line_.Devices().Add(1).SetRegister(0, 0x0101);
  line_.Devices().Add(2).SetRegister(0, 0x0202);
  auto net = Open();
  const Bytes read{0x03, 0x00, 0x00, 0x00, 0x01};
  line_.Inject(1, EmuFault::kLate, 1, 800);
  auto r = Send(net.get(), 1, read);
  EXPECT_EQ(r->GetState(), kMBTimeOut);
  EXPECT_STREQ(r->GetErrorText(), "COMM Receive timeout after(400ms).");
  r = SendOnQuietLine(net.get(), 2, read);  // the late reply has passed the line
  ASSERT_EQ(r->GetState(), kMBComplete) << r->GetErrorText();
  EXPECT_EQ(Pdu(r.get()), (Bytes{0x03, 0x02, 0x02, 0x02}));
  r = Send(net.get(), 1, read);
  ASSERT_EQ(r->GetState(), kMBComplete) << r->GetErrorText();
  EXPECT_EQ(Pdu(r.get()), (Bytes{0x03, 0x02, 0x01, 0x01}));
}

// A late answer of device 1 that arrives while device 2 is asked is never
// taken for device 2's values.
TEST_F(CommNetTest, ReplyFromAnotherAddressIsRefused) {
  line_.Devices().Add(1).SetRegister(0, 0x0101);
  line_.Devices().Add(2).SetSilent(true);
  auto net = Open();
  const Bytes read{0x03, 0x00, 0x00, 0x00, 0x01};
  line_.Inject(1, EmuFault::kLate, 1, 1000);
  auto r = Send(net.get(), 1, read);
  EXPECT_EQ(r->GetState(), kMBTimeOut);
  r = Send(net.get(), 2, read, true, 1500);
  EXPECT_EQ(r->GetState(), kMBBadReply);
  EXPECT_STREQ(r->GetErrorText(), "COMM RX error (address 1, expected 2)");
}

TEST_F(CommNetTest, ChatterMakesTheLineBusyAndNothingIsWritten) {
  line_.Devices().Add(1);
  auto net = Open(19200);
  line_.Chatter(400);
  auto r = Send(net.get(), 1, {0x03, 0x00, 0x07, 0x00, 0x01});
  EXPECT_EQ(r->GetState(), kMBNetError);
  EXPECT_STREQ(r->GetErrorText(), "RS485 line is busy");
  ASSERT_TRUE(line_.WaitQuiet());
  EXPECT_TRUE(line_.Requests().empty());
  r = SendOnQuietLine(net.get(), 1, {0x03, 0x00, 0x07, 0x00, 0x01});
  EXPECT_EQ(r->GetState(), kMBComplete) << r->GetErrorText();
}

// A port whose receive thread is late: bytes have come that it has not read.
class LateReaderPort : public CommPort {
 public:
  explicit LateReaderPort(int* writes) : writes_(writes) {}
  void Configure(const char*, int32_t, char, int32_t, int32_t, int32_t) override {}
  const char* GetConfigText() override { return "late"; }
  void ClosePort() override {}
  bool Purge() override { return true; }
  bool Write(const uint8_t*, int, const char**) override {
    ++*writes_;
    return true;
  }
  void StartReceive(CommSink*, int, int) override {}
  void StopReceive() override {}
  bool InputWaiting() override { return true; }
  bool SetDTR(bool) override { return true; }
  bool SetRTS(bool) override { return true; }
  const char* GetErrorText() override { return ""; }

 private:
  int* writes_;
};

// Bytes that came before the request and that the receiver has not taken
// yet (a busy machine wakes it late) are a burst the line carries: the line
// is busy, nothing is written, and they are never taken for the reply.
TEST(CommNetLateReader, UnreadBytesMakeTheLineBusyAndNothingIsWritten) {
  int writes = 0;
  CountedPtr<CommNet> net(newCommNetOnPort(new LateReaderPort(&writes)));
  const uint8_t read[] = {0x03, 0x00, 0x07, 0x00, 0x01};
  std::unique_ptr<MBResult> r(qvNet::Request(net.get(), 1, read, 5, true, 0));
  EXPECT_EQ(r->GetState(), kMBNetError);
  EXPECT_STREQ(r->GetErrorText(), "RS485 line is busy");
  EXPECT_EQ(writes, 0);
}

TEST_F(CommNetTest, PortThatCannotOpenFailsUntilItsPathExists) {
  line_.Devices().Add(1, 41);
  const std::string link = folder_.file("l");
  CountedPtr<CommNet> net(newCommNet());
  net->SetPort(link.c_str(), 115200, 400);
  const Bytes read{0x03, 0x00, 0x07, 0x00, 0x01};
  for (int i = 0; i < 2; ++i) {
    auto r = Send(net.get(), 1, read);
    EXPECT_EQ(r->GetState(), kMBNotSent);
    EXPECT_STREQ(r->GetErrorText(), "COMM TX error (Communication error:(No such file or directory).)");
  }
  ASSERT_EQ(symlink(line_.path().c_str(), link.c_str()), 0);
  auto r = Send(net.get(), 1, read);
  ASSERT_EQ(r->GetState(), kMBComplete) << r->GetErrorText();
  EXPECT_EQ(Pdu(r.get()), (Bytes{0x03, 0x02, 0x00, 41}));
}

TEST_F(CommNetTest, ReplyAbove1024BytesFailsAndTheLineRecovers) {
  EmuDevice& d = line_.Devices().Add(1);
  d.SetBlocks(std::vector<EmuBlock>(300));  // 1200 bytes of floats
  d.SetPieceSize(0);                         // all in one reply
  auto net = Open();
  auto r = Send(net.get(), 1, {0x46, 0x04}, true, 500);
  EXPECT_EQ(r->GetState(), kMBNetError);
  EXPECT_STREQ(r->GetErrorText(), "Response too long, len=1205");
  r = SendOnQuietLine(net.get(), 1, {0x03, 0x00, 0x07, 0x00, 0x01});
  EXPECT_EQ(r->GetState(), kMBComplete) << r->GetErrorText();
}

TEST_F(CommNetTest, StandardFunctionsOverTheWire) {
  EmuDevice& d = line_.Devices().Add(3);
  d.SetRegister(20, 0xBEEF);
  d.SetBit(5, true);
  auto net = Open();
  auto r = Send(net.get(), 3, {0x03, 0x00, 0x14, 0x00, 0x01});
  MBReadHoldingRegResponse holding(r.get());
  EXPECT_TRUE(holding.IsOk()) << holding.GetErrorText();
  EXPECT_EQ(holding.GetValue(0), 0xBEEF);
  r = Send(net.get(), 3, {0x04, 0x00, 0x14, 0x00, 0x01});
  EXPECT_EQ(MBReadInputRegResponse(r.get()).GetValue(0), 0xBEEF);
  r = Send(net.get(), 3, {0x01, 0x00, 0x05, 0x00, 0x01});
  MBReadCoilRegResponse coil(r.get());
  EXPECT_TRUE(coil.IsOk()) << coil.GetErrorText();
  EXPECT_EQ(coil.GetValue(0), 1);
  r = Send(net.get(), 3, {0x02, 0x00, 0x06, 0x00, 0x01});
  EXPECT_EQ(MBReadDiscreteRegResponse(r.get()).GetValue(0), 0);
  r = Send(net.get(), 3, {0x05, 0x00, 0x06, 0xFF, 0x00});
  EXPECT_TRUE(MBWriteCoilRegResponse(r.get(), 6, static_cast<int16_t>(0xFF00)).IsOk());
  EXPECT_TRUE(d.Bit(6));
  r = Send(net.get(), 3, {0x06, 0x00, 0x15, 0x01, 0x02});
  EXPECT_TRUE(MBWriteSingleRegResponse(r.get(), 0x15, 0x0102).IsOk());
  EXPECT_EQ(d.Register(0x15), 0x0102);
  d.FailNext(2);
  r = Send(net.get(), 3, {0x03, 0x00, 0x14, 0x00, 0x01});
  MBReadHoldingRegResponse refused(r.get());
  EXPECT_STREQ(refused.GetErrorText(), "MB READ_HOLDING_REG Exception:ILLEGAL DATA ADDRESS");
}

// A reply ends as soon as it is complete (its length known, its CRC
// matching, 3.5 characters of silence behind it); the faults of a reply
// come out as they did when every reply waited for 25 ms of silence. Each
// case for a register read (length from its byte count) and a value scan
// (length from the device's table, told by the caller), each followed by a
// good exchange.
TEST_F(CommNetTest, FaultyRepliesFailAsBeforeWhateverTellsTheLength) {
  EmuDevice& d = line_.Devices().Add(1);
  d.SetRegister(0, 0x0A0B);
  // 8 bytes of floats: reply and extra bytes together go out within the
  // line's 10 ms lead, in one write, so nothing can part them.
  d.SetBlocks(std::vector<EmuBlock>(2));
  auto net = Open(19200);
  struct Request {
    Bytes pdu;
    int32_t replyPdu;  // what the caller tells (0: nothing)
    Bytes good;        // the PDU of the good reply
  } requests[] = {
      {{0x03, 0x00, 0x00, 0x00, 0x01}, 0, {0x03, 0x02, 0x0A, 0x0B}},
      {{0x46, 0x04}, 10, [&d] {
         Bytes pdu{0x46, 0x44};
         const Bytes area = d.ValueArea();
         pdu.insert(pdu.end(), area.begin(), area.end());
         return pdu;
       }()},
  };
  struct Case {
    EmuFault fault;
    int param;
    int32_t state;
    const char* text;
  } cases[] = {
      {EmuFault::kShort, 6, kMBBadReply, "COMM RX error (CRC does not match)"},      // cut short
      {EmuFault::kExtra, 3, kMBBadReply, "COMM RX error (CRC does not match)"},      // bytes right behind
      {EmuFault::kForeign, 7, kMBBadReply, "COMM RX error (address 7, expected 1)"},  // another address
  };
  for (const Request& q : requests) {
    for (const Case& c : cases) {
      line_.Inject(1, c.fault, 1, c.param);
      auto r = SendSized(net.get(), 1, q.pdu, q.replyPdu);
      EXPECT_EQ(r->GetState(), c.state) << c.text;
      EXPECT_STREQ(r->GetErrorText(), c.text);
      r = SendOnQuietLine(net.get(), 1, q.pdu, q.replyPdu);
      ASSERT_EQ(r->GetState(), kMBComplete) << c.text << ": " << r->GetErrorText();
      EXPECT_EQ(Pdu(r.get()), q.good) << c.text;
    }
    // An exception reply is whole at 5 bytes and reaches the caller.
    d.FailNext(2);
    auto r = SendSized(net.get(), 1, q.pdu, q.replyPdu);
    ASSERT_EQ(r->GetState(), kMBComplete) << r->GetErrorText();
    EXPECT_EQ(Pdu(r.get()), (Bytes{static_cast<uint8_t>(q.pdu[0] | 0x80), 0x02}));
    r = SendSized(net.get(), 1, q.pdu, q.replyPdu);
    EXPECT_EQ(Pdu(r.get()), q.good);
  }
}

// Noise 15 ms after a complete reply (more than 3.5 characters, less than
// the 25 ms gap) is a burst of its own: the reply is taken, and the noise is
// never taken for the next reply. A reader that a busy machine wakes only
// after the noise has come sees one burst, longer than the reply, and
// refuses it whole; either way the next reply is clean. A reply whose length
// nothing tells still waits for the gap and takes in noise 5 ms behind it
// (well inside the gap, so that a loaded machine's late line thread still
// puts it there).
TEST_F(CommNetTest, BytesAfterACompleteReplyAreNeverTheNextReply) {
  EmuDevice& d = line_.Devices().Add(1);
  d.SetRegister(0, 0x0102);
  d.SetBlocks(std::vector<EmuBlock>(4));
  const Bytes area = d.ValueArea();
  auto net = Open(9600);
  const Bytes read{0x03, 0x00, 0x00, 0x00, 0x01};
  const Bytes scan{0x46, 0x04};
  const int32_t scanReply = static_cast<int32_t>(area.size()) + 2;

  auto takenOrRefusedWhole = [](MBResult* t) {
    if (t->GetState() == kMBComplete) return true;
    return t->GetState() == kMBBadReply && std::string(t->GetErrorText()) == "COMM RX error (CRC does not match)";
  };
  line_.Inject(1, EmuFault::kTrail, 1, 15);
  auto r = SendSized(net.get(), 1, read, 0);
  ASSERT_TRUE(takenOrRefusedWhole(r.get())) << r->GetErrorText();
  if (r->GetState() == kMBComplete) {
    EXPECT_EQ(Pdu(r.get()), (Bytes{0x03, 0x02, 0x01, 0x02}));
  }
  line_.Inject(1, EmuFault::kTrail, 1, 15);
  r = SendOnQuietLine(net.get(), 1, scan, scanReply);
  ASSERT_TRUE(takenOrRefusedWhole(r.get())) << r->GetErrorText();
  if (r->GetState() == kMBComplete) {
    EXPECT_EQ(r->GetPduLength(), scanReply);
    EXPECT_EQ(Bytes(r->GetPdu() + 2, r->GetPdu() + r->GetPduLength()), area);
  }
  r = SendOnQuietLine(net.get(), 1, read);
  ASSERT_EQ(r->GetState(), kMBComplete) << r->GetErrorText();
  EXPECT_EQ(Pdu(r.get()), (Bytes{0x03, 0x02, 0x01, 0x02}));

  line_.Inject(1, EmuFault::kTrail, 1, 5);
  r = SendSized(net.get(), 1, scan, 0);
  EXPECT_EQ(r->GetState(), kMBBadReply);
  EXPECT_STREQ(r->GetErrorText(), "COMM RX error (CRC does not match)");
}

TEST_F(CommNetTest, TwoThreadsSendingAtOnceBothComplete) {
  line_.Devices().Add(1).SetRegister(0, 0x0101);
  line_.Devices().Add(2).SetRegister(0, 0x0202);
  auto net = Open();
  auto worker = [&net](uint8_t address, int* good) {
    for (int i = 0; i < 8; ++i) {
      auto r = Send(net.get(), address, {0x03, 0x00, 0x00, 0x00, 0x01});
      if (r->GetState() == kMBComplete && Pdu(r.get()) == Bytes{0x03, 0x02, address, address}) ++*good;
    }
  };
  int good1 = 0, good2 = 0;
  std::thread a(worker, 1, &good1);
  std::thread b(worker, 2, &good2);
  a.join();
  b.join();
  EXPECT_EQ(good1, 8);
  EXPECT_EQ(good2, 8);
}

}  // namespace
