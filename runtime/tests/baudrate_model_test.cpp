// The two device commands the workbench and the field programs share: a
// port's baud-rate change and the model read, against a scripted net.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "qvtoolslib/mbresult.h"
#include "runtime/devcommands.h"
#include "testing/fakes/runtime/fakeqvnet.h"

namespace {

using Bytes = std::vector<uint8_t>;

const Bytes kModeRequest = {0x46, 0x0E, 0x02};
// Sent last, and only with BaudRateReset::kPlainRequest; with kByCaller the sequence ends after
// the register write.
const Bytes kResetRequest = {0x46, 0x08};

TEST(SetBaudRate, RequestsByPortRateAndReset) {
  struct Case {
    const char* what;
    // Both are indexes. The port picks the register, 0x0C for port 0 and 0x0D for port 1, and the
    // value written is the rate plus one: port 1 with rate 3 gives {0x06, 0x00, 0x0D, 0x00, 0x04}.
    int32_t port, rate;
    BaudRateReset reset;
    std::vector<Bytes> pdus;
    // Parallel to pdus, one entry for each request. The reset has a timeout of 0 and is still sent
    // as a waiting request, like the other two.
    std::vector<int32_t> timeouts;
  };
  const Case cases[] = {
      {"COM2 57600 with the reset", 1, 3, BaudRateReset::kPlainRequest,
       {kModeRequest, {0x06, 0x00, 0x0D, 0x00, 0x04}, kResetRequest}, {1000, 1000, 0}},
      {"COM1 9600 with the reset", 0, 0, BaudRateReset::kPlainRequest,
       {kModeRequest, {0x06, 0x00, 0x0C, 0x00, 0x01}, kResetRequest}, {1000, 1000, 0}},
      {"COM1 115200, the caller resets", 0, 4, BaudRateReset::kByCaller,
       {kModeRequest, {0x06, 0x00, 0x0C, 0x00, 0x05}}, {1000, 1000}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FakeQvNet net;
    // Each step gets the reply it expects: the acknowledge, the echo.
    for (const Bytes& pdu : c.pdus) net.QueueReply(pdu[0] == 0x06 ? pdu : Bytes{0x46, 'A'});
    RTStatus st;
    EXPECT_TRUE(cmdSetBaudRate(st, &net, 6, c.port, c.rate, c.reset).IsOk()) << st.text;
    const auto sent = net.Requests();
    ASSERT_EQ(sent.size(), c.pdus.size());
    for (size_t i = 0; i < sent.size(); ++i) {
      EXPECT_EQ(sent[i].address, 6);
      EXPECT_EQ(sent[i].pdu, c.pdus[i]) << i;
      EXPECT_TRUE(sent[i].wait);
      EXPECT_EQ(sent[i].timeoutMs, c.timeouts[i]) << i;
    }
  }
}

TEST(SetBaudRate, AFailedStepStopsTheSequenceWithItsText) {
  struct Case {
    const char* what;
    int32_t failAt;  // the request that fails
    // True makes the net give no result, so there is no transport text to pass on and the command
    // reports "No reply"; otherwise the queued "Time-out" must come through unchanged.
    bool noResult;
    const char* text;
  };
  const Case cases[] = {
      {"mode times out", 0, false, "Time-out"},
      {"rate times out", 1, false, "Time-out"},
      {"reset times out", 2, false, "Time-out"},
      {"no result at all", 1, true, "No reply"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FakeQvNet net;
    // Replies for the steps before the failing one: the acknowledge, then the echo for port 0 and
    // rate 1, which is register 0x0C and value 2. failAt is at most 2, so the loop stays within
    // these two.
    const Bytes good[] = {{0x46, 'A'}, {0x06, 0x00, 0x0C, 0x00, 0x02}};
    for (int32_t i = 0; i < c.failAt; ++i) net.QueueReply(good[i]);
    if (c.noResult) {
      net.QueueNoResult();
    } else {
      net.QueueFailure(kMBTimeOut, "Time-out");
    }
    RTStatus st;
    cmdSetBaudRate(st, &net, 9, 0, 1, BaudRateReset::kPlainRequest);
    EXPECT_EQ(st.code, kRtDeviceComm);
    EXPECT_STREQ(st.text, c.text);
    EXPECT_EQ(net.Requests().size(), static_cast<size_t>(c.failAt + 1));
  }
}

// A reply that is not the step's acknowledge or echo fails the step as a
// silence does: no rate is reported set after an exception or a refusal.
TEST(SetBaudRate, ARefusedStepStopsTheSequenceWithItsText) {
  const Bytes echo = {0x06, 0x00, 0x0C, 0x00, 0x02};
  struct Case {
    const char* what;
    // Only the last reply is wrong, so the number of replies is also the number of requests
    // expected.
    std::vector<Bytes> replies;
    const char* text;
  };
  // An exception reply carries the request's function code with 0x80 set: 0x46 comes back as 0xC6
  // and 0x06 as 0x86. An unknown mode answer is printed in hex, so 'C' shows as 43. The rate echo
  // must match in function code, register and value, and each mismatch has its own text.
  const Case cases[] = {
      {"mode answered with an exception", {{0xC6, 0x01}}, "DoSetModbusMode error:Exception Response(01)  len=2"},
      {"mode refused", {{0x46, 'B'}}, "DoSetModbusMode not accepted"},
      {"mode answered with another code", {{0x46, 'C'}}, "DoSetModbusMode not acknowledged  rsp code=(43)"},
      {"rate answered with an exception", {{0x46, 'A'}, {0x86, 0x02}},
       "MB WRITE_SINGLE_REG Exception:ILLEGAL DATA ADDRESS"},
      {"rate answered with an acknowledge", {{0x46, 'A'}, {0x46, 'A'}},
       "MB WRITE_SINGLE_REG Wrong response function code=0x46"},
      {"rate echoed with another value", {{0x46, 'A'}, {0x06, 0x00, 0x0C, 0x00, 0x03}},
       "MB WRITE_SINGLE_REG wrong value response"},
      {"rate echoed for another register", {{0x46, 'A'}, {0x06, 0x00, 0x0D, 0x00, 0x02}},
       "MB WRITE_SINGLE_REG wrong register response"},
      {"reset answered with an exception", {{0x46, 'A'}, echo, {0xC6, 0x01}},
       "Device Reset error:Exception Response(01)  len=2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FakeQvNet net;
    for (const Bytes& r : c.replies) net.QueueReply(r);
    RTStatus st;
    EXPECT_FALSE(cmdSetBaudRate(st, &net, 9, 0, 1, BaudRateReset::kPlainRequest).IsOk());
    EXPECT_EQ(st.code, kRtBadReply);
    EXPECT_STREQ(st.text, c.text);
    EXPECT_EQ(net.Requests().size(), c.replies.size()) << "nothing after the failed step";
  }
}

TEST(SetBaudRate, ALongTransportTextIsCutTo255) {
  FakeQvNet net;
  net.QueueFailure(kMBNetError, std::string(400, 'x'));
  RTStatus st;
  cmdSetBaudRate(st, &net, 9, 0, 1, BaudRateReset::kPlainRequest);
  // Building a std::string reads up to the terminator, so this also checks that the cut text is
  // terminated.
  EXPECT_EQ(std::string(st.text), std::string(255, 'x'));
}

// The model read's body: the register as it stands and, when the
// identification answers, its record; the callers word the failures.
TEST(ReadModel, TheBodyKeepsTheRegisterAndTheIdentification) {
  FakeQvNet net;
  net.QueueReply({0x03, 0x02, 0x00, 0x95});
  // A failed identification does not fail the read: the call still returns true, with the register
  // value kept and identified false.
  net.QueueFailure(kMBTimeOut, "Time-out");
  ModelRead read;
  ASSERT_TRUE(readModelAndIdent(&net, 4, read));
  EXPECT_EQ(read.reg.value, 0x95);
  EXPECT_FALSE(read.identified);

  Bytes reply(2 + 58, 0);
  reply[0] = 0x46;
  reply[1] = 67;
  reply[2 + 4] = 51;    // the model byte
  reply[2 + 9] = 0x07;  // stamp byte 1
  net.QueueReply({0x03, 0x02, 0x00, 0x95});
  net.QueueReply(reply);
  ModelRead again;
  ASSERT_TRUE(readModelAndIdent(&net, 4, again));
  EXPECT_TRUE(again.identified);
  EXPECT_EQ(again.ident.model, 51);
  // The stamp is put together low byte first: record byte 9 lands in bits 8 to 15, so the 0x07
  // stored there is 7 after the shift.
  EXPECT_EQ((again.ident.stamp >> 8) & 0xFF, 7u);

  net.QueueReply({0x83, 0x02});
  ModelRead refused;
  EXPECT_FALSE(readModelAndIdent(&net, 4, refused));
  EXPECT_TRUE(refused.reg.refused);
  EXPECT_EQ(refused.reg.exceptionCode, 2);
  net.QueueFailure(kMBTimeOut, "Time-out");
  ModelRead silent;
  EXPECT_FALSE(readModelAndIdent(&net, 4, silent));
  EXPECT_FALSE(silent.reg.refused);
  EXPECT_EQ(silent.reg.text, "Time-out");
  // Two requests for each of the first two reads, one each for the refused and the silent one: 2 +
  // 2 + 1 + 1.
  EXPECT_EQ(net.Requests().size(), 6u) << "no identification after a failed register read";
}

}  // namespace
