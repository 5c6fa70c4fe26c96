// The node pane against the remote runtime and the network-controller
// server peer P5 on loopback: the status scan travels as the controller
// command, and the server password never reaches a log line.
#include <gtest/gtest.h>

#include "RemoteQV/ctrlrtremote.h"
#include "node_fixture.h"
#include "testing/fakes/logcapture.h"
#include "testing/lanresponder.h"
#include "testing/remote/relaypeer.h"
#include "testing/remote/rtcommandpeer.h"

namespace {

constexpr const char* kNodeSecret = "Zq7-server-pass";

// The controller behind P5: its status only.
class NodeServerRuntime : public FakeControllerRT {
 public:
  RTStatus CtrlGetStatus(CtrlStatus& out) override {
    out.flags = 0x20;
    out.ncField1 = 1;
    out.ncField2 = 4;
    copyString(out.versionText, "6.02", sizeof out.versionText);
    copyString(out.ncName, "ioscan", sizeof out.ncName);
    out.ncField3 = 5;
    out.ncField4 = 1800;
    out.nvChanged = 0;
    out.recordingInterval = 30;
    return rtStatusOk;
  }
};

}  // namespace

TEST_F(NodePaneTest, AStatusScanThroughTheRemoteRuntimeReachesTheServer) {
  NodeServerRuntime served;
  DirectServerPeer server("NC", 130, runtimeCommandScript(served));
  nodeScript().direct = [](const char* host, int32_t port, const char* client) {
    return newControllerRTRemoteDirect(host, port, client);
  };
  LogCapture log;
  open([&server](ControllerDef* n) {
    NetSettings net;
    n->getNetSettings(net);
    copyString(net.host, "127.0.0.1", sizeof net.host);
    net.port = server.Port();
    n->setNetSettings(net);
  });
  // The password typed key by key: each keystroke rebuilds the runtime.
  retype(IDC_NI_PASSWORD, kNodeSecret);
  NetSettings net;
  EXPECT_STREQ(node()->getNetSettings(net).clientName, kNodeSecret);
  click(IDC_NI_SCAN_STATUS);
  EXPECT_EQ(icon(IDC_NI_ONLINE_ICON), IDI_STATE_ON);
  EXPECT_EQ(textOf(ident, IDC_NI_RATE), "30");
  const std::string text = status();
  EXPECT_EQ(text.rfind(lf("Server Ver.: 6.02\r\nNumber of connections: 1/4\r\n"), 0), 0u) << text;
  EXPECT_NE(text.find("Warnning Task(5::ioscan) ran on low mem( 1800 Bytes )"), std::string::npos) << text;
  const std::vector<PeerCommand> commands = server.Server().Commands();
  ASSERT_FALSE(commands.empty());
  EXPECT_EQ(commands.back().clientText, kNodeSecret);
  EXPECT_FALSE(log->Contains(kNodeSecret));
}

// Find answers with the first Linkar on the LAN (a responder on loopback,
// the key store pointing the finder at the loopback broadcast address and a
// port this test holds).
TEST_F(NodePaneTest, FindTakesTheFoundAddressAsTheHostWhenConfirmed) {
  LanPortHolder port;
  ASSERT_TRUE(port.IsOpen());
  folder.write("keystore.ini",
               "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Brackwen\\Quorvel\\LanDiscovery]\n"
               "BroadcastAddress=sz:" + std::string(kLoopbackBroadcast) + "\n"
               "LinkarPort=sz:" + std::to_string(port.port()) + "\n");
  LanResponder linkar(port.port(), "127.0.0.2", {1, 2, 3});
  ASSERT_TRUE(linkar.IsOpen());
  open();
  nodeScript().made.clear();
  watch->answer(IDD_OK_CANCEL, IDC_DLG_OK);
  click(IDC_NI_FIND);
  ASSERT_EQ(watch->seen().size(), 1u);
  EXPECT_EQ(watch->seen()[0].caption, "Found Linkar");
  EXPECT_EQ(watch->seen()[0].text, "Successfully Found 127.0.0.2 ");
  NetSettings net;
  EXPECT_STREQ(node()->getNetSettings(net).host, "127.0.0.2");
  EXPECT_EQ(textOf(ident, IDC_NI_HOST), "127.0.0.2");
  EXPECT_EQ(nodeScript().made, std::vector<std::string>{"direct 127.0.0.2:8150"});
  EXPECT_TRUE(on(IDC_NI_CONNECT));
}
