// The remote runtime: the controller runtime contract through a
// network-controller server (P5 running every command on a local runtime),
// straight and through the relay stub; connection reuse and loss, status
// pass-through, answers without traffic, out-arguments and the caller's
// room, the password as client text, and several threads at once.
#include "RemoteQV/ctrlrtremote.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "RemoteQV/cloudsettings.h"
#include "RemoteQV/tests/remotestore.h"
#include "RemoteQV/tests/wirebytes.h"
#include "testing/fakes/logcapture.h"
#include "testing/remote/relaypeer.h"
#include "testing/remote/rtcommandpeer.h"
#include "testing/runtime/ctrlrt_contract.h"

namespace {

// What the remote runtime answers itself, without its controller.
const std::map<std::string, RTStatus> kOwnAnswers = {
    {"IsNVChanged internalcomm", rtStatusNotSupported},
    {"RequestTempScan unknown", rtStatusOk},
};

// Puts the fixture's local runtime rt_ behind a server and talks to it through remote_, so the
// same operation can be asked both ways and the answers compared.
class RemoteRTContract : public RTContractFixture {
 protected:
  // The relay's key store is read once per process: before the fixture's
  // scratch folder puts its own in place.
  static void SetUpTestSuite() {
    // The relay is obtained first, then host and port are read for their lasting effect; the
    // return values are dropped. Later reads in this process give the same relay, whatever the key
    // store says by then.
    TestRelay::get();
    cloudHost();
    cloudPort();
  }
  void SetUp() override {
    RTContractFixture::SetUp();
    server_ = std::make_unique<DirectServerPeer>("NC", 130, runtimeCommandScript(*rt_));
    remote_.reset(newControllerRTRemoteDirect("127.0.0.1", server_->Port(), "pw"));
    ASSERT_NE(remote_, nullptr);
  }
  void TearDown() override {
    // The client goes before the server it talks to. The relay is shared by the process and its
    // script may work on this test's rt_, so it is reset as well.
    remote_.reset();
    server_.reset();
    TestRelay::get().reset();
  }
  std::unique_ptr<DirectServerPeer> server_;
  std::unique_ptr<ControllerRT> remote_;
};

TEST_F(RemoteRTContract, StraightToTheServerEveryOperationAnswersAsTheLocalRuntime) {
  runContract(*remote_, *rt_, true, kOwnAnswers);
  // One connection for the whole contract: no operation in it may drop the link and reconnect.
  EXPECT_EQ(server_->Server().Connections(), 1);
}

TEST_F(RemoteRTContract, ThroughTheRelayEveryOperationAnswersAsTheLocalRuntime) {
  TestRelay::get().setScript(runtimeCommandScript(*rt_));
  std::unique_ptr<ControllerRT> cloud(newControllerRTRemoteViaCloud("plant-7", "pw"));
  runContract(*cloud, *rt_, true, kOwnAnswers);
  std::vector<std::string> names = TestRelay::get().peer().ControllerNames();
  ASSERT_FALSE(names.empty());
  EXPECT_EQ(names.back(), "plant-7");
}

TEST_F(RemoteRTContract, ValuesAndRecordsComeFromTheController) {
  float v = 0;
  ASSERT_TRUE(remote_->DevGetV(blockCord("Line1", 5, "A2"), v).IsOk());
  EXPECT_EQ(v, devices_.Find(5)->Value(device("Line1", 5)->findBlock("A2")));
  const DefCord dev = deviceCord("Line1", 5);
  DeviceDef* d = device("Line1", 5);
  std::vector<float> values;
  int32_t count = -1;
  ASSERT_TRUE(remote_->DevGetBulkV(dev, {d->findBlock("A1"), d->findBlock("A3")}, count, values).IsOk());
  ASSERT_EQ(count, 2);
  EXPECT_EQ(values[1], devices_.Find(5)->Value(d->findBlock("A3")));
  std::vector<float> got;
  // One known and one unknown cord in the same call: the call succeeds, and the unknown one takes
  // -1e37 in its own place, so the results stay in step with the cords.
  ASSERT_TRUE(remote_->DevGetVs({blockCord("Sim1", 3, "SP3"), renamed(dev, "NoSuch")}, got).IsOk());
  EXPECT_EQ(got, std::vector<float>({3.0f, -1e37f}));
  CtrlStatus local;
  CtrlStatus remote;
  ASSERT_TRUE(rt_->CtrlGetStatus(local).IsOk());
  ASSERT_TRUE(remote_->CtrlGetStatus(remote).IsOk());
  EXPECT_EQ(remote.flags, local.flags);
  EXPECT_EQ(remote.configSum, local.configSum);
  EXPECT_STREQ(remote.versionText, "4.50");
  EXPECT_EQ(remote.cycleTimes, local.cycleTimes);
  // Written through the remote runtime and read back from the local one, which proves that the
  // value reached the controller and not just a copy on the client side.
  EXPECT_TRUE(remote_->DevSetBulkV(deviceCord("Sim1", 3), {device("Sim1", 3)->findBlock("X")}, 1, {60.0f}).IsOk());
  ASSERT_TRUE(rt_->DevGetV(blockCord("Sim1", 3, "X"), v).IsOk());
  EXPECT_EQ(v, 60.0f);
}

// Four threads of ten reads share one remote_ and so one connection. A mixed-up exchange would
// give a failed status or a value other than 3, and good would stay below 40. The threads only
// count; the checks run after they are joined.
TEST_F(RemoteRTContract, SeveralThreadsAreServedOneAtATime) {
  const DefCord cord = blockCord("Sim1", 3, "SP3");
  std::atomic<int> good{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < 10; ++i) {
        float v = 0;
        if (remote_->DevGetV(cord, v).IsOk() && v == 3.0f) ++good;
      }
    });
  }
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(good.load(), 40);
  EXPECT_EQ(server_->Server().Connections(), 1);
}

// A server whose every answer is scripted.
class ScriptedServer : public ::testing::Test {
 protected:
  // Making the remote runtime does not connect, so a test can still change the peer between
  // serve() and its first operation.
  void serve(ShpServerPeer::Script script) {
    server_ = std::make_unique<DirectServerPeer>("NC", 130, std::move(script));
    remote_.reset(newControllerRTRemoteDirect("127.0.0.1", server_->Port(), "pw"));
  }
  std::vector<PeerCommand> commands() { return server_->Server().Commands(); }
  std::unique_ptr<DirectServerPeer> server_;
  std::unique_ptr<ControllerRT> remote_;
};

// No controller stands behind a scripted server, so these values only have to survive being sent;
// nothing looks them up.
DefCord someCord() {
  DefCord c;
  c.clear();
  c.level = 4;
  std::strcpy(c.controllerName, "Ctrl");
  std::strcpy(c.commName, "Line1");
  c.deviceAddress = 5;
  c.blockIndex = 1;
  return c;
}

TEST_F(ScriptedServer, TheFirstOperationConnectsAndTheSecondReusesTheConnection) {
  serve([](const PeerCommand&) { return PeerReply::done(); });
  EXPECT_FALSE(remote_->IsOffline());
  EXPECT_EQ(server_->Server().Connections(), 0) << "nothing is sent before the first operation";
  EXPECT_TRUE(remote_->Ping().IsOk());
  EXPECT_TRUE(remote_->DevSaveNV(someCord()).IsOk());
  EXPECT_EQ(server_->Server().Connections(), 1);
  std::vector<PeerCommand> c = commands();
  ASSERT_EQ(c.size(), 2u);
  // 11145 is the command of Ping and 11146 that of DevSaveNV; the password given at construction
  // travels as client text.
  EXPECT_EQ(c[0].id, 11145);
  EXPECT_EQ(c[1].id, 11146);
  EXPECT_EQ(c[0].clientText, "pw");
}

TEST_F(ScriptedServer, AnErrorTextLosesTheConnectionAndTheNextOperationReconnects) {
  std::atomic<int> n{0};
  serve([&](const PeerCommand&) { return n++ == 0 ? PeerReply::errorText("disk on fire") : PeerReply::done(); });
  RTStatus s = remote_->Ping();
  EXPECT_EQ(s.code, kRtLinkFailed);
  EXPECT_STREQ(s.text, "disk on fire");
  EXPECT_TRUE(remote_->Ping().IsOk());
  EXPECT_EQ(server_->Server().Connections(), 2);
}

TEST_F(ScriptedServer, AServerStatusIsPassedThroughAndOutArgumentsKeepTheirValues) {
  serve([](const PeerCommand&) { return PeerReply::status(kRtTransactionFailed, "invalid transaction ID"); });
  // The script sends no value at all, so finding 7.5 afterwards shows that a refused read does not
  // touch v.
  float v = 7.5f;
  RTStatus s = remote_->DevGetV(someCord(), v);
  EXPECT_EQ(s.code, kRtTransactionFailed);
  EXPECT_STREQ(s.text, "invalid transaction ID");
  EXPECT_EQ(v, 7.5f);
  int32_t count = 9;
  std::vector<float> values(2, 1.0f);
  s = remote_->DevGetBulkV(someCord(), {1, 2}, count, values);
  EXPECT_EQ(s.code, kRtTransactionFailed);
  EXPECT_EQ(count, 0) << "the count is set to 0 before the exchange";
  EXPECT_EQ(values, std::vector<float>(2, 1.0f));
  EXPECT_EQ(server_->Server().Connections(), 1) << "a status keeps the connection";
}

TEST_F(ScriptedServer, AClosedConnectionFailsTheOperation) {
  std::atomic<int> n{0};
  // The peer hangs up in place of an answer. The caller sees the same code as for an error text,
  // and the next operation opens a second connection.
  serve([&](const PeerCommand&) { return n++ == 0 ? PeerReply::close() : PeerReply::done(); });
  RTStatus s = remote_->Ping();
  EXPECT_EQ(s.code, kRtLinkFailed);
  EXPECT_TRUE(remote_->Ping().IsOk());
  EXPECT_EQ(server_->Server().Connections(), 2);
}

TEST_F(ScriptedServer, SomeOperationsAnswerWithoutTraffic) {
  serve([](const PeerCommand&) { return PeerReply::done(); });
  // Starts as true because IsNVChanged must leave it alone when it answers that it is not
  // supported.
  bool changed = true;
  EXPECT_TRUE(remote_->RequestTempScan(someCord()).IsOk());
  EXPECT_TRUE(remote_->CancelTempScan(someCord()).IsOk());
  EXPECT_TRUE(remote_->Disconnect().IsOk());
  RTStatus s = remote_->StartRecordNew();
  EXPECT_EQ(s.code, kRtNotImplemented);
  EXPECT_STREQ(s.text, "Not Implemented Yet");
  s = remote_->IsNVChanged(someCord(), changed);
  EXPECT_EQ(s.code, kRtNotImplemented);
  EXPECT_STREQ(s.text, "Not Supported");
  EXPECT_TRUE(changed);
  // Three indexes but two values: the mismatch is found on the client, and the zero connections
  // below show that nothing was sent.
  s = remote_->DevSetBulkV(someCord(), {1, 2, 3}, 3, {1.0f, 2.0f});
  EXPECT_EQ(s.code, kRtNotFound);
  EXPECT_STREQ(s.text, "Value count (2) below block count (3)");
  EXPECT_EQ(server_->Server().Connections(), 0);
}

TEST_F(ScriptedServer, ABulkReadWithoutIndexesSendsACountOfZeroAndTakesZero) {
  serve([](const PeerCommand& c) {
    Wire body;
    body.u32(0);
    return PeerReply::data(Wire().record(c.id, 100, body).b);
  });
  int32_t count = 5;
  std::vector<float> values;
  EXPECT_TRUE(remote_->DevGetBulkV(someCord(), {}, count, values).IsOk());
  EXPECT_EQ(count, 0);
  std::vector<PeerCommand> c = commands();
  ASSERT_EQ(c.size(), 1u);
  EXPECT_EQ(c[0].id, 11139);
  ASSERT_GE(c[0].request.size(), 4u);
  // The count is the last field of the request, so with no indexes the request ends in four zero
  // bytes.
  EXPECT_EQ(std::vector<uint8_t>(c[0].request.end() - 4, c[0].request.end()), std::vector<uint8_t>(4, 0));
}

TEST_F(ScriptedServer, AReplyNeverStoresBeyondWhatWasAskedFor) {
  serve([](const PeerCommand& c) {
    Wire body;
    if (c.id == 11109) {
      body.u32(100).u8(1).u8(2);  // announces 100 bytes, holds 2
    } else if (c.id == 11142) {
      // 1000 states for a caller whose count is 0 by then; states must stay empty.
      body.u32(1000).fill(1000, 1);
    } else {
      // Three values where DevGetBulkV asked for two.
      body.u32(3).f32(1).f32(2).f32(3);
    }
    return PeerReply::data(Wire().record(c.id, 100, body).b);
  });
  int32_t count = 9;
  std::vector<float> values(2, 4.0f);
  RTStatus s = remote_->DevGetBulkV(someCord(), {1, 2}, count, values);
  EXPECT_EQ(s.code, kRtBadReply);
  EXPECT_STREQ(s.text, "Reply to DevGetBulkV holds more values than asked for");
  EXPECT_EQ(count, 0);
  EXPECT_EQ(values, std::vector<float>(2, 4.0f));
  std::vector<uint8_t> states;
  s = remote_->DevGetBlukAutoManV(someCord(), count, states);
  EXPECT_EQ(s.code, kRtBadReply);
  EXPECT_TRUE(states.empty());
  CountedPtr<Blob> nv;
  s = remote_->DevRefreshNVs(someCord(), nv);
  EXPECT_EQ(s.code, kRtBadReply);
  EXPECT_STREQ(s.text, "Reply to DevRefreshNVs is incomplete");
  EXPECT_FALSE(nv.isSet());
}

TEST_F(ScriptedServer, AFailedConnectionSetsOfflineAndSaysWhy) {
  serve([](const PeerCommand&) { return PeerReply::done(); });
  // With this part of the peer silent no connection comes about, and the operation itself reports
  // that, naming host and port. Once the peer answers again, the next operation succeeds and
  // clears the offline state.
  server_->Id().SetSilent(true);
  RTStatus s = remote_->Ping();
  EXPECT_EQ(s.code, kRtBadReply);
  EXPECT_EQ(std::string(s.text), "(127.0.0.1:" + std::to_string(server_->Port()) + ") NC Server Not Responding");
  EXPECT_TRUE(remote_->IsOffline());
  server_->Id().SetSilent(false);
  EXPECT_TRUE(remote_->Ping().IsOk());
  EXPECT_FALSE(remote_->IsOffline());
}

TEST_F(ScriptedServer, ANewPasswordBecomesTheClientTextAndIsNeverLogged) {
  LogCapture log;
  std::atomic<int> n{0};
  // Four commands in order: the first SetPassword is refused, the second accepted, Ping loses the
  // connection with an error text, and DevSaveNV goes out on a new one. The client text changes
  // after the second: c[1] still carries pw, c[2] and c[3] the new password.
  serve([&](const PeerCommand& c) {
    ++n;
    if (c.id == 11126 && n == 1)
      return PeerReply::status(kRtBadPassword, "Invalid password for this Network Controller");
    if (c.id == 11145) return PeerReply::errorText("gone");
    return PeerReply::done();
  });
  EXPECT_EQ(remote_->SetPassword("pw", "s3cret-one").code, kRtBadPassword);
  EXPECT_TRUE(remote_->SetPassword("pw", "s3cret-two").IsOk());
  EXPECT_EQ(remote_->Ping().code, kRtLinkFailed);
  EXPECT_TRUE(remote_->DevSaveNV(someCord()).IsOk());
  std::vector<PeerCommand> c = commands();
  ASSERT_EQ(c.size(), 4u);
  EXPECT_EQ(c[1].clientText, "pw") << "a refused password leaves the client text";
  EXPECT_EQ(c[2].clientText, "s3cret-two");
  EXPECT_EQ(c[3].clientText, "s3cret-two") << "a new connection keeps the new text";
  // Waiting for the line about the lost connection comes first: before the log has it, finding no
  // password there would prove little.
  EXPECT_TRUE(log->WaitFor("gone"));
  EXPECT_FALSE(log->Contains("s3cret"));
  EXPECT_FALSE(log->Contains("pw\""));
}

}  // namespace

namespace {

// Definitions handed to a runtime stay for the rest of the process: the
// runtime keeps pointers to them.
template <class T>
T* keep(T* def) {
  // Statics of a template: each T gets its own list and mutex. The list takes ownership, so pass a
  // pointer from new once and never delete it.
  static std::mutex m;
  static std::vector<std::unique_ptr<T>> all;
  std::lock_guard<std::mutex> hold(m);
  all.emplace_back(def);
  return def;
}

TEST_F(RemoteRTContract, DefinitionsSentThroughTheServerAnswerAsTheLocalRuntime) {
  const DefCord sim = deviceCord("Sim1", 3);
  CommDef* simComm = def_->getCommAt(def_->findComm("Sim1"));
  // Each runtime gets a clone of its own, so neither call can affect the other's argument. Codes
  // and texts are compared, whatever the outcome is.
  RTStatus remote = remote_->CommSyncDef(sim, keep(cloneCommDef(simComm)), nullptr);
  RTStatus local = rt_->CommSyncDef(sim, keep(cloneCommDef(simComm)), nullptr);
  EXPECT_EQ(remote.code, local.code);
  EXPECT_STREQ(remote.text, local.text);
  remote = remote_->SyncDef(keep(cloneControllerDef(def_.get())), nullptr);
  local = rt_->SyncDef(keep(cloneControllerDef(def_.get())), nullptr);
  EXPECT_EQ(remote.code, local.code);
  EXPECT_STREQ(remote.text, local.text);
}

}  // namespace
