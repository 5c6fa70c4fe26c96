// Waiting for a server: straight over UDP until a responder named "Linkar"
// answers, or through the relay by the status every fifth cycle.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>

#include "RemoteQV/updpoller.h"
#include "remotestore.h"
#include "testing/remote/ncserverpeer.h"
#include "testing/remote/relaypeer.h"

namespace {

TEST(UPDPoller, DirectlyAnswersOnceALinkarResponderAppears) {
  IdResponder responder(0, "Other", 130);
  UPDPoller poller("127.0.0.1", responder.Port(), "", false);
  auto waited = std::async(std::launch::async, [&] { return poller.WaitForServer(20000); });
  // The poller asks and is not satisfied by another name ...
  while (responder.Requests() < 2) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  ASSERT_EQ(waited.wait_for(std::chrono::milliseconds(0)), std::future_status::timeout);
  // ... until the controller's server answers.
  responder.SetReply("Linkar", 130);
  EXPECT_TRUE(waited.get());
}

TEST(UPDPoller, DirectlyGivesFalseWhenNoneAnswersWithinTheWait) {
  IdResponder responder(0, "Linkar", 130);
  responder.SetSilent(true);
  UPDPoller poller("127.0.0.1", responder.Port(), "", false);
  EXPECT_FALSE(poller.WaitForServer(1200));
  EXPECT_GE(responder.Requests(), 1);
}

TEST(UPDPoller, PollsNothingWhileNobodyWaits) {
  IdResponder responder(0, "Linkar", 130);
  {
    UPDPoller poller("127.0.0.1", responder.Port(), "", false);
    std::this_thread::sleep_for(std::chrono::milliseconds(1100));
  }
  EXPECT_EQ(responder.Requests(), 0);
}

TEST(UPDPoller, ThroughTheRelayAsksTheStatusEveryFifthCycle) {
  TestRelay& relay = TestRelay::get();
  relay.reset();
  NcServerScript server;
  relay.setScript(server.Script());
  const size_t before = relay.peer().Server().Commands().size();
  {
    UPDPoller poller("", 0, "plant-7", true);
    EXPECT_TRUE(poller.WaitForServer(10000));
  }
  const auto commands = relay.peer().Server().Commands();
  ASSERT_EQ(commands.size(), before + 1);
  EXPECT_EQ(commands.back().id, 11127);
  relay.reset();
}

}  // namespace
