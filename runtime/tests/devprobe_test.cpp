// The presence probe against a scripted net: the request it sends and what
// it makes of each answer.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "qvtoolslib/mbresult.h"
#include "runtime/devcommands.h"
#include "testing/fakes/runtime/fakeqvnet.h"

namespace {

using Bytes = std::vector<uint8_t>;

// One scripted answer and what the probe should make of it. `refused` marks a device that answered
// with an exception: it is present, so code and state are still those of a success.
struct ProbeCase {
  const char* what;
  std::function<void(FakeQvNet&)> script;
  int32_t code;
  int32_t state;
  bool refused;
  const char* text;
};

TEST(DeviceProbe, AnswersRefusalsAndFailures) {
  const ProbeCase cases[] = {
      {"the register", [](FakeQvNet& n) { n.QueueReply({0x03, 0x02, 0x12, 0x34}); }, kRtOk, kMBComplete, false, ""},
      {"a reply too short to read", [](FakeQvNet& n) { n.QueueReply({0x03}); }, kRtOk, kMBComplete, false, ""},
      {"an exception", [](FakeQvNet& n) { n.QueueReply({0x83, 0x02}); }, kRtOk, kMBComplete, true,
       "MB READ_HOLDING_REG Exception:ILLEGAL DATA ADDRESS"},
      {"a time-out", [](FakeQvNet& n) { n.QueueFailure(kMBTimeOut, "TCPIP Network Time-out"); }, kRtDeviceComm,
       kMBTimeOut, false, "TCPIP Network Time-out"},
      {"a port that does not open", [](FakeQvNet& n) { n.QueueFailure(kMBNotSent, "COM9 open failed"); },
       kRtDeviceComm, kMBNotSent, false, "COM9 open failed"},
      {"no result", [](FakeQvNet& n) { n.QueueNoResult(); }, kRtDeviceComm, kMBNotSent, false, ""},
  };
  for (const ProbeCase& c : cases) {
    SCOPED_TRACE(c.what);
    // A new net for each case, so no scripted reply or recorded request carries over.
    FakeQvNet net;
    c.script(net);
    DeviceProbe probe;
    // Old text must be cleared even by an outcome that brings none of its own, such as a plain
    // reply.
    probe.text = "left from before";
    RTStatus status;
    cmdProbeDevice(status, &net, 23, probe);
    EXPECT_EQ(status.code, c.code);
    EXPECT_EQ(probe.state, c.state);
    EXPECT_EQ(probe.refused, c.refused);
    EXPECT_EQ(probe.text, c.text);
    const auto sent = net.Requests();
    // One request and no repeat, even after a time-out.
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].address, 23);
    // Modbus function 3, read holding registers: start address 0x0064, which is 100, and a count
    // of one.
    EXPECT_EQ(sent[0].pdu, (Bytes{0x03, 0x00, 0x64, 0x00, 0x01}));
    EXPECT_TRUE(sent[0].wait);
  }
}

// A null net must not be used; it ends like a request that was never sent.
TEST(DeviceProbe, WithoutANet) {
  DeviceProbe probe;
  RTStatus status;
  cmdProbeDevice(status, nullptr, 1, probe);
  EXPECT_EQ(status.code, kRtDeviceComm);
  EXPECT_EQ(probe.state, kMBNotSent);
}

}  // namespace
