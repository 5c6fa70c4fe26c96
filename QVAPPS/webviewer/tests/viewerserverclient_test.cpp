// The viewer-server client against the viewer-server peer on loopback: the
// request records, the replies and their results, the connection's life.
#include <gtest/gtest.h>

#include "QVAPPS/webviewer/viewerserverclient_impl.h"
#include "testing/fakes/logcapture.h"
#include "testing/remote/shpserverpeer.h"
#include "testing/remote/viewerserverpeer.h"
#include "testing/tempfolder.h"
#include "vviewer_helpers.h"

namespace {

// Runs the real client against a scripted peer on a loopback port and checks both ends: the status
// and outputs the caller gets, and the record bytes and connections the peer saw. The fixture
// starts the peer, writes its port under this key into a scratch keystore.ini and then makes the
// client. Tests shape the answers through server, where FailNext replaces the reply to the next
// command of a given id.
const char kKey[] = "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Brackwen\\Quorvel\\CloudName]\n";

class ViewerClient : public ::testing::Test {
 protected:
  void SetUp() override {
    // The peer comes first, as its port is known only once it exists.
    peer = std::make_unique<ShpServerPeer>(server.Script());
    pointAt(peer->Port());
    client = std::make_unique<ViewerServerClientIntfImpl>();
  }
  // Rewrites the file. Tests also call this after the client is made, so they rely on the port
  // being read when it connects, not when it is constructed.
  void pointAt(int port) {
    scratch.write("keystore.ini", std::string(kKey) + "ViewerServerPort=sz:" + std::to_string(port) + "\n");
  }
  // The request record of the n-th command the peer saw.
  Bytes request(size_t n) {
    // n counts from 0, so command n needs n + 1 commands. If they do not arrive, the empty result
    // fails the caller's comparison instead of reading past the list.
    EXPECT_TRUE(peer->WaitForCommands(n + 1));
    auto commands = peer->Commands();
    return n < commands.size() ? commands[n].request : Bytes{};
  }

  // Members are destroyed in reverse order: the client goes before the peer, the peer before the
  // script it answers from, and the folder last.
  ScratchFolder scratch;
  ViewerServerScript server;
  std::unique_ptr<ShpServerPeer> peer;
  std::unique_ptr<ViewerServerClientIntfImpl> client;
};

// A port where nobody listens: one a peer had.
int deadPort() {
  // The port number is copied out before the peer is destroyed, which leaves it without a
  // listener.
  ShpServerPeer gone(nullptr);
  return gone.Port();
}

TEST_F(ViewerClient, ServerDownGives102001LeavesTheFlagsAndConnectsAgainLater) {
  pointAt(deadPort());
  // 7 and 9 are values no real answer gives here, so finding them again shows that the failed call
  // wrote nothing.
  uint8_t exists = 7, second = 9;
  RTStatus s = client->CheckSite("plant", &exists, &second);
  EXPECT_EQ(s.code, 102001);
  EXPECT_NE(std::string(s.text), "");
  EXPECT_EQ(exists, 7);
  EXPECT_EQ(second, 9);
  EXPECT_FALSE(client->isConnected());
  pointAt(peer->Port());
  server.AddSite("plant", "");
  s = client->CheckSite("plant", &exists, &second);
  EXPECT_EQ(s.code, 0) << s.text;
  EXPECT_STREQ(s.text, "Success");
  EXPECT_EQ(exists, 1);
  EXPECT_EQ(second, 0);
  // The failed attempt went to the other port, so this peer counts just the later one.
  EXPECT_EQ(peer->Connections(), 1);
}

// Only the reply under the command's own id is success; a status record
// under 10 or 40015 is the result as it stands; anything else names itself.
TEST_F(ViewerClient, RepliesAndTheirResults) {
  struct Case {
    const char* name;
    PeerReply reply;
    int32_t code;
    std::string text;
    bool staysConnected;
  };
  // The third case carries code 0 and "Success" but still fails, since the reply's id is judged
  // before its contents. The broken status has a body of two bytes under id 40015. The error text
  // and the closed connection are the two cases that cost the connection.
  Case cases[] = {
      {"40015 status", ViewerServerScript::Refusal(40015, 5, "x"), 5, "x", true},
      {"10 status", ViewerServerScript::Refusal(10, 40016, "Invalid Password"), 40016, "Invalid Password", true},
      {"40016 as reply id", ViewerServerScript::Refusal(40016, 0, "Success"), 121001,
       "Unexpected reply 40016 to command 40004", true},
      {"done", PeerReply::done(), 121001, "Unexpected reply 22101 to command 40004", true},
      {"broken status", [] { PeerReply r = PeerReply::data(rec(10, 101, {1, 2})); r.replyId = 40015; return r; }(),
       121001, "Broken status reply 40015", true},
      {"error text", PeerReply::errorText("Server busy"), 1, "Server busy", false},
      {"closed", PeerReply::close(), 1, "Server Connection Closed", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Applies to 40004 alone, so the CheckSite below, command 40003, gets its normal answer.
    server.FailNext(40004, c.reply);
    RTStatus s = client->CreateSite("s", "e", "c");
    EXPECT_EQ(s.code, c.code);
    EXPECT_EQ(std::string(s.text), c.text);
    EXPECT_EQ(client->isConnected(), c.staysConnected);
    // The next command works, on a new connection after a lost one.
    const int32_t before = peer->Connections();
    uint8_t exists = 0;
    EXPECT_EQ(client->CheckSite("s", &exists, nullptr).code, 0);
    EXPECT_EQ(peer->Connections(), c.staysConnected ? before : before + 1);
  }
}

// The replies carry the right ids but bodies that are too short: one byte for CheckSite, none for
// the mail. The outputs must keep their old contents, so the client may write them only after
// reading a complete answer.
TEST_F(ViewerClient, ABrokenAnswerIsNoSuccess) {
  server.FailNext(40003, PeerReply::data(rec(40003, 101, {1})));
  server.FailNext(40006, PeerReply::data(rec(40006, 101, {})));
  uint8_t exists = 7;
  EXPECT_EQ(client->CheckSite("s", &exists, nullptr).code, 121001);
  EXPECT_EQ(exists, 7);
  char mail[64] = "unchanged";
  EXPECT_EQ(client->ResetPasswordByEmail("s", mail, sizeof mail).code, 121001);
  EXPECT_STREQ(mail, "unchanged");
}

TEST_F(ViewerClient, ALongPasswordSetBeforeConnectingIsTheClientName) {
  const std::string password(100, 'p');
  client->SetPassword(password.c_str());
  uint8_t exists = 0;
  ASSERT_EQ(client->CheckSite("s", &exists, nullptr).code, 0);
  ASSERT_TRUE(peer->WaitForCommands(1));
  // Of the 100 characters the peer sees the first 63.
  EXPECT_EQ(peer->Commands()[0].clientText, password.substr(0, 63));
  // Changed on a live connection, the next request carries it.
  client->SetPassword("other");
  ASSERT_EQ(client->CheckSite("s", &exists, nullptr).code, 0);
  ASSERT_TRUE(peer->WaitForCommands(2));
  EXPECT_EQ(peer->Commands()[1].clientText, "other");
}

// The first request carries a text of 300 characters and the second a single letter. Comparing the
// whole second record shows any bytes left over from the first, and one connection shows that both
// went the same way.
TEST_F(ViewerClient, TwoCommandsShareConnectionAndBufferWithoutOldBytes) {
  const std::string longText(300, 'z');
  server.AddSite("s", "");
  ASSERT_EQ(client->ChangePassword("s", longText.c_str()).code, 0);
  client->SetPassword(longText.c_str());
  uint8_t exists = 0;
  ASSERT_EQ(client->CheckSite("s", &exists, nullptr).code, 0);
  Bytes body;
  text(body, "s");
  EXPECT_EQ(request(1), rec(40003, 101, body));
  EXPECT_EQ(peer->Connections(), 1);
}

// The cases run in order against one site and depend on each other: "change" makes admin2 the
// site's password, so "mail" has to set it on the client first.
TEST_F(ViewerClient, EachCommandsRequestRecord) {
  server.AddSite("site", "admin", "a@b.example");
  client->SetPassword("admin");
  buildEmptyProject();
  theProject->addUser("Admin", "pw", "Main.htm");
  vViewerDefImpl def(*theProject);
  vViewerUsersImpl users(*theProject);
  struct Case {
    const char* name;
    std::function<RTStatus()> call;
    Bytes body;
  };
  auto texts = [](std::initializer_list<std::string> ts) {
    Bytes b;
    for (const std::string& t : ts) text(b, t);
    return b;
  };
  // The order in the record differs from that of the call: the flag 1, passed fourth, goes first,
  // followed by "a", 77, "b" and "c".
  Bytes siteCmd{1};
  text(siteCmd, "a");
  i32(siteCmd, 77);
  text(siteCmd, "b");
  text(siteCmd, "c");
  // Room for 7 characters and the end mark, so the longer address has to be cut.
  char mail[8];
  // For "publish" the expected bytes come from writeViewerDef and writeViewerUsers, so the case
  // checks which parts are sent and in what order, not the layout inside them.
  Case cases[] = {
      {"check", [&] { return client->CheckSite("site", nullptr, nullptr); }, texts({"site"})},
      {"create", [&] { return client->CreateSite("new", "e@x", "Ann"); }, texts({"new", "e@x", "Ann"})},
      {"user password", [&] { return client->SetUserPassword("site", "bob", "pw2"); }, texts({"site", "bob", "pw2"})},
      {"site cmd", [&] { return client->SendSiteCmd("a", 77, "b", 1, "c"); }, siteCmd},
      {"publish", [&] { return client->PublishViewer("site", "", def, users); },
       cat({texts({"site", ""}), writtenDef(def), writtenUsers(users)})},
      {"change", [&] { return client->ChangePassword("site", "admin2"); }, texts({"site", "admin2"})},
      {"mail", [&] { return client->ResetPasswordByEmail("site", mail, sizeof mail); }, texts({"site"})},
  };
  // One id per case in the same order; n indexes both this list and the commands the peer saw, so
  // each case must send exactly one command.
  const int32_t ids[] = {40003, 40004, 40009, 40007, 40008, 40005, 40006};
  size_t n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (std::string(c.name) == "mail") client->SetPassword("admin2");
    RTStatus s = c.call();
    EXPECT_EQ(s.code, 0) << s.text;
    EXPECT_EQ(request(n), rec(ids[n], 101, c.body));
    ++n;
  }
  EXPECT_STREQ(mail, "a@b.exa");  // cut to the caller's room
  // Shows that the server could read the published users, not just that the bytes matched.
  EXPECT_EQ(server.Site("site").users.at("Admin"), "pw");
  EXPECT_EQ(server.Site("site").publications, 1);
}

// The capture starts before a password is set. The four calls fail in different ways: refused,
// answered with an error text, cut off, and unable to connect.
TEST_F(ViewerClient, PasswordsNeverReachTheLog) {
  LogCapture log;
  server.AddSite("site", "right-secret");
  client->SetPassword("wrong-secret-1");
  EXPECT_EQ(client->SetUserPassword("site", "bob", "user-secret-2").code, 40016);
  server.FailNext(40009, PeerReply::errorText("boom"));
  EXPECT_EQ(client->SetUserPassword("site", "bob", "user-secret-2").code, 1);
  server.FailNext(40009, PeerReply::close());
  EXPECT_EQ(client->SetUserPassword("site", "bob", "user-secret-2").code, 1);
  // The closed connection before this makes the next call connect anew and so meet the dead port.
  pointAt(deadPort());
  EXPECT_EQ(client->SetUserPassword("site", "bob", "user-secret-2").code, 102001);
  // The search uses the passwords without their number endings, so a shortened one would be found
  // too.
  for (const char* secret : {"wrong-secret", "user-secret", "right-secret"}) EXPECT_FALSE(log->Contains(secret)) << secret;
}

}  // namespace
