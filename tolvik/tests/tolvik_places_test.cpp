// Who gives way to a newcomer of the utility's server gateway, on the
// program's clock: at an address's cap (of connections that have not
// logged in) the address's oldest connection that has not logged in; at
// the cap of all, by the origins (/24s, then addresses, and addresses that
// have logged in); and a login gives its arrival back to its address's
// rate.
#include "testing/fakes/fakeclock.h"
#include "tolvik/tests/gateway_fixture.h"

namespace {

using namespace gatewaytest;

class TolvikPlaces : public TolvikServer {
 protected:
  // A client from the address that the server serves: an unknown request
  // is answered (and spends no salt).
  std::unique_ptr<Client> served(const char* from) {
    auto c = std::make_unique<Client>(port_, from);
    EXPECT_EQ(c->Ask(500, {}).first, 99u) << from;
    return c;
  }
  bool stillServed(Client& c) { return c.Ask(500, {}).first == 99u; }
};

TEST_F(TolvikPlaces, AtItsAddressCapTheOldestNotLoggedInGivesWay) {
  FakeClock clock;
  resetServerGatewaySalts();
  ServerGatewayLimits l;
  l.peerConnections = 100;  // the rate of new connections is not what this test is about
  start(l);
  std::vector<std::unique_ptr<Client>> silent;
  for (int i = 0; i < 4; ++i) silent.push_back(served("127.0.0.2"));
  // All four are younger than a login's round trip.
  Client early(port_, "127.0.0.2");
  EXPECT_TRUE(early.ClosedWithin(5000));
  EXPECT_TRUE(host_.WaitFor("Connection limit per address (4) reached: connection 127.0.0.2:"));
  clock.AdvanceMs(l.loginGraceMs);
  Client op(port_, "127.0.0.2");
  ASSERT_TRUE(logIn(op)) << host_.All();
  EXPECT_TRUE(silent[0]->ClosedWithin(5000));
  EXPECT_TRUE(host_.WaitFor(", not logged in after 2000 ms, gives way to 127.0.0.2:")) << host_.All();
  EXPECT_TRUE(host_.Holds("Connection limit per address (4) reached: 127.0.0.2:")) << host_.All();
  // The logged-in one counts against the cap of all only, so one more fits
  // beside the other three; then they give way in turn, and the logged-in
  // one never does.
  std::vector<std::unique_ptr<Client>> newcomers;
  newcomers.push_back(served("127.0.0.2"));
  for (int i = 1; i < 4; ++i) {
    newcomers.push_back(served("127.0.0.2"));
    EXPECT_TRUE(silent[i]->ClosedWithin(5000)) << i;
  }
  clock.AdvanceMs(l.loginGraceMs);
  for (int i = 0; i < 4; ++i) {
    newcomers.push_back(served("127.0.0.2"));
    EXPECT_TRUE(newcomers[i]->ClosedWithin(5000)) << i;
  }
  Client last(port_, "127.0.0.2");
  EXPECT_TRUE(last.ClosedWithin(5000));
  EXPECT_EQ(op.Ask(kSrvGwTransaction, kRelayedRead).first, kSrvGwDone);
  server_.reset();  // its end waits for the connections, which read the clock
}

// Logins do not spend an address's rate; connections that do not log in do.
TEST_F(TolvikPlaces, ALoginGivesItsArrivalBackToTheRate) {
  FakeClock clock;
  resetServerGatewaySalts();
  ServerGatewayLimits l;
  l.peerConnections = 2;
  start(l);
  for (int i = 0; i < 5; ++i) {
    Client member(port_, "127.0.0.2");
    ASSERT_TRUE(logIn(member)) << i << " " << host_.All();
  }
  auto a = served("127.0.0.2");
  auto b = served("127.0.0.2");
  Client c(port_, "127.0.0.2");
  EXPECT_TRUE(c.ClosedWithin(5000));
  EXPECT_TRUE(host_.WaitFor("Too many new connections from 127.0.0.2"));
  server_.reset();  // its end waits for the connections, which read the clock
}

// At the cap of all: a newcomer from an address that has logged in takes
// the place of one from an address that has not, young as it is, and never
// gives its own to such a newcomer; a newcomer from a quieter /24 takes the
// place of a young connection of a busier one, never the reverse, old or
// young.
TEST_F(TolvikPlaces, AtTheCapTheOriginsDecideWhoGivesWay) {
  FakeClock clock;
  resetServerGatewaySalts();
  ServerGatewayLimits l;
  l.maxConnections = 3;
  start(l);
  {
    Client member(port_, "127.0.0.9");
    ASSERT_TRUE(logIn(member));
    served("127.1.0.10");  // the crowd's /24 has come more often than the others
  }
  ASSERT_TRUE(connectionsDropTo(0));
  std::vector<std::unique_ptr<Client>> at;  // in the order they came
  for (const char* from : {"127.1.0.1", "127.1.0.2", "127.1.0.3"}) at.push_back(served(from));
  struct Step {
    const char* from;
    int64_t advanceMs;
    int gives;  // index in at of the client that gives way; -1: turned away
    const char* logged;
  };
  const Step steps[] = {
      {"127.0.0.9", 0, 0, "127.1.0.1:"},  // at[3]
      {"127.0.0.5", 0, 1, "127.1.0.2:"},  // at[4]
      {"127.0.0.5", 0, 2, "127.1.0.3:"},  // at[5]
      {"127.1.0.4", 0, -1, "connection 127.1.0.4:"},
      {"127.1.0.5", l.loginGraceMs, -1, "connection 127.1.0.5:"},
  };
  for (const Step& s : steps) {
    clock.AdvanceMs(s.advanceMs);
    if (s.gives < 0) {
      Client turnedAway(port_, s.from);
      EXPECT_TRUE(turnedAway.ClosedWithin(5000)) << s.from;
    } else {
      at.push_back(served(s.from));
      EXPECT_TRUE(at[static_cast<size_t>(s.gives)]->ClosedWithin(5000)) << s.from;
    }
    EXPECT_TRUE(host_.WaitFor(std::string("Connection limit (3) reached: ") + s.logged)) << s.from << "\n"
                                                                                         << host_.All();
  }
  for (size_t i = 3; i < at.size(); ++i) EXPECT_TRUE(stillServed(*at[i])) << i;
  server_.reset();  // its end waits for the connections, which read the clock
}

// Programs of one workstation that have logged in count only against the
// cap of all: five log in from one address, and a sixth that sends nothing
// still gets a place, to wait for its login or give way at the address's
// cap of those that have not logged in; the five stay and are served.
TEST_F(TolvikPlaces, ProgramsThatHaveLoggedInCountOnlyAgainstTheCapOfAll) {
  FakeClock clock;
  resetServerGatewaySalts();
  ServerGatewayLimits l;
  start(l);
  const uint8_t read[] = {3, 0, 0, 0, 1};
  std::vector<std::unique_ptr<ServerGatewayNet>> programs;
  for (int i = 0; i < 5; ++i) {
    programs.push_back(clientNet(port_));
    std::unique_ptr<MBResult> r(programs.back()->Transaction(1, read, sizeof read, true, 0));
    ASSERT_EQ(r->GetState(), kMBComplete) << i << " " << r->GetErrorText() << "\n" << host_.All();
  }
  std::vector<std::unique_ptr<Client>> silent;
  for (int i = 0; i < 4; ++i) silent.push_back(served("127.0.0.1"));
  clock.AdvanceMs(l.loginGraceMs);
  auto late = served("127.0.0.1");
  EXPECT_TRUE(silent[0]->ClosedWithin(5000));
  EXPECT_TRUE(host_.WaitFor("Connection limit per address (4) reached: 127.0.0.1:")) << host_.All();
  for (size_t i = 0; i < programs.size(); ++i) {
    std::unique_ptr<MBResult> r(programs[i]->Transaction(1, read, sizeof read, true, 0));
    EXPECT_EQ(r->GetState(), kMBComplete) << i << " " << r->GetErrorText();
  }
  EXPECT_EQ(server_->Connections(), 5 + 4);
  server_.reset();  // its end waits for the connections, which read the clock
}

}  // namespace
