// The server gateway of the utility, served over the utility's own
// transport to the libmodbus Modbus/TCP server: the runtime's client logs
// in and relays, and hostile loopback clients try what an attacker would
// (split and trickled frames, replayed logins, floods, impossible headers).
#include <algorithm>
#include <atomic>
#include <set>

#include <regex>

#include "qvtoolslib/logrecord.h"
#include "testing/fakes/fakeclock.h"
#include "testing/eventually.h"
#include "testing/fakes/logcapture.h"
#include "tolvik/tests/gateway_fixture.h"

namespace {

using namespace gatewaytest;

TEST_F(TolvikServer, TheRuntimesTransportLogsInAndRelaysReadsAndWrites) {
  LogCapture capture;
  start();
  EXPECT_TRUE(host_.WaitFor("Listening on (port=" + std::to_string(port_) + ", user=op, password=********)"));
  auto net = clientNet(port_);
  const Bytes write = {16, 0, 5, 0, 2, 4, 0x12, 0x34, 0x56, 0x78};
  std::unique_ptr<MBResult> w(net->Transaction(1, write.data(), 10, true, 0));
  ASSERT_EQ(w->GetState(), kMBComplete) << w->GetErrorText();
  EXPECT_EQ(modbus_.HoldingRegister(5), 0x1234);
  EXPECT_EQ(modbus_.HoldingRegister(6), 0x5678);
  const Bytes read = {3, 0, 5, 0, 2};
  std::unique_ptr<MBResult> r(net->Transaction(1, read.data(), 5, true, 0));
  ASSERT_EQ(r->GetState(), kMBComplete) << r->GetErrorText();
  EXPECT_EQ(Bytes(r->GetPdu(), r->GetPdu() + r->GetPduLength()), (Bytes{3, 4, 0x12, 0x34, 0x56, 0x78}));
  EXPECT_TRUE(host_.Holds("New connction From:127.0.0.1:"));

  auto wrong = clientNet(port_, "guess");
  std::unique_ptr<MBResult> refused(wrong->Transaction(1, read.data(), 5, true, 0));
  EXPECT_NE(std::string(refused->GetErrorText()).find("Wrong Password."), std::string::npos);
  EXPECT_FALSE(host_.Holds("s3cret"));
  EXPECT_FALSE(capture->Contains("s3cret"));
  EXPECT_FALSE(capture->Contains("guess"));
}

TEST_F(TolvikServer, EachMessageIsAnsweredAsTheProtocolSays) {
  start();
  Client c(port_);
  struct Case {
    uint32_t type;
    Bytes payload;
    uint32_t reply;
    std::string text;
  };
  const std::vector<Case> before = {
      {kSrvGwAuthorise, Client::Login("0000", "s3cret", "op"), 203, "No salt."},
      {kSrvGwTransaction, {7, 0, 0, 0, 1, 3, 0, 0, 0, 1}, 2004, "Not authorised."},
      {kSrvGwTransaction, {7, 0, 0, 0, 1}, 2004, "Transaction format error."},
      {500, {}, 99, "Unknown Server Gateway Command:500"},
  };
  for (const Case& k : before) {
    auto r = c.Ask(k.type, k.payload);
    EXPECT_EQ(r.first, k.reply) << k.type;
    EXPECT_EQ(Client::Text(r.second), k.text);
  }
  std::string salt = c.Salt();
  ASSERT_EQ(salt.size(), 4u);
  EXPECT_EQ(Client::Text(c.Ask(kSrvGwAuthorise, Bytes(16, 0)).second), "Authorization format error.");
  EXPECT_EQ(Client::Text(c.Ask(kSrvGwAuthorise, Client::Login(c.Salt(), "s3cret", "OP")).second), "Unknown User.");
  EXPECT_EQ(Client::Text(c.Ask(kSrvGwAuthorise, Client::Login(c.Salt(), "s3creT", "op")).second),
            "Wrong Password.");
  auto refused = c.Ask(kSrvGwSaltRequest, {});
  EXPECT_EQ(Client::Text(refused.second), "Too many salt requests.");
  EXPECT_TRUE(c.ClosedWithin(2000));

  Client d(port_);
  ASSERT_TRUE(logIn(d));
  Bytes big = {7, 0, 0, 0, 1, 3};
  big.resize(5 + 254, 0);
  auto tooLong = d.Ask(kSrvGwTransaction, big);
  EXPECT_EQ(tooLong.first, 2004u);
  EXPECT_EQ(Client::Text(tooLong.second), "Transaction format error.");
  auto done = d.Ask(kSrvGwTransaction, {7, 0, 0, 0, 0, 3, 0, 2, 0, 1});  // address 0: the device address
  EXPECT_EQ(done.first, 2001u);
  EXPECT_EQ(done.second, (Bytes{1, 3, 2, 0, 20}));  // unit id of the gateway reply, then the PDU
}

TEST_F(TolvikServer, AFrameIsReadWholeHoweverItsBytesArrive) {
  start();
  Client c(port_);
  const Bytes salt = Client::frame(kSrvGwSaltRequest, {});
  c.Raw(Bytes(salt.begin(), salt.begin() + 6));
  std::this_thread::sleep_for(700ms);  // past the old 500 ms poll
  c.Raw(Bytes(salt.begin() + 6, salt.end()));
  auto r = c.Read();
  EXPECT_EQ(r.first, kSrvGwSalt);

  const Bytes seven = Client::frame(7, {kSrvGwSaltRequest & 0xFF, 0, 0, 0});
  c.Raw(Bytes(seven.begin(), seven.begin() + 12));
  std::this_thread::sleep_for(700ms);
  c.Raw(Bytes(seven.begin() + 12, seven.end()));
  auto unknown = c.Read();
  EXPECT_EQ(unknown.first, 99u);
  EXPECT_EQ(Client::Text(unknown.second), "Unknown Server Gateway Command:7");
  // The late payload was not taken for a request of its own: the next reply
  // is the answer to the next request.
  EXPECT_EQ(c.Ask(500, {}).first, 99u);
  EXPECT_EQ(c.Read(300).first, 0u);
}

TEST_F(TolvikServer, ARecordedLoginCannotBeReplayed) {
  start();
  Client a(port_);
  const std::string saltA = a.Salt();
  const Bytes recorded = Client::Login(saltA, "s3cret", "op");
  EXPECT_EQ(a.Ask(kSrvGwAuthorise, recorded).first, kSrvGwAuthorised);
  // The same digest again on the same connection: its salt is spent.
  EXPECT_EQ(Client::Text(a.Ask(kSrvGwAuthorise, recorded).second), "No salt.");
  // Another connection asking for salts never meets the recorded one.
  std::set<std::string> seen;
  for (int i = 0; i < 5; ++i) {
    Client b(port_);
    for (int k = 0; k < kServerGatewayMaxSalts; ++k) {
      const std::string s = b.Salt();
      EXPECT_NE(s, saltA);
      seen.insert(s);
    }
    EXPECT_EQ(Client::Text(b.Ask(kSrvGwAuthorise, recorded).second), "Wrong Password.");
    EXPECT_EQ(b.Ask(kSrvGwSaltRequest, {}).first, kSrvGwRefused);
  }
  EXPECT_EQ(seen.size(), 5u * kServerGatewayMaxSalts);
}

TEST_F(TolvikServer, NewConnectionsOfOnePeerAreRateLimitedAndFailedLoginsNameThePeer) {
  ServerGatewayLimits l;
  l.peerConnections = 3;
  start(l);
  std::vector<std::unique_ptr<Client>> clients;
  for (int i = 0; i < 3; ++i) clients.push_back(std::make_unique<Client>(port_));
  for (auto& c : clients) EXPECT_EQ(c->Salt().size(), 4u);
  Client fourth(port_);
  EXPECT_TRUE(fourth.ClosedWithin(2000));
  EXPECT_TRUE(host_.WaitFor("Too many new connections from 127.0.0.1"));
  // Five refused logins over the three connections.
  int failed = 1;
  for (auto& c : clients) {
    for (int k = 0; k < 2 && failed <= 5; ++k, ++failed) {
      c->Ask(kSrvGwAuthorise, Client::Login(c->Salt(), "guess", "op"));
    }
  }
  EXPECT_TRUE(host_.WaitFor("5 failed logins from 127.0.0.1"));
  EXPECT_FALSE(host_.Holds("guess"));
}

TEST_F(TolvikServer, ConnectionsAreCappedAndThoseThatCloseLeaveTheList) {
  ServerGatewayLimits l;
  l.maxConnections = 2;
  start(l);
  auto a = std::make_unique<Client>(port_);
  Client b(port_);
  EXPECT_EQ(a->Salt().size(), 4u);
  EXPECT_EQ(b.Salt().size(), 4u);
  Client c(port_);
  EXPECT_TRUE(c.ClosedWithin(2000));
  EXPECT_TRUE(host_.WaitFor("Connection limit (2) reached"));
  EXPECT_EQ(server_->Connections(), 2);
  a.reset();
  EXPECT_TRUE(connectionsDropTo(1));
  EXPECT_TRUE(host_.WaitFor("Receive Closed."));
  Client d(port_);
  EXPECT_EQ(d.Salt().size(), 4u);
  server_->Stop();  // stopping drops the rest
  EXPECT_TRUE(d.ClosedWithin(2000));
  EXPECT_TRUE(b.ClosedWithin(2000));
}

TEST_F(TolvikServer, SilentAndTricklingClientsAreClosed) {
  ServerGatewayLimits l;
  l.idleMs = 300;
  l.frameMs = 400;
  start(l);
  Client silent(port_);
  EXPECT_TRUE(silent.ClosedWithin(3000));
  EXPECT_TRUE(host_.WaitFor("closed: Idle for 300 ms"));
  Client trickle(port_);
  const Bytes f = Client::frame(kSrvGwSaltRequest, {});
  bool closed = false;
  for (size_t i = 0; i < f.size() && !closed; ++i) {
    trickle.Raw(Bytes(1, f[i]));
    closed = trickle.ClosedWithin(100);
  }
  EXPECT_TRUE(closed || trickle.ClosedWithin(1000));
  EXPECT_TRUE(host_.WaitFor("Frame not complete in 400 ms"));
}

// One address opening connections and sending requests without the
// password holds no more than its share: another address logs in and is
// served.
TEST_F(TolvikServer, OneAddressWithoutThePasswordCannotKeepAnotherOut) {
  ServerGatewayLimits l;
  l.maxConnections = 6;
  l.peerConnections = 100;  // the rate of new connections is not what this test is about
  start(l);
  std::vector<std::unique_ptr<Client>> hostile;
  int served = 0;
  for (int i = 0; i < 10; ++i) {
    hostile.push_back(std::make_unique<Client>(port_, "127.0.0.2"));
    ASSERT_TRUE(hostile.back()->ok());
    auto r = hostile.back()->Ask(kSrvGwTransaction, kRelayedRead);
    if (r.first == kSrvGwFailed) ++served;
  }
  EXPECT_EQ(served, 4);
  EXPECT_TRUE(host_.WaitFor("Connection limit per address (4) reached: connection 127.0.0.2:"));
  for (int round = 0; round < 3; ++round) {
    Client other(port_, "127.0.0.3");
    ASSERT_TRUE(other.ok());
    ASSERT_TRUE(logIn(other)) << round << " " << host_.All();
    EXPECT_EQ(other.Ask(kSrvGwTransaction, kRelayedRead).first, kSrvGwDone) << round;
  }
}

// Before login nothing a client sends keeps its connection: not past the
// login time after opening, nor past the idle time; a logged-in client's
// requests do keep it, and silence beyond the login time costs it nothing.
TEST_F(TolvikServer, RequestsBeforeLoginKeepNoConnectionAlive) {
  struct Case {
    int32_t loginMs;
    int32_t idleMs;
    const char* why;
  };
  const Case cases[] = {{600, 60000, "closed: Not logged in within 600 ms"},
                        {60000, 500, "closed: Idle for 500 ms"}};
  for (const Case& c : cases) {
    ServerGatewayLimits l;
    l.loginMs = c.loginMs;
    l.idleMs = c.idleMs;
    start(l);
    Client hostile(port_);
    Client member(port_, "127.0.0.2");
    ASSERT_TRUE(logIn(member));
    int refused = 0;
    bool closed = false;
    const auto until = std::chrono::steady_clock::now() + 10s;
    while (!closed && std::chrono::steady_clock::now() < until) {
      const auto r = hostile.Ask(kSrvGwTransaction, kRelayedRead);
      closed = r.first == 0;
      if (r.first == kSrvGwFailed && Client::Text(r.second) == "Not authorised.") ++refused;
      EXPECT_EQ(member.Ask(kSrvGwTransaction, kRelayedRead).first, kSrvGwDone) << c.why;
      std::this_thread::sleep_for(100ms);
    }
    EXPECT_TRUE(closed) << c.why;
    EXPECT_GE(refused, 2) << c.why;
    EXPECT_TRUE(host_.WaitFor(c.why)) << host_.All();
    std::this_thread::sleep_for(std::chrono::milliseconds(std::min(c.loginMs, c.idleMs) / 2));
    EXPECT_EQ(member.Ask(kSrvGwTransaction, kRelayedRead).first, kSrvGwDone) << c.why;
    server_->Stop();
  }
}

// A header whose length no frame can have is answered 99 naming the type
// it gave, and nothing after it is read.
TEST_F(TolvikServer, AnImpossibleHeaderIsAnsweredAndEndsTheConnection) {
  start();
  const struct {
    Bytes header;
    std::string answer;
  } cases[] = {
      // 1001, 2 GB
      {{0x91, 0xD2, 0xE6, 0x76, 0xE9, 0x03, 0, 0, 0, 0, 0, 0x80}, "Unknown Server Gateway Command:1001"},
      // 101, one byte past the largest payload
      {{0x91, 0xD2, 0xE6, 0x76, 0x65, 0, 0, 0, 0x81, 0x84, 0x1E, 0}, "Unknown Server Gateway Command:101"},
  };
  for (const auto& k : cases) {
    Client c(port_);
    c.Raw(k.header);
    c.Raw(Client::frame(kSrvGwSaltRequest, {}));  // no header: never answered
    Bytes all;
    EXPECT_TRUE(c.ReadToEnd(all)) << k.answer;
    Bytes want = {0x91, 0xD2, 0xE6, 0x76, 99, 0, 0, 0, static_cast<uint8_t>(k.answer.size() + 1), 0, 0, 0};
    want.insert(want.end(), k.answer.begin(), k.answer.end());
    want.push_back(0);
    EXPECT_EQ(all, want) << k.answer;
  }
  EXPECT_TRUE(host_.WaitFor("Bad frame header"));
}

TEST_F(TolvikServer, FourClientsAtOnceShareTheLineWithoutInterleaving) {
  start();
  for (int i = 0; i < 40; ++i) modbus_.SetHoldingRegister(i, static_cast<uint16_t>(1000 + i));
  std::atomic<int> good{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      auto net = clientNet(port_);
      for (int i = 0; i < 10; ++i) {
        const int reg = t * 10 + i;
        const Bytes read = {3, 0, static_cast<uint8_t>(reg), 0, 1};
        std::unique_ptr<MBResult> r(net->Transaction(1, read.data(), 5, true, 0));
        if (r && r->GetState() == kMBComplete && r->GetPduLength() == 4 &&
            (r->GetPdu()[2] << 8 | r->GetPdu()[3]) == 1000 + reg)
          ++good;
      }
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(good.load(), 40);
  EXPECT_EQ(modbus_.Requests(), 40);
}

TEST_F(TolvikServer, NoPasswordNoServerAndABusyPortIsReported) {
  server_.reset(newMBServer(comm_, &host_));
  ServerGatewaySettings s;
  s.port = 0;
  std::strcpy(s.user, "op");
  EXPECT_FALSE(server_->Start(s));
  EXPECT_TRUE(host_.Holds("Error(A password is required) Initializing Listner on port:0"));
  start();
  std::unique_ptr<MBServer> second(newMBServer(comm_, &host_));
  s.port = port_;
  std::strcpy(s.password, "x");
  EXPECT_FALSE(second->Start(s));
  EXPECT_TRUE(host_.Holds("Error(bind failed with error 98\n) Initializing Listner on port:" + std::to_string(port_)));
}

// A client asking for any unit the address byte holds gets its relayed
// answer, 248 to 255 among them; 0 goes to the window's device address.
TEST_F(TolvikServer, EveryUnitTheAddressByteHoldsIsRelayed) {
  start();
  comm_.SetDeviceAddress(9);
  Client c(port_);
  ASSERT_TRUE(logIn(c));
  for (int unit : {1, 247, 248, 250, 255, 0}) {
    const auto r = c.Ask(kSrvGwTransaction, {7, 0, 0, 0, static_cast<uint8_t>(unit), 3, 0, 2, 0, 1});
    ASSERT_EQ(r.first, kSrvGwDone) << unit << " " << Client::Text(r.second);
    // The gateway's reply names the unit asked (or the device address).
    EXPECT_EQ(r.second, (Bytes{static_cast<uint8_t>(unit == 0 ? 9 : unit), 3, 2, 0, 20})) << unit;
  }
}

// A frame begun before the login time does not carry the connection past
// it: the login time ends the wait for the rest of the frame too.
TEST_F(TolvikServer, AFrameBegunBeforeTheLoginTimeEndsWithIt) {
  ServerGatewayLimits l;
  l.loginMs = 600;
  l.frameMs = 60000;
  start(l);
  Client c(port_);
  const Bytes f = Client::frame(kSrvGwSaltRequest, {});
  c.Raw(Bytes(f.begin(), f.begin() + 6));
  EXPECT_TRUE(c.ClosedWithin(10000));
  EXPECT_TRUE(host_.WaitFor("closed: Not logged in within 600 ms")) << host_.All();
  EXPECT_FALSE(host_.Holds("Frame not complete"));
}

// When every place is taken, a newcomer takes that of a connection that has
// not logged in, never that of one that has: first the oldest that had a
// login's round trip; failing that a younger one of an address that opened
// more connections lately than the newcomer's; else it is turned away.
TEST_F(TolvikServer, ANewcomerTakesThePlaceOfOneNotLoggedInNeverOfOneLoggedIn) {
  FakeClock clock;
  resetServerGatewaySalts();
  ServerGatewayLimits l;
  l.maxConnections = 3;
  start(l);
  Client member(port_, "127.0.0.2");
  ASSERT_TRUE(logIn(member));
  auto old = std::make_unique<Client>(port_, "127.0.0.3");
  ASSERT_EQ(old->Salt().size(), 4u);
  clock.AdvanceMs(l.loginGraceMs);
  auto busy = std::make_unique<Client>(port_, "127.0.0.4");
  ASSERT_EQ(busy->Salt().size(), 4u);  // every place is taken now
  struct Step {
    const char* from;
    Client* gives;  // whose place it takes; null: turned away
    const char* logged;
  };
  Client* const none = nullptr;
  const Step steps[] = {
      // The oldest not logged in had its round trip.
      {"127.0.0.5", old.get(), ", not logged in after 2000 ms, gives way to 127.0.0.5:"},
      // Both others are young, and no address opened more than this one.
      {"127.0.0.4", none, "Connection limit (3) reached: connection 127.0.0.4:"},
      // 127.0.0.4 has opened two lately, this address none.
      {"127.0.0.6", busy.get(), ", not logged in after 0 ms, gives way to 127.0.0.6:"},
  };
  std::vector<std::unique_ptr<Client>> newcomers;
  for (const Step& s : steps) {
    newcomers.push_back(std::make_unique<Client>(port_, s.from));
    if (s.gives == nullptr) {
      EXPECT_TRUE(newcomers.back()->ClosedWithin(5000)) << s.from;
    } else {
      EXPECT_EQ(newcomers.back()->Salt().size(), 4u) << s.from;
      EXPECT_TRUE(s.gives->ClosedWithin(5000)) << s.from;
    }
    EXPECT_TRUE(host_.WaitFor(s.logged)) << s.from << "\n" << host_.All();
  }
  EXPECT_TRUE(host_.Holds("reached: 127.0.0.3:"));
  EXPECT_TRUE(host_.Holds("reached: 127.0.0.4:"));
  // While the others come and go, the logged-in connection keeps its place.
  for (const char* from : {"127.0.0.7", "127.0.0.8", "127.0.0.9"}) {
    clock.AdvanceMs(l.loginGraceMs);
    newcomers.push_back(std::make_unique<Client>(port_, from));
    EXPECT_EQ(newcomers.back()->Salt().size(), 4u) << from;
    EXPECT_EQ(member.Ask(kSrvGwTransaction, kRelayedRead).first, kSrvGwDone) << from;
  }
  EXPECT_EQ(server_->Connections(), 3);
  // The connections read the clock, which ends with this body: the
  // server's end waits for them.
  server_.reset();
}

// Log records name a connection by its peer and its number in the order of
// arrival, never by the address of an object in memory.
TEST_F(TolvikServer, LogRecordsNameAConnectionByItsPeerAndNumber) {
  start();
  auto exhaust = [this] {
    Client c(port_);
    for (int i = 0; i < kServerGatewayMaxSalts; ++i) c.Salt();
    EXPECT_EQ(c.Ask(kSrvGwSaltRequest, {}).first, kSrvGwRefused);
    EXPECT_TRUE(c.ClosedWithin(5000));
  };
  exhaust();  // the server's log object exists from here on
  LogCapture capture;
  for (int i = 0; i < 3; ++i) exhaust();
  ASSERT_TRUE(capture->WaitFor("too many salt requests", 3));
  const std::regex named("Server Gateway: 127\\.0\\.0\\.1:[0-9]+ #[0-9]+: too many salt requests.*");
  for (const LogRecord& r : capture->Records()) {
    if (std::string(r.objectName) != "ServerGateway") continue;
    EXPECT_NE(r.type, static_cast<uint32_t>(kLogCreate)) << r.text;
    EXPECT_NE(r.type, static_cast<uint32_t>(kLogDestroy)) << r.text;
    if (std::string(r.text).find("too many salt") != std::string::npos) {
      EXPECT_TRUE(std::regex_match(r.text, named)) << r.text;
    }
  }
  EXPECT_TRUE(host_.WaitFor("#4 closed by the server"));
  EXPECT_TRUE(std::regex_search(host_.All(), std::regex("Connection 127\\.0\\.0\\.1:[0-9]+ #2 closed by the server")));
  for (int n = 1; n <= 4; ++n) {
    EXPECT_TRUE(std::regex_search(host_.All(), std::regex("New connction From:127\\.0\\.0\\.1:[0-9]+ #" +
                                                           std::to_string(n) + "\n")))
        << n;
  }
}

// A burst of connects waits in the listen queue while the accept thread is
// busy: none is dropped, to be tried again a second later.
TEST_F(TolvikServer, ABurstOfConnectsWaitsInTheListenQueue) {
  HoldGate gate;
  host_.acceptGate = &gate;
  gate.close();
  GateValve valve(gate);
  start();
  constexpr int kBurst = 200;
  std::vector<int> fds;
  for (int i = 0; i < kBurst; ++i) {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
    sockaddr_in a = loopbackAddress(port_);
    connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    fds.push_back(fd);
  }
  gate.waitInside();  // the listener's thread is held from its first accept on
  // With the listener held, a connect the queue has no room for stays
  // unanswered however often its handshake is tried again.
  std::set<int> done;
  const auto until = std::chrono::steady_clock::now() + 10s;
  while (static_cast<int>(done.size()) < kBurst && std::chrono::steady_clock::now() < until) {
    for (int fd : fds) {
      pollfd p{fd, POLLOUT, 0};
      int error = 1;
      socklen_t n = sizeof error;
      if (!done.count(fd) && poll(&p, 1, 0) > 0 && getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &n) == 0 &&
          error == 0)
        done.insert(fd);
    }
    std::this_thread::sleep_for(10ms);
  }
  EXPECT_EQ(static_cast<int>(done.size()), kBurst);
  EXPECT_FALSE(valve.fired.load());
  gate.open();
  server_->Stop();  // the listener's thread is done with the gate
  host_.acceptGate = nullptr;
  for (int fd : fds) close(fd);
}

// What the server keeps of each address (its recent connections, its
// failed logins) goes once the address has opened none for the window:
// addresses by the thousand do not take memory for ever.
TEST_F(TolvikServer, TheRecordsOfQuietAddressesGo) {
  FakeClock clock;
  ServerGatewayLimits l;
  start(l);
  auto visit = [this](int first, int count) {
    for (int i = first; i < first + count; ++i) {
      Client c(port_, ("127.0.1." + std::to_string(i)).c_str());
      EXPECT_EQ(c.Ask(500, {}).first, 99u) << i;
    }
    EXPECT_TRUE(connectionsDropTo(0));
    host_.Clear();
  };
  visit(1, 1);
  const size_t before = heapInUse();
  visit(2, 200);
  const size_t busy = heapInUse();
  clock.AdvanceMs(l.peerWindowMs);
  visit(202, 1);
  const size_t after = heapInUse();
  std::printf("heap %zu, after 200 addresses %zu, after the window %zu bytes\n", before, busy, after);
  EXPECT_GT(busy, before + 200 * 256);
  EXPECT_LT(after, before + 16 * 1024);
}

// What the gateway notes reaches the log its page shows: a connection
// closed for asking too many salts, the salt rate holding a request back,
// and, once every salt has served a login (injected here but the last), a
// new set of salts, after which the runtime's transport logs in as ever.
TEST_F(TolvikServer, TheGatewaysNotesReachItsLogAndSaltsNeverRunOut) {
  FakeClock clock;
  resetServerGatewaySalts();
  start();
  {
    Client greedy(port_);
    for (int i = 0; i < kServerGatewayMaxSalts; ++i) ASSERT_EQ(greedy.Salt().size(), 4u);
    EXPECT_EQ(greedy.Ask(kSrvGwSaltRequest, {}).first, kSrvGwRefused);
  }
  EXPECT_TRUE(host_.WaitFor(": too many salt requests, connection closed")) << host_.All();
  // The rest of the burst, then one request that waits for the rate.
  std::vector<std::unique_ptr<Client>> askers;
  for (int salts = kServerGatewayMaxSalts; salts < kServerGatewaySaltBurst;) {
    askers.push_back(std::make_unique<Client>(port_, ("127.0.0." + std::to_string(10 + askers.size())).c_str()));
    for (int k = 0; k < kServerGatewayMaxSalts && salts < kServerGatewaySaltBurst; ++k, ++salts)
      ASSERT_EQ(askers.back()->Salt().size(), 4u) << salts;
  }
  Client held(port_, "127.0.0.9");
  held.Send(kSrvGwSaltRequest);
  ASSERT_TRUE(eventually([] { return serverGatewaySaltRequestsWaiting() == 1; }));
  clock.AdvanceMs(1000 / kServerGatewaySaltsPerSecond + 1);
  EXPECT_EQ(held.Read().first, kSrvGwSalt);
  EXPECT_TRUE(host_.WaitFor("Salt rate limit (32 a second) reached")) << host_.All();
  askers.clear();

  for (int i = 0; i < 65535; ++i) {
    ServerGatewaySession s(ServerGatewayTransact(), "op", "s3cret");
    uint32_t type = 0;
    std::vector<uint8_t> salt, reply;
    s.Handle(kSrvGwSaltRequest, nullptr, 0, type, salt);
    const Bytes login = Client::Login(Client::Text(salt), "s3cret", "op");
    s.Handle(kSrvGwAuthorise, login.data(), static_cast<int32_t>(login.size()), type, reply);
    ASSERT_EQ(type, static_cast<uint32_t>(kSrvGwAuthorised)) << i;
  }
  clock.AdvanceMs(1000);  // the rate's burst again
  const uint8_t read[] = {3, 0, 0, 0, 1};
  for (int i = 0; i < 2; ++i) {
    auto net = clientNet(port_);
    std::unique_ptr<MBResult> r(net->Transaction(1, read, sizeof read, true, 0));
    ASSERT_EQ(r->GetState(), kMBComplete) << i << " " << r->GetErrorText() << "\n" << host_.All();
  }
  const std::string renewed = "Every one of the 65536 salts has served a login: the whole set is free again";
  EXPECT_TRUE(host_.WaitFor(renewed)) << host_.All();
  const std::string all = host_.All();
  EXPECT_EQ(all.find(renewed), all.rfind(renewed));  // said once
  server_.reset();  // its end waits for the connections, which read the clock
}

}  // namespace
