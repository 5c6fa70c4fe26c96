// The comms whose transport runs over TCP services: a VeyNet comm (through
// the VeyNet stand-in) and a server-gateway comm (through the server end on
// a loopback port) scan the emulated controllers like any other comm, and a
// meter that does not answer behind the server costs what it does on a line.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "model/commdef.h"
#include "model/commportdef.h"
#include "model/devicedef.h"
#include "runtime/commrtdev.h"
#include "runtime/mbpointitems.h"
#include "runtime/tests/srvgw_peer.h"
#include "testing/fakes/fakeclock.h"
#include "testing/fakes/runtime/fakeqvnet.h"
#include "testing/p1/emudevice.h"
#include "testing/p1/veynetstub.h"
#include "testing/runtime/devrt_fixture.h"

namespace {

CountedPtr<CommDef> commOf(int32_t portKind, int32_t address) {
  CountedPtr<CommDef> c(newCommDef(portKind, 0, "Line1"));
  CountedPtr<DeviceDef> d(newDefaultDevice(14, "Dev", address, 0));
  while (d->countBlocks(kAllBlocksMask) > 0) d->removeBlock(0);
  d->setScanMode(SCAN_ON);
  c->addDevice(d, -1);
  return c;
}

// One cycle of a comm driven by the test; answers whether its device's
// values became available.
// The comm's gateway is the peer on loopback, user "Op" with "secret".
void pointAtServer(CommDef* def, int port) {
  ServerGatewayDef* g = def->getPortDef()->serverGateway();
  g->setHost("127.0.0.1");
  g->setTcpPort(port);
  g->setUserName("Op");
  g->setPassword("secret");
  g->setNetworkId(0);
}

bool scanOnce(CommDef* def) {
  CommRTDevSetup setup;
  setup.startThread = false;
  setup.recorder = CountedPtr<HistRecorderRT>();
  std::unique_ptr<CommRTDevice> rt(newCommRTDevWith(def, nullptr, 5.0, setup));
  CommRTDevCycle* cycle = commRTDevCycle(rt.get());
  cycle->StartWork();
  while (cycle->CycleStep()) {
  }
  DefCord cord;
  def->getDeviceAt(0)->getCord(cord);
  bool ready = false;
  EXPECT_TRUE(rt->IsDevDataReady(cord, ready).IsOk());
  return ready;
}

class CommRTDevTcpKinds : public ::testing::Test {
 protected:
  void SetUp() override { qvNet::SetRequestPauseMs(0); }
  void TearDown() override { qvNet::SetRequestPauseMs(20); }
  FakeClock clock_;
  EmuDeviceSet devices_;
};

TEST_F(CommRTDevTcpKinds, AVeyNetCommScansThroughTheService) {
  CountedPtr<CommDef> def = commOf(PK_VEYNET, 3);
  devices_.Add(3).SetStamp(programStamp(def->getDeviceAt(0)));
  VeyNetStub stub(devices_, "Op", "pass word");
  VeynetDef* v = def->getPortDef()->veynet();
  v->setHost("127.0.0.1");
  v->setTcpPort(stub.Port());
  v->setUserName("Op");
  v->setPassword("pass word");
  v->setDriverId(1);
  v->setUseTcp(0);
  EXPECT_TRUE(scanOnce(def.get()));
  EXPECT_EQ(stub.Logins(), 1);
  EXPECT_GE(stub.Paths().size(), 3u);  // login, identification, scan
}

TEST_F(CommRTDevTcpKinds, AServerGatewayCommScansThroughTheServer) {
  CountedPtr<CommDef> def = commOf(PK_SERVERGATEWAY, 4);
  devices_.Add(4).SetStamp(programStamp(def->getDeviceAt(0)));
  FakeQvNet lent;
  serveEmuDevices(lent, devices_);
  ServerGatewayPeer server(&lent, "Op", "secret");
  pointAtServer(def.get(), server.Port());
  EXPECT_TRUE(scanOnce(def.get()));
  const std::vector<uint32_t> wire = server.Wire();
  ASSERT_GE(wire.size(), 6u);
  EXPECT_EQ(wire[0], 101u);
  EXPECT_EQ(wire[4], 1001u);
}

// A switched-off device behind the server costs what it costs on a line of
// the comm's own: the server tells that it did not answer, the comm holds
// it off (a meter's points for a minute after each time-out, a controller
// for a minute after three failures), and the one connection and its login
// stay.
TEST_F(CommRTDevTcpKinds, ASilentDeviceBehindTheServerIsHeldOffOnOneConnection) {
  struct Row {
    const char* what;
    bool controller;  // else four holding registers of a meter
    int mostAsked;    // in two minutes
  };
  const Row rows[] = {{"meter", false, 2}, {"controller", true, 6}};
  for (const Row& row : rows) {
    // No device 5: every request to it times out.
    CountedPtr<CommDef> def =
        row.controller ? commOf(PK_SERVERGATEWAY, 5) : CountedPtr<CommDef>(newCommDef(PK_SERVERGATEWAY, 0, "Line1"));
    FakeQvNet lent;
    serveEmuDevices(lent, devices_);
    ServerGatewayPeer server(&lent, "Op", "secret");
    pointAtServer(def.get(), server.Port());
    CommRTDevSetup setup;
    setup.startThread = false;
    setup.recorder = CountedPtr<HistRecorderRT>();
    std::unique_ptr<CommRTDevice> rt(newCommRTDevWith(def.get(), nullptr, 5.0, setup));
    if (!row.controller) {
      for (int32_t reg = 1; reg <= 4; ++reg) rt->SubscribeMBScan(1, MBPointKey(5, 3, reg, 0, "Line1"));
    }
    CommRTDevCycle* cycle = commRTDevCycle(rt.get());
    for (int second = 0; second < 120; ++second) {
      clock_.AdvanceMs(1000);
      cycle->StartWork();
      while (cycle->CycleStep()) {
      }
    }
    int asked = 0;
    for (const FakeQvNet::Sent& sent : lent.Requests()) asked += sent.address == 5 ? 1 : 0;
    EXPECT_LE(asked, row.mostAsked) << row.what;
    EXPECT_GE(asked, 1) << row.what;
    EXPECT_EQ(server.Connections(), 1) << row.what;
    const std::vector<uint32_t> wire = server.Wire();
    EXPECT_EQ(std::count(wire.begin(), wire.end(), 102u), 1) << row.what;
    EXPECT_EQ(std::count(wire.begin(), wire.end(), 2002u), asked) << row.what;
  }
}

}  // namespace
