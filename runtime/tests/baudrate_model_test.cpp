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
const Bytes kResetRequest = {0x46, 0x08};

TEST(SetBaudRate, RequestsByPortRateAndReset) {
  struct Case {
    const char* what;
    int32_t port, rate;
    BaudRateReset reset;
    std::vector<Bytes> pdus;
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
    // Any complete reply will do, even a refusal: only the reply's arrival counts.
    for (size_t i = 0; i < c.pdus.size(); ++i) net.QueueReply({0x46, 'B'});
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
    for (int32_t i = 0; i < c.failAt; ++i) net.QueueReply({0x46, 'A'});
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

TEST(SetBaudRate, ALongTransportTextIsCutTo255) {
  FakeQvNet net;
  net.QueueFailure(kMBNetError, std::string(400, 'x'));
  RTStatus st;
  cmdSetBaudRate(st, &net, 9, 0, 1, BaudRateReset::kPlainRequest);
  EXPECT_EQ(std::string(st.text), std::string(255, 'x'));
}

// The model read's body: the register as it stands and, when the
// identification answers, its record; the callers word the failures.
TEST(ReadModel, TheBodyKeepsTheRegisterAndTheIdentification) {
  FakeQvNet net;
  net.QueueReply({0x03, 0x02, 0x00, 0x95});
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
  EXPECT_EQ(net.Requests().size(), 6u) << "no identification after a failed register read";
}

}  // namespace
